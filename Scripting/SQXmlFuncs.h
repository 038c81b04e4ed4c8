// The XmlDocument and XmlElement script classes. Each instance holds one reference on its
// node, so a node a script holds outlives its parent, and one the tree holds outlives the
// instances a script let go of.
#pragma once

#include <sqclassdecl.h>

extern const SquirrelClassDecl g_XmlDocumentDecl;
extern const SquirrelClassDecl g_XmlElementDecl;
