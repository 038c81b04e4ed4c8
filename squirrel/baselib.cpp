// The base library: the global functions every VM starts with, and the built-in methods of each
// type (the default delegates).
#include "thread.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace sqi {
namespace {

// Shared cap for both array() and resize(), so they agree on the largest size. It is checked only
// after the negative-length test. 1 << 28 is 268,435,456 elements.
constexpr SQInteger kMaxArray = 1LL << 28;  // elements; a script asking for more gets an error

// Slot 0 is the receiver (this) and slot 1 the first script argument. Nothing here checks n, so
// optional arguments are read only after an argc test.
inline Value &arg(SQVM *v, SQInteger n) { return v->regs[v->api_base + n]; }
// The count includes this. So argc(v) > 2 means at least two script arguments: array(5, x) gives
// 3.
inline SQInteger argc(SQVM *v) { return v->top - v->api_base; }
// Pushes the result and returns 1, which tells the caller that one value was left on top. Natives
// that return 0 push nothing.
inline SQInteger give(SQVM *v, const Value &x) { v->push(x); return 1; }
inline SQInteger raise(SQVM *v, const char *msg) { return sq_throwerror(v, msg); }

// One row of a method table. Every table ends with a row whose name is null, which stops
// add_functions. arity and mask go unchanged to sq_setparamscheck.
struct Fn {
    const char *name;
    SQFUNCTION f;
    SQInteger arity;
    const char *mask;
};

// Wraps each row in a native function, attaches its parameter check, names it and stores it in t
// under that name. A later row with the same name replaces an earlier one.
void add_functions(SQVM *v, Table *t, const Fn *fns) {
    for (const Fn *d = fns; d->name; d++) {
        NativeFn *nf = new_native(v->sh, d->f, 0);
        Value fv(nf);
        v->push(fv);
        // sq_setparamscheck applies to the value on top of the stack, so the function is pushed
        // just for this call and popped right after.
        sq_setparamscheck(v, d->arity, d->mask);
        v->pop();
        nf->name = str(v->sh, d->name);
        t->insert(nf->name, fv);
    }
}

// Calls f with this and the given arguments, returning its result.
bool invoke(SQVM *v, const Value &f, const Value &self, std::initializer_list<Value> args, Value &out) {
    // self goes first, so f sees args.size() + 1 arguments with this in front, as call_top is
    // told.
    v->push(self);
    for (const Value &a : args) v->push(a);
    return v->call_top(f, (SQInteger)args.size() + 1, out);
}

// --- globals ----------------------------------------------------------------------------------
SQInteger g_print(SQVM *v) {
    Value s;
    // A failed conversion leaves its error in place, and SQ_ERROR passes it on to the script.
    if (!v->tostr(arg(v, 1), s)) return SQ_ERROR;
    if (v->sh->out) v->sh->out(v, "%s", s.str()->data);
    return 0;
}
SQInteger g_error(SQVM *v) {
    Value s;
    if (!v->tostr(arg(v, 1), s)) return SQ_ERROR;
    if (v->sh->errout) v->sh->errout(v, "%s", s.str()->data);
    return 0;
}
// array(n[, fill]): the ".n" mask guarantees a number, and to_int turns a float size into an
// integer. array(3, 0) gives [0, 0, 0]; without fill the slots hold a default Value.
SQInteger g_array(SQVM *v) {
    SQInteger n = arg(v, 1).to_int();
    if (n < 0) return raise(v, "resizing to negative length");
    if (n > kMaxArray) return raise(v, "not enough memory for the array");
    Array *a = new_array(v->sh, 0);
    Value av(a);
    // The one fill value is stored in every slot.
    a->items.assign((size_t)n, argc(v) > 2 ? arg(v, 2) : Value());
    return give(v, av);
}
// A truthy condition returns nothing. With a message, the converted text becomes the error value
// as it is, not the fixed "assertion failed" text.
SQInteger g_assert(SQVM *v) {
    if (!arg(v, 1).falsy()) return 0;
    if (argc(v) > 2) {
        Value msg;
        if (!v->tostr(arg(v, 2), msg)) return SQ_ERROR;
        v->error = msg;
        return SQ_ERROR;
    }
    return raise(v, "assertion failed");
}
// The type name is picked by indexing typenames with the value's tag, so that table must have an
// entry for every tag.
SQInteger g_type(SQVM *v) { return give(v, v->sh->typenames[(int)arg(v, 1).tag()]); }
// The source is compiled but not run, and the resulting function is returned. The ".ss" mask
// ensures both the source and the optional buffer name are strings.
SQInteger g_compilestring(SQVM *v) {
    String *src = arg(v, 1).str();
    const char *name = argc(v) > 2 ? arg(v, 2).str()->data : "unnamedbuffer";
    Value fn;
    if (!compile(v, src->data, src->len, name, false, fn)) return SQ_ERROR;
    return give(v, fn);
}
SQInteger g_getroottable(SQVM *v) { return give(v, v->globals); }
// Only a table or null is accepted. The previous root is returned so a script can restore it.
// Threads created earlier keep the root they copied at creation.
SQInteger g_setroottable(SQVM *v) {
    if (!arg(v, 1).is(Tag::Table) && !arg(v, 1).is_null()) return raise(v, "invalid type");
    Value old = v->globals;
    v->globals = arg(v, 1);
    return give(v, old);
}
SQInteger g_getconsttable(SQVM *v) { return give(v, v->sh->consts); }
// Unlike setroottable, null is refused here. The constants table lives in the shared state, so
// every VM on it sees the change.
SQInteger g_setconsttable(SQVM *v) {
    if (!arg(v, 1).is(Tag::Table)) return raise(v, "invalid type, expected table");
    Value old = v->sh->consts;
    v->sh->consts = arg(v, 1);
    return give(v, old);
}
// The handler is stored in shared state with no type check, so it applies to every VM sharing sh.
SQInteger g_seterrorhandler(SQVM *v) { v->sh->errhandler = arg(v, 1); return 0; }
// A script hook replaces any native hook, so only one kind stays installed. hooks_changed is told
// after both fields are set.
SQInteger g_setdebughook(SQVM *v) {
    v->sh->hook_closure = arg(v, 1);
    v->sh->hook_native = nullptr;
    v->sh->hooks_changed();
    return 0;
}
// Any truthy value enables it; the setting is shared by all VMs on sh.
SQInteger g_enabledebuginfo(SQVM *v) { v->sh->debuginfo = !arg(v, 1).falsy(); return 0; }

// Builds {func, src, line, locals} for frame level of VM `of` and pushes the table onto v; of and
// v may be the same VM. If sq_stackinfos fails, for example when the level is deeper than the
// stack, it returns 0 and gives no result.
SQInteger stack_info(SQVM *v, SQVM *of, SQInteger level) {
    SQStackInfos si;
    if (SQ_FAILED(sq_stackinfos(of, level, &si))) return 0;
    Shared *sh = v->sh;
    Table *t = new_table(sh, 4);
    Value tv(t);
    // A frame without a function name is reported as "unknown".
    t->insert(str(sh, "func"), str(sh, si.funcname ? si.funcname : "unknown"));
    t->insert(str(sh, "src"), str(sh, si.source));
    t->insert(str(sh, "line"), Value::integer(si.line));
    Table *locals = new_table(sh, 0);
    Value lv(locals);
    // sq_getlocal pushes each local's value onto of's stack and returns its name. A null name ends
    // the list, so each value is read with peek and popped before the next one.
    for (SQUnsignedInteger seq = 0;; seq++) {
        const char *nm = sq_getlocal(of, (SQUnsignedInteger)level, seq);
        if (!nm) break;
        locals->insert(str(sh, nm), of->peek());
        of->pop();
    }
    t->insert(str(sh, "locals"), lv);
    return give(v, tv);
}
SQInteger g_getstackinfos(SQVM *v) { return stack_info(v, v, arg(v, 1).to_int()); }

SQInteger g_newthread(SQVM *v) {
    // The comma form lets fail_param record the error and still return SQ_ERROR. The ".c" mask
    // alone does not narrow the argument to a script closure, so this test does.
    if (!arg(v, 1).is(Tag::Closure)) return v->fail_param(1, _RT_CLOSURE, arg(v, 1).tag()), SQ_ERROR;
    // The new VM shares sh and copies the caller's current root. track registers it with the
    // shared state.
    SQVM *t = new SQVM(v->sh);
    t->globals = v->globals;
    t->body = arg(v, 1);
    v->sh->track(t);
    return give(v, Value(t));
}
// The value handed back to whoever woke or called the thread is the first argument, or this when
// none is given. kSuspendCode is returned instead of a result count.
SQInteger g_suspend(SQVM *v) {
    if (v == v->sh->main) return raise(v, "cannot suspend the main vm outside a thread");
    v->push(argc(v) > 1 ? arg(v, 1) : arg(v, 0));
    return kSuspendCode;
}
SQInteger g_callee(SQVM *v) {
    // The walk starts one below the newest frame and returns the nearest frame that runs a script
    // closure. If there is none, it returns nothing.
    for (SQInteger k = (SQInteger)v->frames.size() - 2; k >= 0; k--)
        if (v->frames[(size_t)k].fn->kind == Tag::Closure) return give(v, Value(v->frames[(size_t)k].fn));
    return 0;
}
SQInteger g_collectgarbage(SQVM *v) { return give(v, Value::integer(sq_collectgarbage(v))); }
// Returns 1 and relies on sq_resurrectunreachable to have pushed the value.
SQInteger g_resurrectunreachable(SQVM *v) { sq_resurrectunreachable(v); return 1; }
SQInteger g_dummy(SQVM *) { return 0; }

// A positive arity is the exact argument count including this; a negative one is a minimum, so -2
// means this plus at least one. Each mask character checks one argument in order: '.' accepts any
// type.
const Fn kGlobals[] = {
    {"print", g_print, 2, nullptr}, {"error", g_error, 2, nullptr}, {"array", g_array, -2, ".n"},
    {"assert", g_assert, -2, nullptr}, {"type", g_type, 2, nullptr},
    {"compilestring", g_compilestring, -2, ".ss"}, {"getroottable", g_getroottable, 1, nullptr},
    {"setroottable", g_setroottable, 2, nullptr}, {"getconsttable", g_getconsttable, 1, nullptr},
    {"setconsttable", g_setconsttable, 2, nullptr}, {"seterrorhandler", g_seterrorhandler, 2, nullptr},
    {"setdebughook", g_setdebughook, 2, nullptr}, {"enabledebuginfo", g_enabledebuginfo, 2, nullptr},
    {"getstackinfos", g_getstackinfos, 2, ".n"}, {"newthread", g_newthread, 2, ".c"},
    {"suspend", g_suspend, -1, nullptr}, {"callee", g_callee, 1, nullptr},
    {"collectgarbage", g_collectgarbage, 1, nullptr},
    {"resurrectunreachable", g_resurrectunreachable, 1, nullptr}, {"dummy", g_dummy, 0, nullptr},
    {nullptr, nullptr, 0, nullptr}};

// --- shared methods ----------------------------------------------------------------------------
SQInteger m_tostring(SQVM *v) {
    // Shared by every delegate, so any type converts the way tostr does it.
    Value s;
    if (!v->tostr(arg(v, 0), s)) return SQ_ERROR;
    return give(v, s);
}
// API indices start at 1 for the receiver, so index 1 here, and in the other sq_* calls below, is
// this.
SQInteger m_weakref(SQVM *v) { sq_weakref(v, 1); return 1; }
// sq_rawget takes the key from the top of the stack, which is the single argument. Delegates and
// metamethods are skipped.
SQInteger m_rawget(SQVM *v) { return SQ_FAILED(sq_rawget(v, 1)) ? SQ_ERROR : 1; }
// A sealed class still accepts closures and native functions, so methods can be added after
// instantiation but other members cannot. On success this is returned for chaining.
SQInteger m_rawset(SQVM *v) {
    Value self = arg(v, 0);
    if (self.is(Tag::Class) && self.cls()->sealed && !arg(v, 2).is(Tag::Closure) && !arg(v, 2).is(Tag::NativeFn))
        return raise(v, "trying to modify a class that has already been instantiated");
    // sq_rawset takes the key and value from the top two slots, which are the two arguments.
    if (SQ_FAILED(sq_rawset(v, 1))) return SQ_ERROR;
    return give(v, self);
}
// Classes and instances are checked through their class's lookup, so an instance answers for its
// class's members. Any other receiver gives false.
SQInteger m_rawin(SQVM *v) {
    const Value &self = arg(v, 0), &k = arg(v, 1);
    SQInteger ref;
    bool r = false;
    if (self.is(Tag::Table)) r = self.table()->find(k) != nullptr;
    else if (self.is(Tag::Class)) r = self.cls()->lookup(k, ref);
    else if (self.is(Tag::Instance)) r = self.inst()->cls->lookup(k, ref);
    return give(v, Value::boolean(r));
}
SQInteger m_clear(SQVM *v) { return SQ_FAILED(sq_clear(v, 1)) ? SQ_ERROR : give(v, arg(v, 0)); }

// --- numbers ----------------------------------------------------------------------------------
SQInteger num_tointeger(SQVM *v) {
    const Value &x = arg(v, 0);
    // Bools pass their stored integer through; numbers go through to_int.
    return give(v, Value::integer(x.is(Tag::Bool) ? x.i() : x.to_int()));
}
SQInteger num_tofloat(SQVM *v) {
    const Value &x = arg(v, 0);
    return give(v, Value::real(x.is(Tag::Bool) ? (SQFloat)x.i() : x.to_float()));
}
SQInteger num_tochar(SQVM *v) {
    const Value &x = arg(v, 0);
    // Only one byte is kept, so 321 becomes the byte 65, which is "A".
    char c = (char)(x.is(Tag::Bool) ? x.i() : x.to_int());
    return give(v, str(v->sh, &c, 1));
}

// --- strings ----------------------------------------------------------------------------------
bool parse_number(const String *s, int base, bool wantfloat, Value &out) {
    bool viafloat = base == 10 ? (strchr(s->data, '.') || strchr(s->data, 'e') || strchr(s->data, 'E'))
                               : strchr(s->data, '.') != nullptr;
    char *end;
    if (viafloat) {
        // with another base a '.' asks for a decimal float, which must then be all the text
        double d = strtod(s->data, &end);
        // In base 10 trailing text is ignored, so "1.5x" parses as 1.5. Only text with no number
        // at the start fails.
        if (end == s->data || (base != 10 && *end)) return false;
        out = wantfloat ? Value::real((SQFloat)d) : Value::integer(Value::float_to_int((SQFloat)d));
        return true;
    }
    // Base 0 lets strtoll pick the base from a prefix: "0x1A" gives 26. Trailing text is ignored
    // here too, so "12abc" gives 12.
    long long n = strtoll(s->data, &end, base);
    if (end == s->data) return false;
    out = wantfloat ? Value::real((SQFloat)n) : Value::integer(n);
    return true;
}
SQInteger str_len(SQVM *v) { return give(v, Value::integer(arg(v, 0).str()->len)); }
SQInteger str_tointeger(SQVM *v) {
    int base = argc(v) > 1 ? (int)arg(v, 1).to_int() : 10;
    // A base out of range returns 0, not an error: tointeger(1) and tointeger(37) both give 0.
    if (base < 0 || base == 1 || base > 36) return give(v, Value::integer(0));
    Value out;
    if (!parse_number(arg(v, 0).str(), base, false, out)) return raise(v, "cannot convert the string");
    return give(v, out);
}
SQInteger str_tofloat(SQVM *v) {
    Value out;
    // Always base 10; an integer string such as "7" becomes 7.0.
    if (!parse_number(arg(v, 0).str(), 10, true, out)) return raise(v, "cannot convert the string");
    return give(v, out);
}
// [start, end) from optional arguments 1 and 2, negative values counting from the end.
bool range(SQVM *v, SQInteger len, SQInteger &from, SQInteger &to) {
    // Example with len 5: slice(-3) gives [2, 5) and slice(1, -1) gives [1, 4).
    from = argc(v) > 1 ? arg(v, 1).to_int() : 0;
    to = argc(v) > 2 ? arg(v, 2).to_int() : len;
    if (from < 0) from += len;
    if (to < 0) to += len;
    // The order test comes before the bounds test and after negative indices are shifted. So
    // slice(-1, 2) on length 5 (from 4, to 2) reports "wrong indexes".
    if (from > to) return raise(v, "wrong indexes"), false;
    if (from < 0 || to > len) return raise(v, "slice out of range"), false;
    return true;
}
SQInteger str_slice(SQVM *v) {
    String *s = arg(v, 0).str();
    SQInteger a, b;
    if (!range(v, s->len, a, b)) return SQ_ERROR;
    // An empty range yields the empty string. The substring is interned, so equal slices share one
    // string object.
    return give(v, Value(v->sh->intern(s->data + a, b - a)));
}
// Returns the first match at or after from, or nothing when there is no match or from is outside
// [0, len]. An empty needle matches at from.
SQInteger str_find(SQVM *v) {
    String *s = arg(v, 0).str(), *sub = arg(v, 1).str();
    SQInteger from = argc(v) > 2 ? arg(v, 2).to_int() : 0;
    if (from < 0 || from > s->len) return 0;
    for (SQInteger k = from; k + sub->len <= s->len; k++)
        if (memcmp(s->data + k, sub->data, (size_t)sub->len) == 0) return give(v, Value::integer(k));
    return 0;
}
// Only ASCII letters inside the range change; the rest is copied as is. "abc".toupper(1) gives
// "aBC".
SQInteger str_case(SQVM *v, bool upper) {
    String *s = arg(v, 0).str();
    SQInteger a, b;
    if (!range(v, s->len, a, b)) return SQ_ERROR;
    std::string r(s->data, (size_t)s->len);
    for (SQInteger k = a; k < b; k++) {
        char &c = r[(size_t)k];
        if (upper && c >= 'a' && c <= 'z') c = (char)(c - 32);
        else if (!upper && c >= 'A' && c <= 'Z') c = (char)(c + 32);
    }
    return give(v, Value(v->sh->intern(r.data(), (SQInteger)r.size())));
}
SQInteger str_tolower(SQVM *v) { return str_case(v, false); }
SQInteger str_toupper(SQVM *v) { return str_case(v, true); }

// --- tables -----------------------------------------------------------------------------------
SQInteger tab_len(SQVM *v) { return give(v, Value::integer(arg(v, 0).table()->used)); }
// The removed value is returned, and nothing is returned when the key is absent. The value is
// copied before erase because erase removes its slot.
SQInteger tab_rawdelete(SQVM *v) {
    Table *t = arg(v, 0).table();
    Table::Slot *s = t->find(arg(v, 1));
    if (!s) return 0;
    Value old = s->val;
    t->erase(arg(v, 1));
    return give(v, old);
}
// The delegate methods and clear (of tables and arrays) take any this and leave its check to the
// API calls they are, so a foreign receiver gets the API's error text; a userdata's delegate works.
SQInteger tab_setdelegate(SQVM *v) {
    // sq_setdelegate takes the new delegate from the top of the stack; the ".t|o" mask allows a
    // table or null. this is returned.
    v->push(arg(v, 1));
    if (SQ_FAILED(sq_setdelegate(v, 1))) return SQ_ERROR;
    return give(v, arg(v, 0));
}
SQInteger tab_getdelegate(SQVM *v) { return SQ_FAILED(sq_getdelegate(v, 1)) ? SQ_ERROR : 1; }
SQInteger tab_list(SQVM *v, bool keys) {
    Table *t = arg(v, 0).table();
    Array *a = new_array(v->sh, 0);
    Value av(a), k, x;
    // next returns the position after the entry it filled, or a negative number at the end. Keys
    // and values come in the table's internal order.
    for (SQInteger pos = 0; (pos = t->next(pos, k, x)) >= 0;) a->items.push_back(keys ? k : x);
    return give(v, av);
}
SQInteger tab_keys(SQVM *v) { return tab_list(v, true); }
SQInteger tab_values(SQVM *v) { return tab_list(v, false); }
// The callbacks of map, apply, filter and reduce (of tables and arrays) may change what they
// walk: each walk visits the entries there at its call that are still there, so one that adds
// entries ends, and one that removes some never reads past the end.
SQInteger tab_walk(SQVM *v, bool map) {
    // filter builds a new table of the entries whose callback result is truthy; map builds an
    // array of results in key order. The callback gets (key, value) with the table as this.
    Value self = arg(v, 0), f = arg(v, 1);
    Table *t = self.table();
    Value result = map ? Value(new_array(v->sh, 0)) : Value(new_table(v->sh, 0));
    Value k, x, r;
    // by key: a table that grows or shrinks moves its entries
    std::vector<Value> keys;
    keys.reserve((size_t)t->used);
    for (SQInteger pos = 0; (pos = t->next(pos, k, x)) >= 0;) keys.push_back(k);
    for (const Value &key : keys) {
        Table::Slot *s = t->find(key);
        if (!s) continue;
        x = through_weak(s->val);
        if (!invoke(v, f, self, {key, x}, r)) return SQ_ERROR;
        if (map) result.array()->items.push_back(r);
        else if (!r.falsy()) result.table()->insert(key, x);
    }
    return give(v, result);
}
SQInteger tab_filter(SQVM *v) { return tab_walk(v, false); }
SQInteger tab_map(SQVM *v) { return tab_walk(v, true); }

// --- arrays -----------------------------------------------------------------------------------
inline std::vector<Value> &items(SQVM *v) { return arg(v, 0).array()->items; }
SQInteger arr_len(SQVM *v) { return give(v, Value::integer((SQInteger)items(v).size())); }
SQInteger arr_append(SQVM *v) { items(v).push_back(arg(v, 1)); return give(v, arg(v, 0)); }
// The other array's items are copied first, so a.extend(a) turns [1, 2] into [1, 2, 1, 2]. Pushing
// into the vector being read would invalidate the loop.
SQInteger arr_extend(SQVM *v) {
    std::vector<Value> more = arg(v, 1).array()->items;
    for (Value &x : more) items(v).push_back(x);
    return give(v, arg(v, 0));
}
SQInteger arr_pop(SQVM *v) {
    auto &a = items(v);
    if (a.empty()) return raise(v, "empty array");
    // The last element is moved out rather than copied, since pop_back discards it next.
    Value x = std::move(a.back());
    a.pop_back();
    return give(v, x);
}
SQInteger arr_top(SQVM *v) {
    if (items(v).empty()) return raise(v, "top() on a empty array");
    return give(v, items(v).back());
}
SQInteger arr_insert(SQVM *v) {
    auto &a = items(v);
    SQInteger at = arg(v, 1).to_int();
    // at may equal the size, which appends: [1].insert(1, 2) gives [1, 2].
    if (at < 0 || at > (SQInteger)a.size()) return raise(v, "index out of range");
    a.insert(a.begin() + at, arg(v, 2));
    return give(v, arg(v, 0));
}
SQInteger arr_remove(SQVM *v) {
    auto &a = items(v);
    SQInteger at = arg(v, 1).to_int();
    // Unlike insert, the index must name an existing element. The removed value is returned.
    if (at < 0 || at >= (SQInteger)a.size()) return raise(v, "idx out of range");
    Value x = a[(size_t)at];
    a.erase(a.begin() + at);
    return give(v, x);
}
SQInteger arr_resize(SQVM *v) {
    SQInteger n = arg(v, 1).to_int();
    if (n < 0) return raise(v, "resizing to negative length");
    if (n > kMaxArray) return raise(v, "not enough memory for the array");
    // Shrinking drops the tail; growing fills with the given value or a default Value.
    items(v).resize((size_t)n, argc(v) > 2 ? arg(v, 2) : Value());
    return give(v, arg(v, 0));
}
SQInteger arr_reverse(SQVM *v) { std::reverse(items(v).begin(), items(v).end()); return give(v, arg(v, 0)); }
SQInteger arr_slice(SQVM *v) {
    auto &a = items(v);
    SQInteger from, to;
    if (!range(v, (SQInteger)a.size(), from, to)) return SQ_ERROR;
    Array *r = new_array(v->sh, 0);
    Value rv(r);
    // Copies [from, to): [1, 2, 3, 4].slice(1, -1) gives [2, 3].
    r->items.assign(a.begin() + from, a.begin() + to);
    return give(v, rv);
}
// How many arguments (after this) a callback declares.
SQInteger declared(const Value &f) {
    if (f.is(Tag::Closure)) {
        Proto *p = f.closure()->proto;
        return p->vararg ? 3 : p->nparams - 1;
    }
    if (f.is(Tag::NativeFn)) return f.native()->arity > 0 ? f.native()->arity - 1 : 3;
    return 1;
}
SQInteger arr_each(SQVM *v, bool inplace) {
    Value self = arg(v, 0), f = arg(v, 1);
    // The argument count is clamped to 1..3 and picks (x), (x, idx) or (x, idx, array).
    // function(x, i) has nparams 3, so want is 2 and it gets (x, idx).
    SQInteger want = declared(f), np = std::clamp<SQInteger>(want, 1, 3);
    Array *a = self.array();
    // apply writes results back into the receiver and returns it; map collects them into a new
    // array.
    Array *out = inplace ? a : new_array(v->sh, 0);
    Value outv(out), r;
    SQInteger n = a->count();
    if (!inplace) out->items.reserve((size_t)n);
    // n is the length when the call starts, so elements added by a callback are not visited.
    // Re-reading count stops the loop early when the array shrinks.
    for (SQInteger k = 0; k < std::min(n, a->count()); k++) {
        // Checked inside the loop, so a callback without parameters fails only on a non-empty
        // array.
        if (want < 1) return raise(v, "attempt to call 'array'");  // the language's odd text
        Value x = a->items[(size_t)k], idx = Value::integer(k);
        bool ok = np == 1 ? invoke(v, f, self, {x}, r) : np == 2 ? invoke(v, f, self, {x, idx}, r)
                                                                  : invoke(v, f, self, {x, idx, self}, r);
        if (!ok) return SQ_ERROR;
        if (!inplace) out->items.push_back(r);
        else if (k < a->count()) a->items[(size_t)k] = r;
    }
    return give(v, outv);
}
SQInteger arr_map(SQVM *v) { return arr_each(v, false); }
SQInteger arr_apply(SQVM *v) { return arr_each(v, true); }
// With an initial value the fold starts at index 0; otherwise it starts from the first element,
// and an empty array gives no result. [1, 2, 3] with a + b gives 3, then 6; with initial 10 it
// gives 16.
SQInteger arr_reduce(SQVM *v) {
    Value self = arg(v, 0), f = arg(v, 1), acc, r;
    auto &a = self.array()->items;
    size_t k = 0;
    if (argc(v) > 2) acc = arg(v, 2);
    else {
        if (a.empty()) return 0;
        acc = a[0];
        k = 1;
    }
    // n holds the starting length and a.size() is re-read each step, so a callback that grows the
    // array is not followed and one that shrinks it ends the walk.
    for (size_t n = a.size(); k < std::min(n, a.size()); k++) {
        if (!invoke(v, f, self, {acc, a[k]}, r)) return SQ_ERROR;
        acc = r;
    }
    return give(v, acc);
}
SQInteger arr_filter(SQVM *v) {
    Value self = arg(v, 0), f = arg(v, 1), r;
    Array *out = new_array(v->sh, 0);
    Value outv(out);
    Array *a = self.array();
    for (SQInteger k = 0, n = a->count(); k < std::min(n, a->count()); k++) {
        Value x = a->items[(size_t)k];
        // The callback gets (index, value), the reverse of map's (value, index). The value is read
        // before the call, so the kept item is the one the callback saw.
        if (!invoke(v, f, self, {Value::integer(k), x}, r)) return SQ_ERROR;
        if (!r.falsy()) out->items.push_back(x);
    }
    return give(v, outv);
}
SQInteger arr_find(SQVM *v) {
    auto &a = items(v);
    for (size_t k = 0; k < a.size(); k++)
        if (v->equal(a[k], arg(v, 1))) return give(v, Value::integer((SQInteger)k));
    return 0;
}

// cmp is null for the default ordering. n is the length at the start, and every step that ran
// script code checks it.
struct Sorter {
    SQVM *v;
    Value cmp;
    Array *arr;
    size_t n;
    // Both ways of comparing may run script code (a _cmp metamethod too), which may
    // change the array under the sort.
    bool order(size_t x, size_t y, SQInteger &res) {
        if (cmp.is_null()) {
            const Value &a = arr->items[x], &b = arr->items[y];
            if (a.is_int() && b.is_int()) {  // no script code can run: no copies needed
                // The second comparison yields 0 or 1, so res is always -1, 0 or 1 here.
                res = a.i() < b.i() ? -1 : a.i() > b.i();
                return true;
            }
            // Copies are compared because compare can run script code, which may reallocate the
            // array and leave references to its elements dangling.
            Value ca = a, cb = b;
            if (!v->compare(ca, cb, res)) return false;
            return arr->items.size() == n || v->fail("the array was modified while sorting");
        }
        Value r;
        // The custom comparator is called with the root table as this and the two elements as
        // arguments.
        v->push(v->globals);
        v->push(arr->items[x]);
        v->push(arr->items[y]);
        if (!v->call_top(cmp, 3, r)) return false;
        if (arr->items.size() != n) return v->fail("the array was modified while sorting");
        if (r.is_int()) res = r.i();
        else if (r.is(Tag::Bool)) res = r.i();
        else if (r.is_float()) res = Value::float_to_int_saturated(r.f());
        else return v->fail("numeric value expected as return value of the compare function");
        return true;
    }
    // The heap's children of r are 2r and 2r+1 (so the top is its own first child) and a tie
    // between them goes to the second: scripts see this order among equal elements.
    bool sift(size_t root, size_t last) {
        while (root * 2 <= last) {
            size_t child = root * 2;
            SQInteger r;
            if (root == 0) {
                // nothing is less than itself, so the comparison with the second child decides
                if (last == 0) return true;
                if (!order(0, 1, r)) return false;
                if (r >= 0) return true;
                std::swap(arr->items[0], arr->items[1]);
                root = 1;
                continue;
            }
            if (child < last) {
                if (!order(child, child + 1, r)) return false;
                // When the left child is not greater than the right one, the right child is taken,
                // so a tie goes to 2r + 1.
                if (r <= 0) child++;
            }
            if (!order(root, child, r)) return false;
            // The root already at least equals its larger child, so the heap holds below it.
            if (r >= 0) return true;
            std::swap(arr->items[root], arr->items[child]);
            root = child;
        }
        return true;
    }
};
// Heap sort in place: not stable.
SQInteger arr_sort(SQVM *v) {
    Value self = arg(v, 0);
    Sorter s{v, argc(v) > 1 ? arg(v, 1) : Value(), self.array(), self.array()->items.size()};
    size_t n = s.n;
    if (n > 1) {
        // k starts at n / 2 + 1 and is decremented before use, so the roots sifted are n / 2 down
        // to 0. With n = 5 they are 2, 1 and 0.
        for (size_t k = n / 2 + 1; k-- > 0;)
            if (!s.sift(k, n - 1)) return SQ_ERROR;
        // Each step moves the current maximum at index 0 to position k and rebuilds the heap over
        // 0..k-1. k is unsigned, so the loop stops once k reaches 0.
        for (size_t k = n - 1; k >= 1; k--) {
            std::swap(s.arr->items[0], s.arr->items[k]);
            if (!s.sift(0, k - 1)) return SQ_ERROR;
        }
    }
    return give(v, self);
}

// --- functions --------------------------------------------------------------------------------
SQInteger fn_call_with(SQVM *v, bool report) {
    Value f = arg(v, 0), r;
    // The arguments are the slots after the function, so f.call(obj, a, b) runs f with obj as this
    // and (a, b) after it. pcall differs only in the report flag it passes.
    if (!v->call(f, argc(v) - 1, v->api_base + 1, r, report)) return SQ_ERROR;
    return give(v, r);
}
SQInteger fn_call(SQVM *v) { return fn_call_with(v, true); }
SQInteger fn_pcall(SQVM *v) { return fn_call_with(v, false); }
SQInteger fn_acall_with(SQVM *v, bool report) {
    Value f = arg(v, 0), r;
    // The array is copied before pushing, so a callee that changes it cannot disturb the
    // arguments. Its first element becomes this: f.acall([obj, 1]).
    std::vector<Value> list = arg(v, 1).array()->items;
    for (Value &x : list) v->push(x);
    if (!v->call_top(f, (SQInteger)list.size(), r, report)) return SQ_ERROR;
    return give(v, r);
}
SQInteger fn_acall(SQVM *v) { return fn_acall_with(v, true); }
SQInteger fn_pacall(SQVM *v) { return fn_acall_with(v, false); }
SQInteger fn_bindenv(SQVM *v) { return SQ_FAILED(sq_bindenv(v, 1)) ? SQ_ERROR : 1; }
SQInteger fn_getinfos(SQVM *v) {
    Shared *sh = v->sh;
    Value f = arg(v, 0);
    Table *t = new_table(sh, 0);
    Value tv(t);
    // For a vararg closure, "parameters" ends with the vargv name followed by "...", and "varargs"
    // is 1.
    if (f.is(Tag::Closure)) {
        Closure *c = f.closure();
        Proto *p = c->proto;
        t->insert(str(sh, "native"), Value::boolean(false));
        t->insert(str(sh, "name"), p->name);
        t->insert(str(sh, "src"), p->source);
        Array *ps = new_array(sh, 0);
        Value psv(ps);
        ps->items = p->param_names;
        if (p->vararg) {
            ps->items.push_back(sh->s_vargv);
            ps->items.push_back(str(sh, "..."));
        }
        t->insert(str(sh, "parameters"), psv);
        Array *ds = new_array(sh, 0);
        Value dsv(ds);
        for (uint32_t k = 0; k < c->ndefaults; k++) ds->items.push_back(c->defaults[k]);
        t->insert(str(sh, "defparams"), dsv);
        t->insert(str(sh, "varargs"), Value::integer(p->vararg ? 1 : 0));
    } else {
        NativeFn *n = f.native();
        t->insert(str(sh, "native"), Value::boolean(true));
        t->insert(str(sh, "name"), n->name);
        t->insert(str(sh, "paramscheck"), Value::integer(n->arity));
        Value masks;
        if (!n->masks.empty()) {
            Array *m = new_array(sh, 0);
            masks = Value(m);
            for (SQInteger x : n->masks) m->items.push_back(Value::integer(x));
        }
        t->insert(str(sh, "typecheck"), masks);
    }
    return give(v, tv);
}
SQInteger fn_setroot(SQVM *v) { return SQ_FAILED(sq_setclosureroot(v, 1)) ? SQ_ERROR : 0; }
SQInteger fn_getroot(SQVM *v) { return SQ_FAILED(sq_getclosureroot(v, 1)) ? SQ_ERROR : 1; }

// --- generators, threads, weak references -----------------------------------------------------
SQInteger gen_getstatus(SQVM *v) {
    Generator::State st = arg(v, 0).gen()->state;
    // Each of the three generator states maps to one shared status string.
    return give(v, st == Generator::Running ? v->sh->s_running : st == Generator::Suspended ? v->sh->s_suspended : v->sh->s_dead);
}

// After a run of a thread: deliver its result or its error to the caller.
SQInteger thread_done(SQVM *v, SQVM *t, bool ok, const Value &res) {
    if (!ok || !t->suspended) {
        Value err = t->error;
        t->drop_frames();
        for (SQInteger k = 0; k < t->top; k++) t->regs[k].clear();
        t->top = 0;
        if (!ok) {
            v->error = err;
            return SQ_ERROR;
        }
    }
    return give(v, res);
}
SQInteger th_call(SQVM *v) {
    // keep holds the thread value for as long as t is used.
    Value keep = arg(v, 0);
    SQVM *t = keep.thread();
    // The running check comes first, so calling a running thread reports "attempt to call
    // 'thread'" instead of "not idle".
    if (t->loops > 0 && !t->suspended) return raise(v, "attempt to call 'thread'");
    if (t->suspended || !t->frames.empty()) return raise(v, "the thread is not idle");
    if (t->body.is_null()) return raise(v, "the thread has no function");
    SQInteger n = argc(v) - 1;
    // The stack is rebuilt as body, root table as this, then the arguments. The call takes n + 1
    // values starting at index 1, which is this.
    t->top = 0;
    t->push(t->body);
    t->push(t->globals);
    for (SQInteger k = 0; k < n; k++) t->push(arg(v, 1 + k));
    Value res, fn = t->body;
    // The caller's nesting depth carries over for this run and is reset to 0 afterwards.
    t->nested = v->nested;
    bool ok = t->call(fn, n + 1, 1, res, true);
    t->nested = 0;
    return thread_done(v, t, ok, res);
}
SQInteger th_wake(SQVM *v, bool with_throw) {
    Value keep = arg(v, 0);
    SQVM *t = keep.thread();
    if (!t->suspended) return raise(v, t->loops > 0 ? "cannot wakeup a running thread" : "cannot wakeup a idle thread");
    Value x = argc(v) > 1 ? arg(v, 1) : Value();
    // propagate is false only for wakeupthrow with a falsy third argument. t.wakeupthrow("e",
    // false) resets the thread and returns nothing.
    bool propagate = !with_throw || argc(v) <= 2 || !arg(v, 2).falsy();
    // The resume register holds what suspend() returns inside the thread. For wakeupthrow it gets
    // null, and the value is thrown on wake instead.
    if (t->resume_reg >= 0) t->regs[t->resume_reg] = with_throw ? Value() : x;
    if (with_throw) {
        t->error = x;
        t->throw_on_wake = true;
    }
    Value res;
    t->nested = v->nested;
    bool ok = t->wake(res, true);
    t->nested = 0;
    if (!ok && with_throw && !propagate) {
        thread_done(v, t, false, res);
        return 0;
    }
    return thread_done(v, t, ok, res);
}
SQInteger th_wakeup(SQVM *v) { return th_wake(v, false); }
SQInteger th_wakeupthrow(SQVM *v) { return th_wake(v, true); }
SQInteger th_getstatus(SQVM *v) {
    SQVM *t = arg(v, 0).thread();
    // Suspended is tested first; otherwise loops > 0 means running and anything else is idle.
    return give(v, t->suspended ? v->sh->s_suspended : (t->loops > 0 ? v->sh->s_running : v->sh->s_idle));
}
// Frames are read from the given thread, while the result table goes onto the caller's stack.
SQInteger th_getstackinfos(SQVM *v) { return stack_info(v, arg(v, 0).thread(), arg(v, 1).to_int()); }
SQInteger weak_ref(SQVM *v) { return give(v, weak_target(arg(v, 0).weakref())); }

// --- classes and instances --------------------------------------------------------------------
SQInteger cls_instance(SQVM *v) { return give(v, Value(new_instance(v->sh, arg(v, 0).cls()))); }
SQInteger cls_getattributes(SQVM *v) {
    Value *slot;
    // class_attrs finds the attribute slot for the key, and a key without one reports "wrong
    // index".
    if (!class_attrs(arg(v, 0).cls(), arg(v, 1), &slot)) return raise(v, "wrong index");
    return give(v, *slot);
}
SQInteger cls_setattributes(SQVM *v) {
    Value *slot;
    if (!class_attrs(arg(v, 0).cls(), arg(v, 1), &slot)) return raise(v, "wrong index");
    // The old attributes are returned before being replaced.
    Value old = *slot;
    *slot = arg(v, 2);
    return give(v, old);
}
SQInteger cls_member(SQVM *v, bool raw) {
    // The arity of -3 requires a key and a value. Attributes default to null, and the static flag
    // is true only for a truthy fourth argument. The member API takes the key, value and
    // attributes from the top three slots.
    SQInteger n = argc(v);
    v->push(arg(v, 1));
    v->push(n > 2 ? arg(v, 2) : Value());
    v->push(n > 3 ? arg(v, 3) : Value());
    bool st = n > 4 && !arg(v, 4).falsy();
    return SQ_FAILED(raw ? sq_rawnewmember(v, 1, st) : sq_newmember(v, 1, st)) ? SQ_ERROR : 0;
}
SQInteger cls_newmember(SQVM *v) { return cls_member(v, false); }
SQInteger cls_rawnewmember(SQVM *v) { return cls_member(v, true); }
SQInteger cls_getbase(SQVM *v) {
    Class *s = arg(v, 0).cls()->super;
    // A class without a base gives no result.
    return s ? give(v, Value(s)) : 0;
}
SQInteger inst_getclass(SQVM *v) { return give(v, Value(arg(v, 0).inst()->cls)); }

const Fn kNumber[] = {{"tointeger", num_tointeger, 1, "n|b"}, {"tofloat", num_tofloat, 1, "n|b"},
                      {"tostring", m_tostring, 1, "."}, {"tochar", num_tochar, 1, "n|b"},
                      {"weakref", m_weakref, 1, nullptr}, {nullptr, nullptr, 0, nullptr}};
const Fn kString[] = {{"len", str_len, 1, "s"}, {"tointeger", str_tointeger, -1, "sn"},
                      {"tofloat", str_tofloat, 1, "s"}, {"tostring", m_tostring, 1, "."},
                      {"slice", str_slice, -1, "snn"}, {"find", str_find, -2, "ssn"},
                      {"tolower", str_tolower, -1, "snn"}, {"toupper", str_toupper, -1, "snn"},
                      {"weakref", m_weakref, 1, nullptr}, {nullptr, nullptr, 0, nullptr}};
// Most table methods check only the receiver ("t"), so keys and values may be of any type.
const Fn kTable[] = {{"len", tab_len, 1, "t"}, {"rawget", m_rawget, 2, "t"}, {"rawset", m_rawset, 3, "t"},
                     {"rawdelete", tab_rawdelete, 2, "t"}, {"rawin", m_rawin, 2, "t"}, {"clear", m_clear, 1, "."},
                     {"setdelegate", tab_setdelegate, 2, ".t|o"}, {"getdelegate", tab_getdelegate, 1, "."},
                     {"keys", tab_keys, 1, "t"}, {"values", tab_values, 1, "t"}, {"filter", tab_filter, 2, "tc"},
                     {"map", tab_map, 2, "tc"}, {"tostring", m_tostring, 1, "."}, {"weakref", m_weakref, 1, nullptr},
                     {nullptr, nullptr, 0, nullptr}};
const Fn kArray[] = {{"len", arr_len, 1, "a"}, {"append", arr_append, 2, "a"}, {"push", arr_append, 2, "a"},
                     {"extend", arr_extend, 2, "aa"}, {"pop", arr_pop, 1, "a"}, {"top", arr_top, 1, "a"},
                     {"insert", arr_insert, 3, "an"}, {"remove", arr_remove, 2, "an"},
                     {"resize", arr_resize, -2, "an"}, {"sort", arr_sort, -1, "ac"},
                     {"reverse", arr_reverse, 1, "a"}, {"slice", arr_slice, -1, "ann"}, {"clear", m_clear, 1, "."},
                     {"map", arr_map, 2, "ac"}, {"apply", arr_apply, 2, "ac"}, {"reduce", arr_reduce, -2, "ac"},
                     {"filter", arr_filter, 2, "ac"}, {"find", arr_find, 2, "a."}, {"tostring", m_tostring, 1, "."},
                     {"weakref", m_weakref, 1, nullptr}, {nullptr, nullptr, 0, nullptr}};
const Fn kFunction[] = {{"call", fn_call, -1, "c"}, {"pcall", fn_pcall, -1, "c"}, {"acall", fn_acall, 2, "ca"},
                        {"pacall", fn_pacall, 2, "ca"}, {"bindenv", fn_bindenv, 2, "c x|y|t"},
                        {"getinfos", fn_getinfos, 1, "c"}, {"setroot", fn_setroot, 2, "ct"},
                        {"getroot", fn_getroot, 1, "c"}, {"tostring", m_tostring, 1, "."},
                        {"weakref", m_weakref, 1, nullptr}, {nullptr, nullptr, 0, nullptr}};
const Fn kGenerator[] = {{"getstatus", gen_getstatus, 1, "g"}, {"tostring", m_tostring, 1, "."},
                         {"weakref", m_weakref, 1, nullptr}, {nullptr, nullptr, 0, nullptr}};
const Fn kThread[] = {{"call", th_call, -1, "v"}, {"wakeup", th_wakeup, -1, "v"},
                      {"wakeupthrow", th_wakeupthrow, -2, "v.b"}, {"getstatus", th_getstatus, 1, "v"},
                      {"getstackinfos", th_getstackinfos, 2, "vn"}, {"tostring", m_tostring, 1, "."},
                      {"weakref", m_weakref, 1, nullptr}, {nullptr, nullptr, 0, nullptr}};
const Fn kClass[] = {{"instance", cls_instance, 1, "y"}, {"getattributes", cls_getattributes, 2, "y."},
                     {"setattributes", cls_setattributes, 3, "y.."}, {"rawin", m_rawin, 2, "y"},
                     {"rawget", m_rawget, 2, "y"}, {"rawset", m_rawset, 3, "y"},
                     {"newmember", cls_newmember, -3, "y"}, {"rawnewmember", cls_rawnewmember, -3, "y"},
                     {"getbase", cls_getbase, 1, "y"}, {"tostring", m_tostring, 1, "."},
                     {"weakref", m_weakref, 1, nullptr}, {nullptr, nullptr, 0, nullptr}};
const Fn kInstance[] = {{"getclass", inst_getclass, 1, "x"}, {"rawin", m_rawin, 2, "x"},
                        {"rawget", m_rawget, 2, "x"}, {"rawset", m_rawset, 3, "x"},
                        {"tostring", m_tostring, 1, "."}, {"weakref", m_weakref, 1, nullptr},
                        {nullptr, nullptr, 0, nullptr}};
const Fn kWeakRef[] = {{"ref", weak_ref, 1, "r"}, {"weakref", m_weakref, 1, nullptr},
                       {"tostring", m_tostring, 1, "."}, {nullptr, nullptr, 0, nullptr}};

// Each call builds a separate table, so types only share methods where open_baselib stores one
// table under several tags.
Value method_table(SQVM *v, const Fn *fns) {
    Table *t = new_table(v->sh, 0);
    Value tv(t);
    add_functions(v, t, fns);
    return tv;
}

}  // namespace

// The lookup is by tag alone; a tag that open_baselib never set gives whatever its slot already
// holds.
Value delegate_of(Shared *sh, Tag t) { return sh->delegates[(int)t]; }

void open_baselib(SQVM *v) {
    Shared *sh = v->sh;
    // The numeric types share one table, and script closures and native functions share another,
    // so a method added to one appears on every type sharing that table.
    Value num = method_table(v, kNumber), fn = method_table(v, kFunction);
    sh->delegates[(int)Tag::Int] = num;
    sh->delegates[(int)Tag::Float] = num;
    sh->delegates[(int)Tag::Bool] = num;
    sh->delegates[(int)Tag::Closure] = fn;
    sh->delegates[(int)Tag::NativeFn] = fn;
    sh->delegates[(int)Tag::Str] = method_table(v, kString);
    sh->delegates[(int)Tag::Table] = method_table(v, kTable);
    sh->delegates[(int)Tag::Array] = method_table(v, kArray);
    sh->delegates[(int)Tag::Generator] = method_table(v, kGenerator);
    sh->delegates[(int)Tag::Thread] = method_table(v, kThread);
    sh->delegates[(int)Tag::Class] = method_table(v, kClass);
    sh->delegates[(int)Tag::Instance] = method_table(v, kInstance);
    sh->delegates[(int)Tag::WeakRef] = method_table(v, kWeakRef);
    // Globals go into this VM's root, which must already be a table at this point.
    Table *root = v->globals.table();
    add_functions(v, root, kGlobals);
    root->insert(str(sh, "_version_"), str(sh, "Squirrel 3.2 stable"));  // the level _versionnumber_ states
    root->insert(str(sh, "_versionnumber_"), Value::integer(320));
    // Each size is in bytes and reflects the build, for example 8 for 64-bit integers.
    root->insert(str(sh, "_charsize_"), Value::integer((SQInteger)sizeof(SQChar)));
    root->insert(str(sh, "_intsize_"), Value::integer((SQInteger)sizeof(SQInteger)));
    root->insert(str(sh, "_floatsize_"), Value::integer((SQInteger)sizeof(SQFloat)));
}

}  // namespace sqi
