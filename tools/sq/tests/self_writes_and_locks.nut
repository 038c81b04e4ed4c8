// A blob written into itself, a comparator giving huge floats, a base class changed after its
// subclass has an instance.
local b = blob(64);
for (local i = 0; i < 64; i++) b[i] = i;
b.seek(1);
b.writeblob(b);
local same = b[0] == 0;
for (local i = 1; i <= 64; i++) same = same && b[i] == i - 1;
print("blob " + b.len() + " " + same + "\n");
b.seek(0, 'e');
b.writeblob(b);
print("blob doubled " + b.len() + " " + (b[65] == 0 && b[129] == 63) + "\n");

local a = [2, 4, 3, 1, 5];
a.sort(@(x, y) (x - y) * 1e30);
foreach (x in a) print(x + " ");
a.sort(@(x, y) (y - x) * 1e30);
foreach (x in a) print(x + " ");
print("\n");

class A { x = 1 }
class B extends A {}
local inst = B();
try { A.z <- 5; print("base changed\n"); } catch (e) print("base: " + e + "\n");
try { B.z <- 5; print("class changed\n"); } catch (e) print("class: " + e + "\n");
A.m <- @() "method added";
print(A.m() + "\n");
