/* Declarations of the server's native script classes, as native modules see them: the address of a
   declaration is its class's type tag, so a module recognises instances with sq_getinstanceup.

   What an instance's user pointer holds:
   - Vector: a pointer to three floats x, y, z, owned by the instance.
   - Player and Vehicle: the entity's id plus one, cast to a pointer; the instance names the id,
     never a record, and the server finds the player (0-49) or vehicle (0-179) afresh each time.
   - Pickup: ((owner << 32) | id) plus one, owner 255 for a world pickup, else the owning player.
   - For all three, null: the instance names nothing (a script called the class itself). */
#ifndef SQCLASSDECL_H
#define SQCLASSDECL_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One member row. params counts the instance; -1 means at least the instance, 0 no check.
   typemask is null for no type check. A row with a null name ends the table. */
typedef struct tagScriptClassMemberDecl {
    const SQChar *name;
    SQFUNCTION func;
    SQInt32 params;
    const SQChar *typemask;
} ScriptClassMemberDecl;

typedef struct tagSquirrelClassDecl {
    const SQChar *name;
    const SQChar *base; /* null: no base class */
    const ScriptClassMemberDecl *methods;
} SquirrelClassDecl;

#ifdef __cplusplus
} /* extern "C" */
#endif

SQ_STATIC_ASSERT(sizeof(ScriptClassMemberDecl) == 32, "member row is 32 bytes");
SQ_STATIC_ASSERT(offsetof(ScriptClassMemberDecl, typemask) == 24, "member row layout");
SQ_STATIC_ASSERT(sizeof(SquirrelClassDecl) == 24, "class declaration is 24 bytes");

#endif /* SQCLASSDECL_H */
