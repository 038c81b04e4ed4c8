// Deep nesting through compilestring: else-if chains of any length dispatch right, nesting
// constructs compile at 1,000 levels, and 100,000 levels are a compile error, not a crash.
local failures = [];
local function check(what, got, want) {
    if (got != want) failures.push(what + ": " + got + " instead of " + want);
}

// s repeated n times, by doubling: += in a loop would copy quadratically
local function rep(s, n) {
    local r = "";
    for (; n > 0; n = n >> 1) {
        if (n & 1) r += s;
        s += s;
    }
    return r;
}

local function outcome(src) {
    try {
        return compilestring(src)();
    } catch (e) {
        return e;
    }
}

local nests = [
    ["parentheses", "return ", "(", "7", ")", ""],
    ["blocks", "local r = 0; ", "{", "r = 7", "}", "; return r"],
    ["arrays", "local a = ", "[", "7", "]", "; while (typeof a == \"array\") a = a[0]; return a"],
    ["tables", "local t = ", "{a = ", "7", "}", "; while (typeof t == \"table\") t = t.a; return t"],
    ["functions", "local f = ", "function() { return ", "7", "; }", "; while (typeof f == \"function\") f = f(); return f"],
    ["classes", "local c = ", "class { x = ", "7", " }", "; while (typeof c == \"class\") c = c.x; return c"],
    ["calls", "local f = @(x) x; return ", "f(", "7", ")", ""],
];
foreach (n in nests) {
    local source = @(levels) n[1] + rep(n[2], levels) + n[3] + rep(n[4], levels) + n[5];
    check(n[0] + " x 1000", outcome(source(1000)), 7);
    check(n[0] + " x 100000", outcome(source(100000)), "too many nested expressions or statements");
}

// parts lo..hi-1 of a chain, joined by halves: += in a loop would copy quadratically
function branches(lo, hi) {
    if (hi - lo == 1) return " else if (x == " + lo + ") r = " + (lo * 3) + ";\n";
    local mid = (lo + hi) / 2;
    return branches(lo, mid) + branches(mid, hi);
}
foreach (n in [250, 10000]) {
    local h;
    try {
        h = compilestring("local x = vargv[0], r = -1;\nif (x == 0) r = 0;\n" + branches(1, n) + " else r = -2;\nreturn r;");
    } catch (e) {
        failures.push(n + " branches: " + e);
        continue;
    }
    foreach (x in [0, 1, n / 2, n - 1, n, -5]) check(n + " branches, x = " + x, h(x), x < 0 || x >= n ? -2 : x * 3);
}

if (failures.len() == 0) print("nesting ok\n");
foreach (f in failures) print(f + "\n");
