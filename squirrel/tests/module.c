/* A native module as a plug-in author writes it: only the module table, no linked VM. */
#include <sqmodule.h>

/* The API table SQLoad stores; both natives call the VM only through it, so SQLoad must run before
   a script calls either of them. */
static HSQAPI sq;

static SQInteger mod_twice(HSQUIRRELVM v) {
    SQInteger n;
    if (SQ_FAILED(sq->getinteger(v, 2, &n))) return sq->throwerror(v, "integer expected");
    sq->pushinteger(v, n * 2);
    return 1;
}

static SQInteger mod_join(HSQUIRRELVM v) {
    const SQChar *a, *b;
    sq->getstring(v, 2, &a);
    sq->getstring(v, 3, &b);
    /* The scratchpad gets 256 chars: at most 127 come from a, b fills up to index 254, and index
       255 is left for the terminator, so "ab" and "cd" give "abcd". */
    SQChar *buf = sq->getscratchpad(v, 256);
    int i = 0;
    while (*a && i < 127) buf[i++] = *a++;
    while (*b && i < 255) buf[i++] = *b++;
    buf[i] = 0;
    sq->pushstring(v, buf, -1);
    return 1;
}

static SQInteger pulses;

SQInteger SQLoad(HSQUIRRELVM v, HSQAPI api) {
    sq = api;
    sq->pushroottable(v);
    sq->pushstring(v, "twice", -1);
    sq->newclosure(v, mod_twice, 0);
    /* Two parameters: `this` of any type, then a number; a string is refused before mod_twice
       runs. */
    sq->setparamscheck(v, 2, ".n");
    sq->setnativeclosurename(v, -1, "twice");
    sq->newslot(v, -3, SQFalse);
    sq->pushstring(v, "join", -1);
    sq->newclosure(v, mod_join, 0);
    sq->setparamscheck(v, 3, ".ss");
    sq->newslot(v, -3, SQFalse);
    sq->pop(v, 1);
    return 0;
}

SQInteger SQPulse(void) { return ++pulses; }
