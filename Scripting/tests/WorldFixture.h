// The world for the tests of the script API's world and server functions: the handler fixture's
// in-memory endpoint, traced events and real scripts, two joined players (Bob 1 and Amy 2) that
// scripts know as the globals bob and amy, and a script that evaluates expressions.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdminFixture.h"
#include "ScriptEval.h"
#include "Squirrel.h"

class ScriptWorldTest : public AdminTest {
protected:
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
		return EvalIn(pScript ? pScript : m_pEval, strExpr);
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
