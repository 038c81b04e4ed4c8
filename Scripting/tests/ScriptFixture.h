// Shared by the script host tests: script files in a temporary folder, loaded through the
// script table, with a few test natives their handlers call to report back.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <squirrel.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ConfigLoader.h"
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
		if (m_bSettingsChanged)
			CConfigLoader::ResetToStartValues();
		if (!m_strOldFolder.empty()) {
			EXPECT_EQ(chdir(m_strOldFolder.c_str()), 0);
		}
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

	// Source of a script function Show(expr): the type and value of what expr gives, "null",
	// or "error: " and the error.
	static constexpr const char* kShowScript =
		"function Show(expr) {\n"
		"  try { local r = compilestring(\"return \" + expr)(); return r == null ? \"null\" : typeof r + \" \" + r; }\n"
		"  catch (e) { return \"error: \" + e; }\n"
		"}\n";

	static std::string Show(CSquirrel* pScript, const std::string& strExpr)
	{
		return ShowPrinting(pScript, strExpr, nullptr);
	}

	// Show, with the console lines the call printed, colour sequences removed.
	static std::string ShowPrinting(CSquirrel* pScript, const std::string& strExpr, std::vector<std::string>* pLines)
	{
		if (!pScript->PushFunction("Show"))
			return "<no Show>";
		pScript->PushString(strExpr.c_str());
		testing::internal::CaptureStdout(); // caught errors are printed too
		ScriptReturn r = pScript->CallFunctionAndRetn();
		fflush(stdout);
		std::string strOut = testing::internal::GetCapturedStdout();
		if (pLines) {
			pLines->clear();
			std::string strLine;
			for (size_t i = 0; i < strOut.size(); ++i) {
				if (strOut[i] == '\x1b') {
					while (i < strOut.size() && strOut[i] != 'm')
						++i;
				} else if (strOut[i] == '\n') {
					pLines->push_back(strLine);
					strLine.clear();
				} else {
					strLine += strOut[i];
				}
			}
			if (!strLine.empty())
				pLines->push_back(strLine);
		}
		return r.iKind == SCRIPT_STRING ? r.value.szText : "<kind " + std::to_string(r.iKind) + ">";
	}

	// Sets ScriptFileLimitKiB as server.conf does; TearDown puts every setting back.
	void LimitScriptFiles(unsigned uiKiB)
	{
		std::string strConfig = Write("limit.conf", "<Settings><ScriptFileLimitKiB>" + std::to_string(uiKiB) +
		                                                "</ScriptFileLimitKiB></Settings>");
		testing::internal::CaptureStdout(); // the lines about the settings this file leaves out
		ASSERT_TRUE(CConfigLoader::Initialize(strConfig.c_str()));
		CConfigLoader::LoadSettings();
		testing::internal::GetCapturedStdout();
		m_bSettingsChanged = true;
	}

	struct ShowCase {
		std::string strExpr;
		std::string strExpected;
	};
	static void ExpectShows(CSquirrel* pScript, const std::vector<ShowCase>& cases)
	{
		for (const ShowCase& c : cases)
			EXPECT_EQ(Show(pScript, c.strExpr), c.strExpected) << c.strExpr;
		EXPECT_EQ(sq_gettop(pScript->GetVM()), 1);
	}

	std::string Path(const std::string& strName) const { return m_strDir + "/" + strName; }

	// Makes the test folder the current one until TearDown, for names without a folder.
	void EnterFolder()
	{
		char szOld[4096];
		ASSERT_NE(getcwd(szOld, sizeof(szOld)), nullptr);
		m_strOldFolder = szOld;
		ASSERT_EQ(chdir(m_strDir.c_str()), 0);
	}

	static std::string Read(const std::string& strPath)
	{
		std::ifstream in(strPath, std::ios::binary);
		std::stringstream ss;
		ss << in.rdbuf();
		return ss.str();
	}

	// Names in the test folder, to see that no temporary file stays behind.
	std::vector<std::string> Files() const
	{
		std::vector<std::string> names;
		if (DIR* pDir = opendir(m_strDir.c_str())) {
			while (dirent* pEntry = readdir(pDir))
				if (pEntry->d_name[0] != '.')
					names.push_back(pEntry->d_name);
			closedir(pDir);
		}
		std::sort(names.begin(), names.end());
		return names;
	}

	// Runs fn while every file write beyond 16 bytes fails, as on a full disk (a folder
	// made read-only stops no one who runs the tests as root).
	template <class Fn>
	static void OnFullDisk(Fn fn)
	{
		struct rlimit old;
		ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
		struct rlimit full = old;
		full.rlim_cur = 16;
		sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
		ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
		fn();
		setrlimit(RLIMIT_FSIZE, &old);
		signal(SIGXFSZ, oldHandler);
	}

	std::string m_strDir;
	std::string m_strOldFolder;
	int m_iFiles = 0;
	bool m_bSettingsChanged = false;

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
