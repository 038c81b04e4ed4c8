/* Public C API of our Squirrel 3 virtual machine: types, constants, structures and every call.
   The widths and layouts are those native modules built for 3.0 expect; they are frozen below. */
#ifndef SQUIRREL_H
#define SQUIRREL_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef SQUIRREL_API
/* Declared extern unless the includer defines SQUIRREL_API first. The #ifndef lets an earlier
   definition, such as an export or import attribute, apply to every call below without editing
   this file. */
#define SQUIRREL_API extern
#endif

/* Every stack index, size, count and integer value crosses the API as this 64-bit type. SQRESULT
   is built on it, and failures are negative, so it must stay signed. Its width is frozen by the
   assertion at the end of the file. */
typedef long long SQInteger;
typedef unsigned long long SQUnsignedInteger;
typedef unsigned long long SQHash;
/* The only 32-bit integer type here. ScriptClassMemberDecl uses it for params, so that row is name
   8 + func 8 + params 4 + 4 bytes of padding + typemask 8 = 32 bytes, with typemask at offset 24,
   as that header's assertions require. */
typedef int SQInt32;
typedef unsigned int SQUnsignedInteger32;
/* Script floats are single precision. A value passed to sq_pushfloat or read with sq_getfloat is a
   4-byte float, so a double 0.1 handed in comes back as the nearest float, about 0.100000001. */
typedef float SQFloat;
/* A 64-bit unsigned integer rather than C bool, so every SQBool parameter and field, such as
   SQMemberHandle::_static, takes 8 bytes. SQTrue and SQFalse below are plain 1 and 0. */
typedef SQUnsignedInteger SQBool;
typedef SQInteger SQRESULT;
/* One byte per character, so any length counted in SQChar, such as the len of sq_pushstring, is a
   byte count. */
typedef char SQChar;
typedef void *SQUserPointer;

#define SQTrue (1)
#define SQFalse (0)

#define SQUIRREL_VERSION "Squirrel 3.0 (ours)"
#define SQUIRREL_VERSION_NUMBER 304
#define SQUIRREL_EOB 0
#define SQ_BYTECODE_STREAM_TAG 0xFAFA

#define SQ_OK (0)
#define SQ_ERROR (-1)
/* Only the sign decides. SQ_SUCCEEDED(0) and SQ_SUCCEEDED(3) are both true, and SQ_FAILED(-1) is
   true. A success result above zero must therefore be tested with these macros, not compared with
   SQ_OK. */
#define SQ_FAILED(res) ((res) < 0)
#define SQ_SUCCEEDED(res) ((res) >= 0)

#define SQ_VMSTATE_IDLE 0
#define SQ_VMSTATE_RUNNING 1
#define SQ_VMSTATE_SUSPENDED 2

#define SQ_MATCHTYPEMASKSTRING (-99999)

/* The low 24 bits hold the raw type and the top byte holds the SQOBJECT_ flags below. _RAW_TYPE
   strips the flags, so _RAW_TYPE(OT_TABLE) = 0x0A000020 & 0x00FFFFFF = 0x20 = _RT_TABLE. */
#define _RT_MASK 0x00FFFFFF
#define _RAW_TYPE(type) ((type) & _RT_MASK)

/* Each raw type is its own bit, and all eighteen fit inside the 24-bit mask. Several can be ORed
   into one set and tested with &: _RT_INTEGER | _RT_FLOAT = 0x6 covers both numbers. */
#define _RT_NULL 0x00000001
#define _RT_INTEGER 0x00000002
#define _RT_FLOAT 0x00000004
#define _RT_BOOL 0x00000008
#define _RT_STRING 0x00000010
#define _RT_TABLE 0x00000020
#define _RT_ARRAY 0x00000040
#define _RT_USERDATA 0x00000080
#define _RT_CLOSURE 0x00000100
#define _RT_NATIVECLOSURE 0x00000200
#define _RT_GENERATOR 0x00000400
#define _RT_USERPOINTER 0x00000800
#define _RT_THREAD 0x00001000
#define _RT_FUNCPROTO 0x00002000
#define _RT_CLASS 0x00004000
#define _RT_INSTANCE 0x00008000
#define _RT_WEAKREF 0x00010000
#define _RT_OUTER 0x00020000

/* Property flags live in bits 24 to 27, outside _RT_MASK. Each object type below is its raw bit
   ORed with the flags that apply to it. */
#define SQOBJECT_REF_COUNTED 0x08000000
#define SQOBJECT_NUMERIC 0x04000000
#define SQOBJECT_DELEGABLE 0x02000000
#define SQOBJECT_CANBEFALSE 0x01000000

/* For example, OT_INTEGER = _RT_INTEGER 0x2 | SQOBJECT_NUMERIC 0x04000000 | SQOBJECT_CANBEFALSE
   0x01000000 = 0x05000002. Every value is frozen by the assertions at the end of the file, which
   stop the build if a flag or raw bit changes. */
typedef enum tagSQObjectType {
    OT_NULL = (_RT_NULL | SQOBJECT_CANBEFALSE),
    OT_INTEGER = (_RT_INTEGER | SQOBJECT_NUMERIC | SQOBJECT_CANBEFALSE),
    OT_FLOAT = (_RT_FLOAT | SQOBJECT_NUMERIC | SQOBJECT_CANBEFALSE),
    OT_BOOL = (_RT_BOOL | SQOBJECT_CANBEFALSE),
    OT_STRING = (_RT_STRING | SQOBJECT_REF_COUNTED),
    OT_TABLE = (_RT_TABLE | SQOBJECT_REF_COUNTED | SQOBJECT_DELEGABLE),
    OT_ARRAY = (_RT_ARRAY | SQOBJECT_REF_COUNTED),
    OT_USERDATA = (_RT_USERDATA | SQOBJECT_REF_COUNTED | SQOBJECT_DELEGABLE),
    OT_CLOSURE = (_RT_CLOSURE | SQOBJECT_REF_COUNTED),
    OT_NATIVECLOSURE = (_RT_NATIVECLOSURE | SQOBJECT_REF_COUNTED),
    OT_GENERATOR = (_RT_GENERATOR | SQOBJECT_REF_COUNTED),
    /* The only type with no flag bits, so ISREFCOUNTED and sq_isnumeric both give 0 for it. */
    OT_USERPOINTER = _RT_USERPOINTER,
    OT_THREAD = (_RT_THREAD | SQOBJECT_REF_COUNTED),
    OT_FUNCPROTO = (_RT_FUNCPROTO | SQOBJECT_REF_COUNTED),
    OT_CLASS = (_RT_CLASS | SQOBJECT_REF_COUNTED),
    OT_INSTANCE = (_RT_INSTANCE | SQOBJECT_REF_COUNTED | SQOBJECT_DELEGABLE),
    OT_WEAKREF = (_RT_WEAKREF | SQOBJECT_REF_COUNTED),
    OT_OUTER = (_RT_OUTER | SQOBJECT_REF_COUNTED)
} SQObjectType;

/* Yields the flag bit itself (0x08000000) rather than 1, so use it only as a truth value. It is 0
   for OT_NULL, OT_INTEGER, OT_FLOAT, OT_BOOL and OT_USERPOINTER. */
#define ISREFCOUNTED(t) ((t) & SQOBJECT_REF_COUNTED)

/* The VM's objects are opaque to hosts and modules. */
struct SQVM;
/* Opaque declarations. Hosts and modules hold only pointers to these, through SQObjectValue, and
   never see their layout. */
struct SQTable;
struct SQArray;
struct SQString;
struct SQClosure;
struct SQGenerator;
struct SQNativeClosure;
struct SQUserData;
struct SQFunctionProto;
struct SQRefCounted;
struct SQClass;
struct SQInstance;
struct SQDelegable;
struct SQOuter;
struct SQWeakRef;

/* One handle type serves both a VM and its threads: sq_open and sq_newthread both return it. */
typedef struct SQVM *HSQUIRRELVM;

/* Eight bytes, as asserted below. Every member is a pointer or a 64-bit integer except fFloat,
   which fills only 4 of the 8 bytes. Which member is meaningful is decided by the _type of the
   enclosing SQObject. */
typedef union tagSQObjectValue {
    struct SQTable *pTable;
    struct SQArray *pArray;
    struct SQClosure *pClosure;
    struct SQOuter *pOuter;
    struct SQGenerator *pGenerator;
    struct SQNativeClosure *pNativeClosure;
    struct SQString *pString;
    struct SQUserData *pUserData;
    SQInteger nInteger;
    SQFloat fFloat;
    SQUserPointer pUserPointer;
    struct SQFunctionProto *pFunctionProto;
    struct SQRefCounted *pRefCounted;
    struct SQDelegable *pDelegable;
    struct SQVM *pThread;
    struct SQClass *pClass;
    struct SQInstance *pInstance;
    struct SQWeakRef *pWeakRef;
    SQUnsignedInteger raw;
} SQObjectValue;

/* _type takes 4 bytes and is followed by 4 bytes of padding, so _unVal sits at offset 8 and the
   struct is 16 bytes, as asserted below. Read the union member that matches _type, e.g. nInteger
   for OT_INTEGER and pTable for OT_TABLE. */
typedef struct tagSQObject {
    SQObjectType _type;
    SQObjectValue _unVal;
} SQObject;

/* 16 bytes: _static (8) then _index (8), as asserted below. */
typedef struct tagSQMemberHandle {
    SQBool _static;
    SQInteger _index;
} SQMemberHandle;

/* Three 8-byte fields, with line at offset 16 (asserted below). sq_stackinfos takes a pointer to
   one for a given call level. */
typedef struct tagSQStackInfos {
    const SQChar *funcname;
    const SQChar *source;
    SQInteger line;
} SQStackInfos;

/* The same struct as SQObject under the handle name. sq_pushobject takes it by value, while
   sq_addref, sq_release and sq_getrefcount take a pointer. */
typedef SQObject HSQOBJECT;
typedef SQMemberHandle HSQMEMBERHANDLE;

/* A native function receives only the VM. It reads its arguments from that VM's stack and returns
   an SQInteger to the VM. */
typedef SQInteger (*SQFUNCTION)(HSQUIRRELVM);
/* Takes a user pointer and a size. The same type serves per-object hooks (sq_setreleasehook) and
   the VM-wide and shared hooks set by sq_setvmreleasehook and sq_setsharedreleasehook. */
typedef SQInteger (*SQRELEASEHOOK)(SQUserPointer, SQInteger size);
typedef void (*SQCOMPILERERROR)(HSQUIRRELVM, const SQChar * /*desc*/, const SQChar * /*source*/,
                                SQInteger /*line*/, SQInteger /*column*/);
typedef void (*SQPRINTFUNCTION)(HSQUIRRELVM, const SQChar *, ...);
typedef void (*SQDEBUGHOOK)(HSQUIRRELVM /*v*/, SQInteger /*type*/, const SQChar * /*sourcename*/,
                            SQInteger /*line*/, const SQChar * /*funcname*/);
/* The write and read callbacks have the same shape: a user pointer, a buffer and a count,
   returning SQInteger. sq_writeclosure and sq_readclosure take the caller's up pointer alongside
   them. */
typedef SQInteger (*SQWRITEFUNC)(SQUserPointer, SQUserPointer, SQInteger);
typedef SQInteger (*SQREADFUNC)(SQUserPointer, SQUserPointer, SQInteger);
typedef SQInteger (*SQLEXREADFUNC)(SQUserPointer);

/* One entry of a native function table, 32 bytes, with name, f, nparamscheck and typemask taking 8
   each and typemask at offset 24. Its layout matches ScriptClassMemberDecl, whose third field is
   an SQInt32 plus 4 bytes of padding instead of an SQInteger. */
typedef struct tagSQRegFunction {
    const SQChar *name;
    SQFUNCTION f;
    SQInteger nparamscheck;
    const SQChar *typemask;
} SQRegFunction;

/* Three pointers, 24 bytes (asserted below). sq_getfunctioninfo takes a pointer to one for a call
   level. */
typedef struct tagSQFunctionInfo {
    SQUserPointer funcid;
    const SQChar *name;
    const SQChar *source;
} SQFunctionInfo;

/* vm */
SQUIRREL_API HSQUIRRELVM sq_open(SQInteger initialstacksize);
SQUIRREL_API HSQUIRRELVM sq_newthread(HSQUIRRELVM friendvm, SQInteger initialstacksize);
SQUIRREL_API void sq_seterrorhandler(HSQUIRRELVM v);
SQUIRREL_API void sq_close(HSQUIRRELVM v);
SQUIRREL_API void sq_setforeignptr(HSQUIRRELVM v, SQUserPointer p);
SQUIRREL_API SQUserPointer sq_getforeignptr(HSQUIRRELVM v);
SQUIRREL_API void sq_setsharedforeignptr(HSQUIRRELVM v, SQUserPointer p);
SQUIRREL_API SQUserPointer sq_getsharedforeignptr(HSQUIRRELVM v);
SQUIRREL_API void sq_setvmreleasehook(HSQUIRRELVM v, SQRELEASEHOOK hook);
SQUIRREL_API SQRELEASEHOOK sq_getvmreleasehook(HSQUIRRELVM v);
SQUIRREL_API void sq_setsharedreleasehook(HSQUIRRELVM v, SQRELEASEHOOK hook);
SQUIRREL_API SQRELEASEHOOK sq_getsharedreleasehook(HSQUIRRELVM v);
SQUIRREL_API void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc, SQPRINTFUNCTION errfunc);
SQUIRREL_API SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v);
SQUIRREL_API SQPRINTFUNCTION sq_geterrorfunc(HSQUIRRELVM v);
SQUIRREL_API SQRESULT sq_suspendvm(HSQUIRRELVM v);
SQUIRREL_API SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool resumedret, SQBool retval, SQBool raiseerror,
                                  SQBool throwerror);
SQUIRREL_API SQInteger sq_getvmstate(HSQUIRRELVM v);
/* Asks the code that v's VM (any of its threads) is running to stop. At its next loop
   back-edge or function call (script or native, a metamethod's too) the script raises the
   error `reason` ("interrupted" when null), which no try/catch of the script can catch: every
   script frame unwinds to the host's outermost call (sq_call, sq_resume or sq_wakeupvm), which
   fails with it, and the error handler sees it once. Native code is not interrupted: the
   request takes effect when it returns to a script. A request made while a debug hook runs
   ends the hooked function too, before it runs on (after a call or line event) or its caller
   does (after a return event). A request is dropped when the host's outermost call starts or
   ends, so one made while no such call runs stops nothing. Safe from any thread and from a
   signal handler while v is alive; reason must stay valid as long as the VM. */
SQUIRREL_API void sq_interrupt(HSQUIRRELVM v, const SQChar *reason);
SQUIRREL_API SQInteger sq_getversion(void);

/* compiler */
SQUIRREL_API SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar *sourcename,
                                 SQBool raiseerror);
SQUIRREL_API SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar *s, SQInteger size, const SQChar *sourcename,
                                       SQBool raiseerror);
SQUIRREL_API void sq_enabledebuginfo(HSQUIRRELVM v, SQBool enable);
SQUIRREL_API void sq_notifyallexceptions(HSQUIRRELVM v, SQBool enable);
SQUIRREL_API void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f);

/* stack operations */
SQUIRREL_API void sq_push(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API void sq_pop(HSQUIRRELVM v, SQInteger nelemstopop);
SQUIRREL_API void sq_poptop(HSQUIRRELVM v);
SQUIRREL_API void sq_remove(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQInteger sq_gettop(HSQUIRRELVM v);
SQUIRREL_API void sq_settop(HSQUIRRELVM v, SQInteger newtop);
SQUIRREL_API SQRESULT sq_reservestack(HSQUIRRELVM v, SQInteger nsize);
SQUIRREL_API SQInteger sq_cmp(HSQUIRRELVM v);
SQUIRREL_API void sq_move(HSQUIRRELVM dest, HSQUIRRELVM src, SQInteger idx);

/* object creation */
SQUIRREL_API SQUserPointer sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size);
SQUIRREL_API void sq_newtable(HSQUIRRELVM v);
SQUIRREL_API void sq_newtableex(HSQUIRRELVM v, SQInteger initialcapacity);
SQUIRREL_API void sq_newarray(HSQUIRRELVM v, SQInteger size);
SQUIRREL_API void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars);
SQUIRREL_API SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar *typemask);
SQUIRREL_API SQRESULT sq_bindenv(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_setclosureroot(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_getclosureroot(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API void sq_pushstring(HSQUIRRELVM v, const SQChar *s, SQInteger len);
SQUIRREL_API void sq_pushfloat(HSQUIRRELVM v, SQFloat f);
SQUIRREL_API void sq_pushinteger(HSQUIRRELVM v, SQInteger n);
SQUIRREL_API void sq_pushbool(HSQUIRRELVM v, SQBool b);
SQUIRREL_API void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p);
SQUIRREL_API void sq_pushnull(HSQUIRRELVM v);
SQUIRREL_API void sq_pushthread(HSQUIRRELVM v, HSQUIRRELVM thread);
SQUIRREL_API SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_typeof(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQHash sq_gethash(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_getbase(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQBool sq_instanceof(HSQUIRRELVM v);
SQUIRREL_API SQRESULT sq_tostring(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API void sq_tobool(HSQUIRRELVM v, SQInteger idx, SQBool *b);
SQUIRREL_API SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar **c);
SQUIRREL_API SQRESULT sq_getstringandsize(HSQUIRRELVM v, SQInteger idx, const SQChar **c, SQInteger *size);
SQUIRREL_API SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger *i);
SQUIRREL_API SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat *f);
SQUIRREL_API SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool *b);
SQUIRREL_API SQRESULT sq_getthread(HSQUIRRELVM v, SQInteger idx, HSQUIRRELVM *thread);
SQUIRREL_API SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p);
SQUIRREL_API SQRESULT sq_getuserdata(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer *typetag);
SQUIRREL_API SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag);
SQUIRREL_API SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer *typetag);
SQUIRREL_API void sq_setreleasehook(HSQUIRRELVM v, SQInteger idx, SQRELEASEHOOK hook);
SQUIRREL_API SQRELEASEHOOK sq_getreleasehook(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQChar *sq_getscratchpad(HSQUIRRELVM v, SQInteger minsize);
SQUIRREL_API SQRESULT sq_getfunctioninfo(HSQUIRRELVM v, SQInteger level, SQFunctionInfo *fi);
SQUIRREL_API SQRESULT sq_getclosureinfo(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger *nparams,
                                        SQUnsignedInteger *nfreevars);
SQUIRREL_API SQRESULT sq_getclosurename(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar *name);
SQUIRREL_API SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer p);
/* The 3.0 form: a tag mismatch fails with "invalid type tag". */
SQUIRREL_API SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer typetag);
SQUIRREL_API SQRESULT sq_setclassudsize(HSQUIRRELVM v, SQInteger idx, SQInteger udsize);
SQUIRREL_API SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasbase);
SQUIRREL_API SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_setattributes(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_getattributes(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_getclass(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API void sq_weakref(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_getdefaultdelegate(HSQUIRRELVM v, SQObjectType t);
SQUIRREL_API SQRESULT sq_getmemberhandle(HSQUIRRELVM v, SQInteger idx, HSQMEMBERHANDLE *handle);
SQUIRREL_API SQRESULT sq_getbyhandle(HSQUIRRELVM v, SQInteger idx, HSQMEMBERHANDLE *handle);
SQUIRREL_API SQRESULT sq_setbyhandle(HSQUIRRELVM v, SQInteger idx, HSQMEMBERHANDLE *handle);
SQUIRREL_API SQRESULT sq_newmember(HSQUIRRELVM v, SQInteger idx, SQBool bstatic);
SQUIRREL_API SQRESULT sq_rawnewmember(HSQUIRRELVM v, SQInteger idx, SQBool bstatic);

/* object manipulation */
SQUIRREL_API void sq_pushroottable(HSQUIRRELVM v);
SQUIRREL_API void sq_pushregistrytable(HSQUIRRELVM v);
SQUIRREL_API void sq_pushconsttable(HSQUIRRELVM v);
SQUIRREL_API SQRESULT sq_setroottable(HSQUIRRELVM v);
SQUIRREL_API SQRESULT sq_setconsttable(HSQUIRRELVM v);
SQUIRREL_API SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic);
SQUIRREL_API SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval);
SQUIRREL_API SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_rawdeleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval);
SQUIRREL_API SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_arraypop(HSQUIRRELVM v, SQInteger idx, SQBool pushval);
SQUIRREL_API SQRESULT sq_arrayresize(HSQUIRRELVM v, SQInteger idx, SQInteger newsize);
SQUIRREL_API SQRESULT sq_arrayreverse(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_arrayremove(HSQUIRRELVM v, SQInteger idx, SQInteger itemidx);
SQUIRREL_API SQRESULT sq_arrayinsert(HSQUIRRELVM v, SQInteger idx, SQInteger destpos);
SQUIRREL_API SQRESULT sq_setdelegate(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_getdelegate(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_clone(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_setfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval);
SQUIRREL_API SQRESULT sq_next(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_getweakrefval(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_clear(HSQUIRRELVM v, SQInteger idx);

/* calls */
SQUIRREL_API SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror);
SQUIRREL_API SQRESULT sq_resume(HSQUIRRELVM v, SQBool retval, SQBool raiseerror);
SQUIRREL_API const SQChar *sq_getlocal(HSQUIRRELVM v, SQUnsignedInteger level, SQUnsignedInteger idx);
SQUIRREL_API SQRESULT sq_getcallee(HSQUIRRELVM v);
SQUIRREL_API const SQChar *sq_getfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval);
SQUIRREL_API SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar *err);
SQUIRREL_API SQRESULT sq_throwobject(HSQUIRRELVM v);
SQUIRREL_API void sq_reseterror(HSQUIRRELVM v);
SQUIRREL_API void sq_getlasterror(HSQUIRRELVM v);

/* raw object handling */
SQUIRREL_API SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger idx, HSQOBJECT *po);
SQUIRREL_API void sq_pushobject(HSQUIRRELVM v, HSQOBJECT obj);
SQUIRREL_API void sq_addref(HSQUIRRELVM v, HSQOBJECT *po);
SQUIRREL_API SQBool sq_release(HSQUIRRELVM v, HSQOBJECT *po);
SQUIRREL_API SQUnsignedInteger sq_getrefcount(HSQUIRRELVM v, HSQOBJECT *po);
SQUIRREL_API SQUnsignedInteger sq_getvmrefcount(HSQUIRRELVM v, const HSQOBJECT *po);
SQUIRREL_API void sq_resetobject(HSQOBJECT *po);
SQUIRREL_API const SQChar *sq_objtostring(const HSQOBJECT *o);
SQUIRREL_API SQBool sq_objtobool(const HSQOBJECT *o);
SQUIRREL_API SQInteger sq_objtointeger(const HSQOBJECT *o);
SQUIRREL_API SQFloat sq_objtofloat(const HSQOBJECT *o);
SQUIRREL_API SQUserPointer sq_objtouserpointer(const HSQOBJECT *o);
SQUIRREL_API SQRESULT sq_getobjtypetag(const HSQOBJECT *o, SQUserPointer *typetag);

/* gc */
SQUIRREL_API SQInteger sq_collectgarbage(HSQUIRRELVM v);
SQUIRREL_API SQRESULT sq_resurrectunreachable(HSQUIRRELVM v);

/* serialization */
SQUIRREL_API SQRESULT sq_writeclosure(HSQUIRRELVM vm, SQWRITEFUNC writef, SQUserPointer up);
SQUIRREL_API SQRESULT sq_readclosure(HSQUIRRELVM vm, SQREADFUNC readf, SQUserPointer up);

/* mem allocation */
SQUIRREL_API void *sq_malloc(SQUnsignedInteger size);
SQUIRREL_API void *sq_realloc(void *p, SQUnsignedInteger oldsize, SQUnsignedInteger newsize);
SQUIRREL_API void sq_free(void *p, SQUnsignedInteger size);

/* debug */
SQUIRREL_API SQRESULT sq_stackinfos(HSQUIRRELVM v, SQInteger level, SQStackInfos *si);
SQUIRREL_API void sq_setdebughook(HSQUIRRELVM v);
SQUIRREL_API void sq_setnativedebughook(HSQUIRRELVM v, SQDEBUGHOOK hook);

/* compatibility macros */
#define sq_createslot(v, n) sq_newslot(v, n, SQFalse)

/* These macros take an HSQOBJECT value, not a pointer or stack index, so get one with
   sq_getstackobj first. sq_isnumeric tests a flag: it is nonzero for both OT_INTEGER and OT_FLOAT
   and yields 0x04000000 rather than 1. Every other macro compares the whole type value. */
#define sq_type(o) ((o)._type)
#define sq_isnumeric(o) ((o)._type & SQOBJECT_NUMERIC)
#define sq_istable(o) ((o)._type == OT_TABLE)
#define sq_isarray(o) ((o)._type == OT_ARRAY)
/* Matches only OT_FUNCPROTO. Closures are tested by sq_isclosure and native closures by
   sq_isnativeclosure. */
#define sq_isfunction(o) ((o)._type == OT_FUNCPROTO)
#define sq_isclosure(o) ((o)._type == OT_CLOSURE)
#define sq_isgenerator(o) ((o)._type == OT_GENERATOR)
#define sq_isnativeclosure(o) ((o)._type == OT_NATIVECLOSURE)
#define sq_isstring(o) ((o)._type == OT_STRING)
#define sq_isinteger(o) ((o)._type == OT_INTEGER)
#define sq_isfloat(o) ((o)._type == OT_FLOAT)
#define sq_isuserpointer(o) ((o)._type == OT_USERPOINTER)
#define sq_isuserdata(o) ((o)._type == OT_USERDATA)
#define sq_isthread(o) ((o)._type == OT_THREAD)
#define sq_isnull(o) ((o)._type == OT_NULL)
#define sq_isclass(o) ((o)._type == OT_CLASS)
#define sq_isinstance(o) ((o)._type == OT_INSTANCE)
#define sq_isbool(o) ((o)._type == OT_BOOL)
#define sq_isweakref(o) ((o)._type == OT_WEAKREF)

#ifdef __cplusplus
} /* extern "C" */
#endif

/* Native modules compiled against 3.0 rely on these exact widths and layouts. */
#ifdef __cplusplus
#define SQ_STATIC_ASSERT static_assert
#else
/* C uses the C11 keyword and C++ uses static_assert. sqmodule.h and sqclassdecl.h use this macro
   too, so they need this header included first. */
#define SQ_STATIC_ASSERT _Static_assert
#endif
/* These assertions stop the build on any platform or setting where a width differs, so modules and
   the VM agree on every argument and field. */
SQ_STATIC_ASSERT(sizeof(SQInteger) == 8, "SQInteger is 64-bit");
SQ_STATIC_ASSERT(sizeof(SQUnsignedInteger) == 8, "SQUnsignedInteger is 64-bit");
SQ_STATIC_ASSERT(sizeof(SQInt32) == 4, "SQInt32 is 32-bit");
SQ_STATIC_ASSERT(sizeof(SQHash) == 8, "SQHash is 64-bit");
SQ_STATIC_ASSERT(sizeof(SQFloat) == 4, "SQFloat is a 32-bit float");
/* SQBool is 8 bytes like SQInteger, so a struct holding one, such as SQMemberHandle, has no
   padding. */
SQ_STATIC_ASSERT(sizeof(SQBool) == 8, "SQBool is 64-bit");
SQ_STATIC_ASSERT(sizeof(SQRESULT) == 8, "SQRESULT is 64-bit");
SQ_STATIC_ASSERT(sizeof(SQChar) == 1, "SQChar is a byte");
/* SQObjectValue, HSQOBJECT and the module table all size themselves from this 8-byte pointer
   width, so the API assumes a 64-bit target. */
SQ_STATIC_ASSERT(sizeof(SQUserPointer) == 8, "pointers are 64-bit");
SQ_STATIC_ASSERT(sizeof(SQObjectType) == 4, "object type is 32-bit");
SQ_STATIC_ASSERT(sizeof(SQObjectValue) == 8, "object value is 8 bytes");
SQ_STATIC_ASSERT(sizeof(HSQOBJECT) == 16, "HSQOBJECT is 16 bytes");
/* This is the 4-byte _type plus 4 bytes of padding; _unVal starts at byte 8. */
SQ_STATIC_ASSERT(offsetof(HSQOBJECT, _unVal) == 8, "HSQOBJECT value at offset 8");
SQ_STATIC_ASSERT(sizeof(SQMemberHandle) == 16, "SQMemberHandle is 16 bytes");
SQ_STATIC_ASSERT(sizeof(SQStackInfos) == 24, "SQStackInfos is 24 bytes");
SQ_STATIC_ASSERT(offsetof(SQStackInfos, line) == 16, "SQStackInfos layout");
/* Four 8-byte fields with typemask at 24, matching the ScriptClassMemberDecl row size. */
SQ_STATIC_ASSERT(sizeof(SQRegFunction) == 32, "SQRegFunction is 32 bytes");
SQ_STATIC_ASSERT(offsetof(SQRegFunction, typemask) == 24, "SQRegFunction layout");
SQ_STATIC_ASSERT(sizeof(SQFunctionInfo) == 24, "SQFunctionInfo is 24 bytes (3.0)");
/* Each value traces from its bits, e.g. OT_TABLE = _RT_TABLE 0x20 | SQOBJECT_REF_COUNTED
   0x08000000 | SQOBJECT_DELEGABLE 0x02000000 = 0x0A000020. Changing any raw bit or flag fails one
   of these lines. */
SQ_STATIC_ASSERT(OT_NULL == 0x01000001 && OT_INTEGER == 0x05000002 && OT_FLOAT == 0x05000004, "types");
SQ_STATIC_ASSERT(OT_BOOL == 0x01000008 && OT_STRING == 0x08000010 && OT_TABLE == 0x0A000020, "types");
SQ_STATIC_ASSERT(OT_ARRAY == 0x08000040 && OT_USERDATA == 0x0A000080 && OT_CLOSURE == 0x08000100, "types");
SQ_STATIC_ASSERT(OT_NATIVECLOSURE == 0x08000200 && OT_GENERATOR == 0x08000400, "types");
SQ_STATIC_ASSERT(OT_USERPOINTER == 0x00000800 && OT_THREAD == 0x08001000 && OT_FUNCPROTO == 0x08002000, "types");
/* OT_INSTANCE = 0x8000 | 0x08000000 | 0x02000000 = 0x0A008000, which is ref-counted and delegable
   like OT_TABLE and OT_USERDATA. */
SQ_STATIC_ASSERT(OT_CLASS == 0x08004000 && OT_INSTANCE == 0x0A008000 && OT_WEAKREF == 0x08010000, "types");
SQ_STATIC_ASSERT(OT_OUTER == 0x08020000, "types");

#endif /* SQUIRREL_H */
