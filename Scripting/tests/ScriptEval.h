// Evaluating expressions inside a loaded script, for the tests of the script API.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Squirrel.h"

// Eval(expr) gives the text of the result or "error: ..."; Report(...) prints its arguments
// with their kinds; Keep(name, value) makes a root-table global.
constexpr const char* kEvalSource =
	"function Eval(expr) {\n"
	"  try { local r = compilestring(\"return \" + expr)(); return r == null ? \"null\" : r.tostring(); }\n"
	"  catch (e) { return \"error: \" + e; }\n"
	"}\n"
	"function Report(...) {\n"
	"  local t = \"Report\";\n"
	"  foreach (v in vargv) t += \" \" + typeof v + \":\" + v;\n"
	"  print(t);\n"
	"}\n"
	"function Keep(name, value) { getroottable()[name] <- value; }\n";

// The expression's value as text, evaluated by the Eval function of a script loaded from
// kEvalSource.
inline std::string EvalIn(CSquirrel* pScript, const std::string& strExpr)
{
	if (!pScript->PushFunction("Eval"))
		return "<no Eval>";
	pScript->PushString(strExpr.c_str());
	// The error handler reports every exception, caught ones too.
	testing::internal::CaptureStdout();
	ScriptReturn r = pScript->CallFunctionAndRetn();
	testing::internal::GetCapturedStdout();
	return r.iKind == SCRIPT_STRING ? r.value.szText : "<kind " + std::to_string(r.iKind) + ">";
}
