// regexp.search and regexp.capture with begin/end indexes
function show(m) { return m == null ? "null" : "[" + m.begin + "," + m.end + ")"; }
local text = "The year 1999 and 2024, then 7.";
local num = regexp("[0-9]+");
local m = num.search(text);
print("first number " + show(m) + " = " + text.slice(m.begin, m.end) + "\n");
m = num.search(text, m.end);
print("second number " + show(m) + " = " + text.slice(m.begin, m.end) + "\n");
local all = [], pos = 0;
while ((m = num.search(text, pos)) != null) { all.push(text.slice(m.begin, m.end)); pos = m.end; }
local s = "";
foreach (v in all) s += v + " ";
print("all numbers " + s + "\n");
print("no match " + show(regexp("xyz").search(text)) + "\n");
local kv = regexp("(\\w+)=(\\w+)");
local caps = kv.capture("config: width=640 height=480");
print("capture count " + caps.len() + "\n");
foreach (i, c in caps) print("  group " + i + " " + show(c) + " '" + "config: width=640 height=480".slice(c.begin, c.end) + "'\n");
local caps2 = kv.capture("config: width=640 height=480", caps[0].end);
print("capture from offset: " + "config: width=640 height=480".slice(caps2[1].begin, caps2[1].end) + "\n");
print("capture no match " + kv.capture("nothing here") + "\n");
local date = regexp("(\\d+)-(\\d+)-(\\d+)");
local d = "on 2023-07-15!";
local dc = date.capture(d);
print("date parts " + d.slice(dc[1].begin, dc[1].end) + "/" + d.slice(dc[2].begin, dc[2].end) + "/" + d.slice(dc[3].begin, dc[3].end) + "\n");
local opt = regexp("a(b)?c");
local oc = opt.capture("ac");
print("optional group " + oc.len() + " " + show(oc[0]) + (oc.len() > 1 ? " " + show(oc[1]) : "") + "\n");
local nc = regexp("(?:x)(y)");
print("non-capturing " + nc.capture("xy").len() + "\n");
print("subexpcount " + date.subexpcount() + " " + regexp("abc").subexpcount() + "\n");
print("anchored search " + show(regexp("^The").search(text)) + " " + show(regexp("^year").search(text)) + "\n");
print("search at end " + show(regexp("\\.$").search(text)) + "\n");
print("empty match 