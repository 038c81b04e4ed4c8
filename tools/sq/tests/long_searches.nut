// Searches over subjects of a script socket's chunk (8096 bytes) and more give their result.
function run(c, n) {
  local s = "";
  for (local part = c; n > 0; n = n >> 1, part += part) if (n & 1) s += part;
  return s;
}
function show(m) { return m == null ? "null" : m.begin + "," + m.end; }
foreach (n in [8096, 65536]) {
  local a = run("a", n);
  foreach (p in ["a*b", ".*x", "[^,]*,", "(\\w+)=(\\w+)"]) {
    local re = regexp(p);
    print(n + " " + p + ": " + show(re.search(a)));
    foreach (tail in ["b", "x", ",", "=c"]) print(" " + show(re.search(a + tail)));
    local c = re.capture(a + "=c");
    if (c != null) foreach (m in c) print(" " + show(m));
    print("\n");
  }
}
// where attempts that failed inside the run must not hide a later start
print(show(regexp("a*ac").search(run("a", 8096) + "c")) + " " + show(regexp("a*c|a*b").search(run("a", 8096) + "b")) + "\n");
