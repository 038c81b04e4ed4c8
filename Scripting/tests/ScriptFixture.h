// Shared by the script host tests: script files in a temporary folder, loaded through the
// script table, with a few test natives their handlers call to report back.
#pragma once

#include <gtest/gtest.h>

#include <squirrel.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Scripting.h"
#include "SQBind.h"
#include "Squirrel.h"
#include "SquirrelMain.h"

class ScriptTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		char szTemplate[] = "/tmp/script-test-XXXXXX";
		ASSERT_NE(mkdtemp(szTemplate), nullptr);
		m_strDir = szTemplate;
		Log().clear();
	}

	void TearDown() override
	{
		CSquirrelManager::RemoveAll();
		EXPECT_EQ(CSquirrelManager::Count(), 0);
		EXPECT_EQ(CScripting::GetPendingCalls(), 0u);
		std::string command = "rm -rf '" + m_strDir + "'";
		EXPECT_EQ(system(command.c_str()), 0);
	}

	// What the handlers reported through Record, in order.
	static std::vector<std::string>& Log()
	{
		static std::vector<std::string> vecLog;
		return vecLog;
	}

	std::string Write(const std::string& strName, const std::string& strBody)
	{
		std::string strPath = m_strDir + "/" + strName;
		std::ofstream(strPath) << strBody;
		return strPath;
	}

	// Loads the source as a script and gives it the test natives.
	CSquirrel* Load(const std::string& strBody)
	{
		std::string strPath = Write("script" + std::to_string(m_iFiles++) + ".nut", strBody);
		CSquirrel* pScript = CSquirrelManager::New(strPath.c_str());
		if (pScript && pScript->GetVM())
			AddTestNatives(pScript->GetVM());
		return pScript;
	}

	static void AddTestNatives(HSQUIRRELVM v)
	{
		SQBind::RegisterFunction(v, Record, "Record", 2, ".s");
		SQBind::RegisterFunction(v, RaiseEvent, "RaiseEvent", 3, ".si");
		SQBind::RegisterFunction(v, StackTop, "StackTop", 1, nullptr);
	}

	// A direct call of fn with no arguments, and what it returned.
	static ScriptReturn Call(CSquirrel* pScript, const char* szFunction)
	{
		if (!pScript->PushFunction(szFunction))
			return {};
		return pScript->CallFunctionAndRetn();
	}

	static std::string CallText(CSquirrel* pScript, const char* szFunction)
	{
		ScriptReturn r = Call(pScript, szFunction);
		return r.iKind == SCRIPT_STRING ? r.value.szText : "<kind " + std::to_string(r.iKind) + ">";
	}

	std::string m_strDir;
	int m_iFiles = 0;

private:
	static SQInteger Record(HSQUIRRELVM v)
	{
		Log().push_back(SQBind::GetString(v, 2));
		return 0;
	}

	// The way a script function raises an event of its own (as setting the hour does).
	static SQInteger RaiseEvent(HSQUIRRELVM v)
	{
		CScripting::PushFunction(SQBind::GetString(v, 2));
		CScripting::PushInteger(SQBind::GetInteger(v, 3));
		return SQBind::Return(v, CScripting::CallFunction());
	}

	static SQInteger StackTop(HSQUIRRELVM v)
	{
		return SQBind::Return(v, static_cast<int>(sq_gettop(v)));
	}
};
