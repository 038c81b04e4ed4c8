// Constructor patterns: defaults, varargs, factories, calling methods, instance counting
class Rect {
  w = 0; h = 0; label = null;
  constructor(width = 1, height = 1, lbl = "rect") { w = width; h = height; label = lbl; init(); }
  function init() { label = label + "(" + w + "x" + h + ")"; }
  function area() { return w * h; }
  static function square(s) { return Rect(s, s, "square"); }
}
print(Rect().label + " " + Rect(3).label + " " + Rect(3, 4).label + " " + Rect.square(5).label + "\n");
print("area " + Rect(6, 7).area() + "\n");
class Poly {
  pts = null;
  constructor(...) { pts = []; foreach (v in vargv) pts.push(v); }
  function count() { return pts.len(); }
}
print("vararg ctor " + Poly().count() + " " + Poly(1, 2, 3).count() + "\n");
class Tracked {
  static registry = [];
  name = null;
  constructor(n) { name = n; registry.push(this); }
}
Tracked("a"); Tracked("b"); local keep = Tracked("c");
print("registered " + Tracked.registry.len() + " last " + Tracked.registry.top().name + " same " + (Tracked.registry[2] == keep) + "\n");
class Returns { v = 1; constructor() { v = 2; return 99; } }
local r = Returns();
print("constructor return value ignored: " + typeof r + " " + r.v + "\n");
class Validated {
  n = 0;
  constructor(x) { if (x < 0) throw "negative not allowed"; n = x; }
}
try { Validated(-1); } catch (e) print("ctor threw: " + e + "\n");
print("valid " + Validated(3).n + "\n");
class Base { tag = "base"; constructor() { tag = "set by base ctor"; } }
class NoSuper extends Base { constructor() { } }
class WithSuper extends Base { constructor() { base.constructor(); } }
print("without base call: " + NoSuper().tag + " / with: " + WithSuper().tag + "\n");
class Chain { v = 0; function set(x) { v = x; return this; } function add(x) { v += x; return this; } }
print("fluent " + Chain().set(5).add(3).add(2).v + "\n");
local made = Rect.instance();
print("instance() has defaults " + made.w + " " + made.label + "\n");
class Builder { parts = null; constructo