/* An example native script module, written in C against include/sqmodule.h and
   include/sqclassdecl.h alone. A script loads it with LoadModule("example") in onScriptLoad. */
#include <stdint.h>

#include <sqclassdecl.h>
#include <sqmodule.h>

static HSQAPI sq;
/* Player, Vehicle, Pickup, Vector: each declaration is also its class's type tag. */
static const SquirrelClassDecl *const *classes;
static SQInteger pulses;

/* PlayerID(value): the id a Player instance names, or null for any other value. */
static SQInteger example_PlayerID(HSQUIRRELVM v)
{
    SQUserPointer up = NULL;
    if (!classes || sq->gettype(v, 2) != OT_INSTANCE ||
        SQ_FAILED(sq->getinstanceup(v, 2, &up, (SQUserPointer)classes[0])) || !up)
        return 0;
    sq->pushinteger(v, (SQInteger)((uintptr_t)up - 1)); /* the user pointer is id + 1 */
    return 1;
}

/* Pulses(): the network turns this module has been pulsed in. */
static SQInteger example_Pulses(HSQUIRRELVM v)
{
    sq->pushinteger(v, pulses);
    return 1;
}

/* CallScript(name, value): calls the calling script's root-table function name with value
   and returns what it returned; errors reach the script as its own. */
static SQInteger example_CallScript(HSQUIRRELVM v)
{
    const SQChar *name;
    sq->getstring(v, 2, &name);
    sq->pushroottable(v);
    sq->pushstring(v, name, -1);
    if (SQ_FAILED(sq->get(v, -2)))
        return sq->throwerror(v, "no such function");
    sq->pushroottable(v);
    sq->push(v, 3);
    if (SQ_FAILED(sq->call(v, 2, SQTrue, SQTrue)))
        return SQ_ERROR;
    return 1;
}

static void add(HSQUIRRELVM v, const SQChar *name, SQFUNCTION fn, SQInteger params, const SQChar *mask)
{
    sq->pushstring(v, name, -1);
    sq->newclosure(v, fn, 0);
    sq->setparamscheck(v, params, mask);
    sq->setnativeclosurename(v, -1, name);
    sq->newslot(v, -3, SQFalse);
}

SQInteger SQLoad(HSQUIRRELVM v, HSQAPI api)
{
    sq = api;
    sq->pushroottable(v);
    add(v, "PlayerID", example_PlayerID, 2, NULL);
    add(v, "Pulses", example_Pulses, 1, NULL);
    add(v, "CallScript", example_CallScript, 3, ".s");
    sq->pop(v, 1);
    return 0;
}

SQInteger SQCallback(unsigned int code, void *data)
{
    if (code == 0)
        classes = (const SquirrelClassDecl *const *)data;
    return 0;
}

SQInteger SQPulse(void)
{
    return ++pulses;
}

SQInteger SQUnload(void)
{
    return 0;
}
