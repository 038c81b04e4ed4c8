// Higher-order functions: compose, curry, memoize, callbacks
function compose(f, g) { return @(x) f(g(x)); }
local inc = @(x) x + 1, dbl = @(x) x * 2;
print("compose " + compose(inc, dbl)(5) + " " + compose(dbl, inc)(5) + "\n");
function curry3(f) { return @(a) @(b) @(c) f(a, b, c); }
local vol = curry3(@(a, b, c) a * b * c);
print("curry " + vol(2)(3)(4) + "\n");
function memoize(f) {
  local cache = {};
  return function(n) {
    if (!(n in cache)) cache[n] <- f(n);
    return cache[n];
  };
}
local calls = 0;
local slow_sq = function(n) { calls++; return n * n; };
local fast = memoize(slow_sq);
fast(4); fast(4); fast(5); fast(4);
print("memoized calls " + calls + " value " + fast(5) + "\n");
function apply_n(f, n, x) { for (local i = 0; i < n; i++) x = f(x); return x; }
print("apply_n " + apply_n(dbl, 10, 1) + "\n");
local handlers = {};
function on(evt, fn) { if (!(evt in handlers)) handlers[evt] <- []; handlers[evt].push(fn); }
function emit(evt, arg) { local r = []; if (evt in handlers) foreach (h in handlers[evt]) r.push(h(arg)); return r; }
on("greet", @(n) "hello " + n);
on("greet", @(n) "hi " + n);
local res = emit("greet", "bob");
print("events " + res.len() + " " + res[0] + " / " + res[1] + " none " + emit("other", 1).len() + "\n");
local pipeline = [@(s) s.toupper(), @(s) s + "!", @(s) "<" + s + ">"];
print("pipeline " + pipeline.reduce(@(acc, f) f(acc), "go") + "\n");
function partial(f, ...) {
  local bound = vargv;
  return function(...) {
    local args = [this];
    args.extend(bound);
    args.extend(vargv);
    return f.acall(args);
  };
}
local add3 = @(a, b, c) a + b + c;
print("partial " + partial(add3, 1, 2)(3) + " " + partial(add3, "x")("y", "z") + "\n");
local sorter = @(key) @(a, b) a[key] <=> b[key];
local rows = [{ n = 3, s = "c" }, { n = 1, s = "a" }, { n = 2, s = "b" }];
rows.sort(sorter("n"));
print("sort by key " + rows[0].s + rows[1].s + rows[2].s + "\n");
print("function equality " + (inc == inc) + " " + (compose(inc, dbl) == comp