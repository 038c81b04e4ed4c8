// The world for the tests of the script API's world and server functions: the handler fixture's
// in-memory endpoint, traced events and real scripts, two joined players (Bob 1 and Amy 2) that
// scripts know as the globals bob and amy, and a script that evaluates expressions.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdminFixture.h"
#include "Squirrel.h"

class ScriptWorldTest : public AdminTest {
protected:
	// Eval(expr) gives the text of the result or "error: ..."; Report(...) prints its arguments
	// with their kinds; Keep(name, value) makes a root-table global.
	static constexpr const char* kEvalSource =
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

	void SetUp() override
	{
		AdminTest::SetUp();
		m_pEval = LoadScript("eval.nut", kEvalSource);
		ASSERT_NE(m_pEval, nullptr);
		bob = Join(1, "Bob");
		amy = Join(2, "Amy");
		ASSERT_NE(bob, nullptr);
		ASSERT_NE(amy, nullptr);
		KeepPlayer(m_pEval, "bob", bob);
		KeepPlayer(m_pEval, "amy", amy);
		fake.sent.clear();
		g_trace.clear();
	}

	static void KeepPlayer(CSquirrel* pScript, const char* szName, CPlayerPool* pPlayer)
	{
		ASSERT_TRUE(pScript->PushFunction("Keep"));
		pScript->PushString(szName);
		pScript->PushPlayerPointer(pPlayer);
		pScript->CallFunction();
	}

	// The expression's value as text, evaluated in pScript (the eval script by default).
	std::string Eval(const std::string& strExpr, CSquirrel* pScript = nullptr)
	{
		pScript = pScript ? pScript : m_pEval;
		if (!pScript->PushFunction("Eval"))
			return "<no Eval>";
		pScript->PushString(strExpr.c_str());
		// The error handler reports every exception, caught ones too.
		testing::internal::CaptureStdout();
		ScriptReturn r = pScript->CallFunctionAndRetn();
		testing::internal::GetCapturedStdout();
		return r.iKind == SCRIPT_STRING ? r.value.szText : "<kind " + std::to_string(r.iKind) + ">";
	}

	struct Case {
		std::string expr;
		std::string expected;
	};
	void ExpectAll(const std::vector<Case>& cases)
	{
		for (const Case& c : cases)
			EXPECT_EQ(Eval(c.expr), c.expected) << c.expr;
	}

	// Events, sends and script output in order: "print <text>" for what scripts printed, other
	// console lines left out.
	static std::vector<std::string> Order()
	{
		std::vector<std::string> out;
		const std::string printed = "console SCRIPT 6 ";
		for (const std::string& e : g_trace) {
			if (e.rfind(printed, 0) == 0)
				out.push_back("print " + e.substr(printed.size()));
			else if (e.rfind("console", 0) != 0)
				out.push_back(e);
		}
		return out;
	}

	CSquirrel* m_pEval = nullptr;
	CPlayerPool* bob = nullptr;
	CPlayerPool* amy = nullptr;
};
