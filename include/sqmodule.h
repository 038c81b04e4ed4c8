/* The table of Squirrel API functions handed to native script modules: 116 slots in a fixed order,
   each with the 3.0 signature. A module calls through it, e.g. sq->pushinteger(v, 1). */
#ifndef SQMODULE_H
#define SQMODULE_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* X(slot, return type, name without the sq_ prefix, parameter list) */
#define SQ_MODULE_API(X) \
    X(0, HSQUIRRELVM, open, (SQInteger initialstacksize)) \
    X(1, HSQUIRRELVM, newthread, (HSQUIRRELVM friendvm, SQInteger initialstacksize)) \
    X(2, void, seterrorhandler, (HSQUIRRELVM v)) \
    X(3, void, close, (HSQUIRRELVM v)) \
    X(4, void, setforeignptr, (HSQUIRRELVM v, SQUserPointer p)) \
    X(5, SQUserPointer, getforeignptr, (HSQUIRRELVM v)) \
    X(6, void, setprintfunc, (HSQUIRRELVM v, SQPRINTFUNCTION printfunc, SQPRINTFUNCTION errfunc)) \
    X(7, SQPRINTFUNCTION, getprintfunc, (HSQUIRRELVM v)) \
    X(8, SQRESULT, suspendvm, (HSQUIRRELVM v)) \
    X(9, SQRESULT, wakeupvm, (HSQUIRRELVM v, SQBool resumedret, SQBool retval, SQBool raiseerror, SQBool throwerror)) \
    X(10, SQInteger, getvmstate, (HSQUIRRELVM v)) \
    X(11, SQRESULT, compile, (HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar *sourcename, SQBool raiseerror)) \
    X(12, SQRESULT, compilebuffer, (HSQUIRRELVM v, const SQChar *s, SQInteger size, const SQChar *sourcename, SQBool raiseerror)) \
    X(13, void, enabledebuginfo, (HSQUIRRELVM v, SQBool enable)) \
    X(14, void, notifyallexceptions, (HSQUIRRELVM v, SQBool enable)) \
    X(15, void, setcompilererrorhandler, (HSQUIRRELVM v, SQCOMPILERERROR f)) \
    X(16, void, push, (HSQUIRRELVM v, SQInteger idx)) \
    X(17, void, pop, (HSQUIRRELVM v, SQInteger nelemstopop)) \
    X(18, void, poptop, (HSQUIRRELVM v)) \
    X(19, void, remove, (HSQUIRRELVM v, SQInteger idx)) \
    X(20, SQInteger, gettop, (HSQUIRRELVM v)) \
    X(21, void, settop, (HSQUIRRELVM v, SQInteger newtop)) \
    X(22, SQRESULT, reservestack, (HSQUIRRELVM v, SQInteger nsize)) \
    X(23, SQInteger, cmp, (HSQUIRRELVM v)) \
    X(24, void, move, (HSQUIRRELVM dest, HSQUIRRELVM src, SQInteger idx)) \
    X(25, SQUserPointer, newuserdata, (HSQUIRRELVM v, SQUnsignedInteger size)) \
    X(26, void, newtable, (HSQUIRRELVM v)) \
    X(27, void, newarray, (HSQUIRRELVM v, SQInteger size)) \
    X(28, void, newclosure, (HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars)) \
    X(29, SQRESULT, setparamscheck, (HSQUIRRELVM v, SQInteger nparamscheck, const SQChar *typemask)) \
    X(30, SQRESULT, bindenv, (HSQUIRRELVM v, SQInteger idx)) \
    X(31, void, pushstring, (HSQUIRRELVM v, const SQChar *s, SQInteger len)) \
    X(32, void, pushfloat, (HSQUIRRELVM v, SQFloat f)) \
    X(33, void, pushinteger, (HSQUIRRELVM v, SQInteger n)) \
    X(34, void, pushbool, (HSQUIRRELVM v, SQBool b)) \
    X(35, void, pushuserpointer, (HSQUIRRELVM v, SQUserPointer p)) \
    X(36, void, pushnull, (HSQUIRRELVM v)) \
    X(37, SQObjectType, gettype, (HSQUIRRELVM v, SQInteger idx)) \
    X(38, SQInteger, getsize, (HSQUIRRELVM v, SQInteger idx)) \
    X(39, SQRESULT, getbase, (HSQUIRRELVM v, SQInteger idx)) \
    X(40, SQBool, instanceof, (HSQUIRRELVM v)) \
    X(41, SQRESULT, tostring, (HSQUIRRELVM v, SQInteger idx)) \
    X(42, void, tobool, (HSQUIRRELVM v, SQInteger idx, SQBool *b)) \
    X(43, SQRESULT, getstring, (HSQUIRRELVM v, SQInteger idx, const SQChar **c)) \
    X(44, SQRESULT, getinteger, (HSQUIRRELVM v, SQInteger idx, SQInteger *i)) \
    X(45, SQRESULT, getfloat, (HSQUIRRELVM v, SQInteger idx, SQFloat *f)) \
    X(46, SQRESULT, getbool, (HSQUIRRELVM v, SQInteger idx, SQBool *b)) \
    X(47, SQRESULT, getthread, (HSQUIRRELVM v, SQInteger idx, HSQUIRRELVM *thread)) \
    X(48, SQRESULT, getuserpointer, (HSQUIRRELVM v, SQInteger idx, SQUserPointer *p)) \
    X(49, SQRESULT, getuserdata, (HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer *typetag)) \
    X(50, SQRESULT, settypetag, (HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag)) \
    X(51, SQRESULT, gettypetag, (HSQUIRRELVM v, SQInteger idx, SQUserPointer *typetag)) \
    X(52, void, setreleasehook, (HSQUIRRELVM v, SQInteger idx, SQRELEASEHOOK hook)) \
    X(53, SQChar*, getscratchpad, (HSQUIRRELVM v, SQInteger minsize)) \
    X(54, SQRESULT, getclosureinfo, (HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger *nparams, SQUnsignedInteger *nfreevars)) \
    X(55, SQRESULT, setnativeclosurename, (HSQUIRRELVM v, SQInteger idx, const SQChar *name)) \
    X(56, SQRESULT, setinstanceup, (HSQUIRRELVM v, SQInteger idx, SQUserPointer p)) \
    X(57, SQRESULT, getinstanceup, (HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer typetag)) \
    X(58, SQRESULT, setclassudsize, (HSQUIRRELVM v, SQInteger idx, SQInteger udsize)) \
    X(59, SQRESULT, newclass, (HSQUIRRELVM v, SQBool hasbase)) \
    X(60, SQRESULT, createinstance, (HSQUIRRELVM v, SQInteger idx)) \
    X(61, SQRESULT, setattributes, (HSQUIRRELVM v, SQInteger idx)) \
    X(62, SQRESULT, getattributes, (HSQUIRRELVM v, SQInteger idx)) \
    X(63, SQRESULT, getclass, (HSQUIRRELVM v, SQInteger idx)) \
    X(64, void, weakref, (HSQUIRRELVM v, SQInteger idx)) \
    X(65, SQRESULT, getdefaultdelegate, (HSQUIRRELVM v, SQObjectType t)) \
    X(66, void, pushroottable, (HSQUIRRELVM v)) \
    X(67, void, pushregistrytable, (HSQUIRRELVM v)) \
    X(68, void, pushconsttable, (HSQUIRRELVM v)) \
    X(69, SQRESULT, setroottable, (HSQUIRRELVM v)) \
    X(70, SQRESULT, setconsttable, (HSQUIRRELVM v)) \
    X(71, SQRESULT, newslot, (HSQUIRRELVM v, SQInteger idx, SQBool bstatic)) \
    X(72, SQRESULT, deleteslot, (HSQUIRRELVM v, SQInteger idx, SQBool pushval)) \
    X(73, SQRESULT, set, (HSQUIRRELVM v, SQInteger idx)) \
    X(74, SQRESULT, get, (HSQUIRRELVM v, SQInteger idx)) \
    X(75, SQRESULT, rawget, (HSQUIRRELVM v, SQInteger idx)) \
    X(76, SQRESULT, rawset, (HSQUIRRELVM v, SQInteger idx)) \
    X(77, SQRESULT, rawdeleteslot, (HSQUIRRELVM v, SQInteger idx, SQBool pushval)) \
    X(78, SQRESULT, arrayappend, (HSQUIRRELVM v, SQInteger idx)) \
    X(79, SQRESULT, arraypop, (HSQUIRRELVM v, SQInteger idx, SQBool pushval)) \
    X(80, SQRESULT, arrayresize, (HSQUIRRELVM v, SQInteger idx, SQInteger newsize)) \
    X(81, SQRESULT, arrayreverse, (HSQUIRRELVM v, SQInteger idx)) \
    X(82, SQRESULT, arrayremove, (HSQUIRRELVM v, SQInteger idx, SQInteger itemidx)) \
    X(83, SQRESULT, arrayinsert, (HSQUIRRELVM v, SQInteger idx, SQInteger destpos)) \
    X(84, SQRESULT, setdelegate, (HSQUIRRELVM v, SQInteger idx)) \
    X(85, SQRESULT, getdelegate, (HSQUIRRELVM v, SQInteger idx)) \
    X(86, SQRESULT, clone, (HSQUIRRELVM v, SQInteger idx)) \
    X(87, SQRESULT, setfreevariable, (HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval)) \
    X(88, SQRESULT, next, (HSQUIRRELVM v, SQInteger idx)) \
    X(89, SQRESULT, getweakrefval, (HSQUIRRELVM v, SQInteger idx)) \
    X(90, SQRESULT, clear, (HSQUIRRELVM v, SQInteger idx)) \
    X(91, SQRESULT, call, (HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror)) \
    X(92, SQRESULT, resume, (HSQUIRRELVM v, SQBool retval, SQBool raiseerror)) \
    X(93, const SQChar*, getlocal, (HSQUIRRELVM v, SQUnsignedInteger level, SQUnsignedInteger idx)) \
    X(94, const SQChar*, getfreevariable, (HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval)) \
    X(95, SQRESULT, throwerror, (HSQUIRRELVM v, const SQChar *err)) \
    X(96, void, reseterror, (HSQUIRRELVM v)) \
    X(97, void, getlasterror, (HSQUIRRELVM v)) \
    X(98, SQRESULT, getstackobj, (HSQUIRRELVM v, SQInteger idx, HSQOBJECT *po)) \
    X(99, void, pushobject, (HSQUIRRELVM v, HSQOBJECT obj)) \
    X(100, void, addref, (HSQUIRRELVM v, HSQOBJECT *po)) \
    X(101, SQBool, release, (HSQUIRRELVM v, HSQOBJECT *po)) \
    X(102, void, resetobject, (HSQOBJECT *po)) \
    X(103, const SQChar*, objtostring, (const HSQOBJECT *o)) \
    X(104, SQBool, objtobool, (const HSQOBJECT *o)) \
    X(105, SQInteger, objtointeger, (const HSQOBJECT *o)) \
    X(106, SQFloat, objtofloat, (const HSQOBJECT *o)) \
    X(107, SQRESULT, getobjtypetag, (const HSQOBJECT *o, SQUserPointer * typetag)) \
    X(108, SQInteger, collectgarbage, (HSQUIRRELVM v)) \
    X(109, SQRESULT, writeclosure, (HSQUIRRELVM v, SQWRITEFUNC writef, SQUserPointer up)) \
    X(110, SQRESULT, readclosure, (HSQUIRRELVM v, SQREADFUNC readf, SQUserPointer up)) \
    X(111, void*, malloc, (SQUnsignedInteger size)) \
    X(112, void*, realloc, (void* p, SQUnsignedInteger oldsize, SQUnsignedInteger newsize)) \
    X(113, void, free, (void *p, SQUnsignedInteger size)) \
    X(114, SQRESULT, stackinfos, (HSQUIRRELVM v, SQInteger level, SQStackInfos *si)) \
    X(115, void, setdebughook, (HSQUIRRELVM v))

/* Turns one row of SQ_MODULE_API into a function-pointer member and ignores the slot number. For
   example, X(33, void, pushinteger, (HSQUIRRELVM v, SQInteger n)) becomes void
   (*pushinteger)(HSQUIRRELVM v, SQInteger n);. Member order is therefore the row order alone, and
   the slot numbers are read only by the checks at the end of the file. The macro is undefined
   right after the struct, so the short name does not reach includers. */
#define SQ_MODULE_FIELD(slot, ret, name, params) ret (*name) params;
/* The member order is the table's contract, because a module reaches a function by its position.
   Adding, removing or reordering a row moves every later member and breaks modules built against
   the old order. Only the 116 listed functions are reachable this way. Calls declared in
   squirrel.h but absent from the list, such as sq_interrupt, sq_newtableex, sq_getstringandsize or
   sq_throwobject, have no slot. Adding one means appending a row with the next slot number and
   raising the count checked below. */
typedef struct tagSQModuleAPI {
    SQ_MODULE_API(SQ_MODULE_FIELD)
} sq_api;
#undef SQ_MODULE_FIELD

/* The pointer form of the table, as a module holds it. Every member is a plain function pointer,
   so a call such as sq->getinteger(v, 2, &n) takes exactly the parameter list of its row and
   returns that row's type. Nothing here fills or validates the members. */
typedef sq_api *HSQAPI;

#ifdef __cplusplus
} /* extern "C" */
#endif

/* Guards the count. There are 116 members of 8 bytes each (the pointer width is asserted in
   squirrel.h), which gives 116 × 8 = 928 bytes. A row added or removed without changing 116 here
   fails at compile time. This is the only layout check a C build gets, because the per-slot checks
   below are compiled for C++ alone. */
SQ_STATIC_ASSERT(sizeof(sq_api) == 116 * sizeof(void *), "the module table has 116 slots");
#ifdef __cplusplus
/* For every row, asserts that the member sits at slot × pointer size: for pushinteger that is 33 ×
   8 = 264, and for setdebughook 115 × 8 = 920. This catches a row moved to a place that no longer
   matches its number, or a mistyped slot number, neither of which the size check above can see
   because the total stays 928. Stringizing turns the member name into the message, e.g. "slot
   order of pushinteger". */
#define SQ_MODULE_SLOT_CHECK(slot, ret, name, params) \
    static_assert(offsetof(sq_api, name) == (slot) * sizeof(void *), "slot order of " #name);
/* Expands the list a second time with the check macro, giving one static_assert per row at
   namespace scope, 116 in all. offsetof comes from stddef.h, which squirrel.h includes. The macro
   is undefined right after, so the list can be expanded again with another X. */
SQ_MODULE_API(SQ_MODULE_SLOT_CHECK)
#undef SQ_MODULE_SLOT_CHECK
#endif

#endif /* SQMODULE_H */
