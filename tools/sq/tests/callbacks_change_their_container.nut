// Callbacks that change the array or table they walk. The first four are the reference's
// outputs; after them, removals: no entry gone is visited, nothing past the end is read.
function show(name, x) {
    local s = name;
    if (typeof x == "array") foreach (e in x) s += " " + e;
    else s += " " + x;
    print(s + "\n");
}
function sorted_keys(t) {
    local k = t.keys();
    k.sort();
    return k;
}

// Appending: only the elements there at the call are visited.
local a = [1, 2, 3, 4];
show("apply", a.apply(function(x) { a.append(0); return x * 10; }));
a = [1, 2, 3, 4];
show("map", a.map(function(x) { a.append(0); return x; }));
show("map left", a.len());
a = [1, 2, 3, 4];
show("filter", a.filter(function(i, x) { a.append(0); return x > 2; }));
show("filter left", a.len());
a = [1, 2, 3, 4];
show("reduce", a.reduce(function(acc, x) { a.append(0); return acc + x; }));
show("reduce left", a.len());
a = [1, 2, 3, 4];
show("map by index", a.map(function(x, i, arr) { arr.insert(0, i); return x; }));
show("inserted", a);
a = [1, 2, 3, 4];
show("grown by resize", a.map(function(x) { a.resize(1000, 7); return x; }));

// Removing: the walk ends at the array's current end.
a = [1, 2, 3, 4];
show("apply popping", a.apply(function(x) { a.pop(); return x * 10; }));
a = [1, 2, 3, 4];
show("map clearing", a.map(function(x) { a.clear(); return x; }));
show("cleared", a.len());
a = [1, 2, 3, 4];
show("filter removing the first", a.filter(function(i, x) { a.remove(0); return true; }));
a = [1, 2, 3, 4];
show("reduce resizing", a.reduce(function(acc, x) { a.resize(1); return acc + x; }));
a = [1, 2, 3, 4];
show("reduce from init, cleared", a.reduce(function(acc, x) { a.clear(); return acc + x; }, 100));
a = [[1], [2], [3]];
show("map dropping what it holds", a.map(function(x) { a = null; return x[0]; }));

// Tables: the keys there at the call that are still there, each with its value then.
local t = {[0] = 0, [1] = 1, [2] = 2};
show("table map adding", t.map(function(k, v) { t[k + 10] <- v; return k; }));
show("table now", sorted_keys(t));
t = {[0] = 0, [1] = 1, [2] = 2, [3] = 3};
show("table filter deleting the next", sorted_keys(t.filter(function(k, v) {
    if ((k + 1) in t) delete t[k + 1];
    return true;
})));
t = {[0] = 0, [1] = 1, [2] = 2, [3] = 3};
show("table filter clearing", t.filter(function(k, v) { t.clear(); return true; }).len());
t = {[0] = 0, [1] = 1, [2] = 2};
show("table map changing values", t.map(function(k, v) { t[2] = 20; return v; }));
t = {};
for (local i = 0; i < 8; i++) t[i] <- i;
show("table map growing it many times", t.map(function(k, v) {
    for (local j = 0; j < 100; j++) t[100 + k * 100 + j] <- j;
    return k;
}).len());
t = {};
for (local i = 0; i < 64; i++) t[i] <- i;
show("table map shrinking it", t.map(function(k, v) {
    for (local j = k + 1; j <= k + 2; j++) if (j in t) delete t[j];
    return k;
}));

// A comparison that changes the array ends the sort with an error.
foreach (c in [["append", @(arr) arr.append(0)], ["pop", @(arr) arr.pop()], ["clear", @(arr) arr.clear()]]) {
    local name = c[0], change = c[1];
    a = [5, 3, 1, 4, 2];
    try {
        a.sort(function(x, y) { change(a); return x <=> y; });
        show("sort " + name, a);
    } catch (e) show("sort " + name, e);
}
class Item {
    n = 0;
    constructor(n) { this.n = n; }
    function _cmp(other) { a.clear(); return n <=> other.n; }
}
a = [Item(2), Item(1), Item(3)];
try { a.sort(); show("sort by _cmp", a.len()); } catch (e) show("sort by _cmp clearing", e);
