/* A test module that writes what happens to it to probe.log in the working folder. Built in
   variants: PROBE_LOAD_RESULT (what SQLoad returns), PROBE_NO_PULSE, PROBE_NO_UNLOAD. */
#include <stdio.h>
#include <string.h>

#include <sqclassdecl.h>
#include <sqmodule.h>

#ifndef PROBE_LOAD_RESULT
#define PROBE_LOAD_RESULT 0
#endif

static HSQAPI sq;

static void note(const char *what, const char *detail)
{
    FILE *log = fopen("probe.log", "a");
    if (!log)
        return;
    fprintf(log, "%s %s%s%s\n", PROBE_NAME, what, detail[0] ? " " : "", detail);
    fclose(log);
}

/* ProbeNote(text): a line in the log from the script, so its order against ours shows. */
static SQInteger probe_Note(HSQUIRRELVM v)
{
    const SQChar *text = "";
    sq->getstring(v, 2, &text);
    note("note", text);
    return 0;
}

SQInteger SQLoad(HSQUIRRELVM v, HSQAPI api)
{
    sq = api;
    sq->pushroottable(v);
    sq->pushstring(v, "ProbeNote", -1);
    sq->newclosure(v, probe_Note, 0);
    sq->setparamscheck(v, 2, ".s");
    sq->newslot(v, -3, SQFalse);
    sq->pop(v, 1);
    note("load", "");
    return PROBE_LOAD_RESULT;
}

SQInteger SQCallback(unsigned int code, void *data)
{
    char text[128] = "";
    if (code == 0) {
        const SquirrelClassDecl *const *classes = (const SquirrelClassDecl *const *)data;
        snprintf(text, sizeof text, "0 %s %s %s %s", classes[0]->name, classes[1]->name, classes[2]->name,
                 classes[3]->name);
    }
    note("callback", text);
    return (SQInteger)code;
}

#ifndef PROBE_NO_PULSE
SQInteger SQPulse(void)
{
    note("pulse", "");
    return 0;
}
#endif

#ifndef PROBE_NO_UNLOAD
SQInteger SQUnload(void)
{
    note("unload", "");
    return 0;
}
#endif
