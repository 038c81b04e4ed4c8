// Native modules loaded from Modules/ of a temporary working folder: where they load from,
// each refusal, failed loads, pulses, the unload order, and the example module.
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "PlayerPool.h"
#include "ScriptFixture.h"
#include "SquirrelModules.h"

namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// Test fixture that copies the built test modules into Modules/ under the script test's folder
// m_strDir, then makes that folder the working folder. This lets relative names such as
// Modules/probe.so and probe.log resolve there.
class ModuleTest : public ScriptTest {
protected:
	void SetUp() override
	{
		ScriptTest::SetUp();
		// Saved here so TearDown can return to the previous working folder.
		m_strCwd = fs::current_path();
		for (const char* szName : {"probe", "fail", "nopulse", "keep"})
			Install(std::string(TEST_MODULE_DIR) + "/" + szName + ".so", std::string("Modules/") + szName + ".so");
		// A second copy of probe sits in a subfolder, so a name with a path part, sub/probe, can
		// load.
		Install(std::string(TEST_MODULE_DIR) + "/probe.so", "Modules/sub/probe.so");
		Install(EXAMPLE_MODULE, "Modules/example.so");
		fs::current_path(m_strDir);
	}

	void TearDown() override
	{
		// Runs the base teardown before the working folder is restored, so any relative path it
		// touches still resolves inside the temporary folder.
		ScriptTest::TearDown();
		fs::current_path(m_strCwd);
	}

	void Install(const std::string& strFrom, const std::string& strTo)
	{
		fs::path target = fs::path(m_strDir) / strTo;
		fs::create_directories(target.parent_path());
		// With default options, copy_file fails if the target already exists, so each destination
		// is installed once per fixture.
		fs::copy_file(strFrom, target);
	}

	// What the probe modules wrote so far.
	static Lines ProbeLog()
	{
		// A missing log file gives an empty list, which is what the tests expect when no probe
		// module ran.
		std::ifstream in("probe.log");
		Lines lines;
		for (std::string line; std::getline(in, line);)
			lines.push_back(line);
		return lines;
	}

	// Whether the copy in Modules/ is still mapped into the process.
	bool Mapped(const std::string& strName) const
	{
		std::string strPath = m_strDir + "/Modules/" + strName + ".so";
		// RTLD_NOLOAD returns a handle only if the library is already resident, without loading
		// it. It still counts a reference, which the dlclose below gives back.
		void* p = dlopen(strPath.c_str(), RTLD_LAZY | RTLD_NOLOAD);
		if (p)
			dlclose(p);
		return p != nullptr;
	}

	CSquirrel* LoadWithModules(const std::string& strBody)
	{
		CSquirrel* pScript = Load(strBody);
		// LoadModule only succeeds from here, not from top-level code, so each test calls
		// onScriptLoad explicitly after Load.
		Call(pScript, "onScriptLoad");
		return pScript;
	}

	fs::path m_strCwd;
};

// A thread loads as the code that runs it does.
TEST_F(ModuleTest, LoadsInOnScriptLoadAndItsThreadsButNotInTopLevelCode)
{
	// In the expected log, top-level LoadModule and its thread both give false. The calls in
	// onScriptLoad and in its thread give true, so two probe loads appear.
	CSquirrel* pScript = LoadWithModules(
		"top <- LoadModule(\"probe\");\n"
		"topThread <- newthread(@() LoadModule(\"probe\")).call();\n"
		"function onScriptLoad() {\n"
		"  Record(top + \" \" + topThread + \" \" + LoadModule(\"probe\") + \" \" +\n"
		"         newthread(@() LoadModule(\"sub/probe\")).call());\n"
		"}\n");
	EXPECT_EQ(Log(), (Lines{"false false true true"}));
	EXPECT_EQ(ProbeLog(), (Lines{"probe load", "probe callback 0 Player Vehicle Pickup Vector", "probe load",
	                             "probe callback 0 Player Vehicle Pickup Vector"}));
	EXPECT_TRUE(pScript->GetModules()->HasModules());
	EXPECT_EQ(pScript->GetModules()->DoCallback(7, nullptr), 7); // the last non-zero result
}

TEST_F(ModuleTest, EveryRefusedLoadIsFalseAndLeavesNothingOpen)
{
	// For the 250-character name, the path is 8 + 250 + 3 = 261 characters. Only nopulse is
	// refused without printing an error line.
	const struct {
		std::string strName;
		bool bErrorLine;
		std::string strShows; // in the error line
	} kCases[] = {
		{"missing", true, "Module \"missing\" not found: no file " + m_strDir + "/Modules/missing.so"},
		{"nopulse", false, ""},         // lacks a required export
		{std::string(250, 'a'), true, "not loaded: its path Modules/<name>.so would be 261 characters, more than 255"},
		{"../Modules/probe", true, "not loaded"},
		{"sub/../probe", true, "not loaded"},
		{m_strDir + "/Modules/probe", true, "not loaded"},
		{"pro\x01" "be", true, "not loaded"},
	};
	CSquirrel* pScript = LoadWithModules(
		"function Try(name) { return LoadModule(name); }\n"
		"function Empty() { return LoadModule(\"\"); }\n");
	// The empty name is called outside the loop, so the lines it prints are not counted.
	ScriptReturn empty = Call(pScript, "Empty");
	EXPECT_EQ(empty.iKind, SCRIPT_BOOL);
	EXPECT_FALSE(empty.value.bBool);
	for (const auto& c : kCases) {
		// Capturing stdout per call lets the count of newline-ended lines show whether exactly one
		// error line was printed.
		testing::internal::CaptureStdout();
		ASSERT_TRUE(pScript->PushFunction("Try"));
		pScript->PushString(c.strName.c_str());
		ScriptReturn r = pScript->CallFunctionAndRetn();
		std::string strOutput = testing::internal::GetCapturedStdout();
		EXPECT_EQ(r.iKind, SCRIPT_BOOL) << c.strName;
		EXPECT_FALSE(r.value.bBool) << c.strName;
		EXPECT_EQ(std::count(strOutput.begin(), strOutput.end(), '\n'), c.bErrorLine ? 1 : 0) << strOutput;
		if (c.bErrorLine) {
			EXPECT_NE(strOutput.find("ERROR"), std::string::npos) << strOutput;
			EXPECT_NE(strOutput.find(c.strShows), std::string::npos) << strOutput;
		}
	}
	// After every refusal, no module is listed, nopulse is not left mapped, and no probe code ever
	// wrote to the log.
	EXPECT_FALSE(pScript->GetModules()->HasModules());
	EXPECT_FALSE(Mapped("nopulse"));
	EXPECT_EQ(ProbeLog(), Lines{});
}

TEST_F(ModuleTest, AModuleWhoseLoadFailsStaysListedAndPulsed)
{
	// The failing load makes LoadModule return false, yet the module is kept, so the pulse below
	// still reaches it.
	LoadWithModules("function onScriptLoad() { Record(\"\" + LoadModule(\"fail\")); }\n");
	CScripting::DoModulePulse();
	EXPECT_EQ(Log(), (Lines{"false"}));
	EXPECT_EQ(ProbeLog(), (Lines{"fail load", "fail callback 0 Player Vehicle Pickup Vector", "fail pulse"}));
}

TEST_F(ModuleTest, TwoScriptsGetARecordEachAndAPulseEach)
{
	// Each script loads its own probe record, so both the note and the pulse appear twice.
	const char* szBody = "function onScriptLoad() { LoadModule(\"probe\"); ProbeNote(\"ready\"); }\n";
	LoadWithModules(szBody);
	LoadWithModules(szBody);
	CScripting::DoModulePulse();
	EXPECT_EQ(ProbeLog(), (Lines{"probe load", "probe callback 0 Player Vehicle Pickup Vector", "probe note ready",
	                             "probe load", "probe callback 0 Player Vehicle Pickup Vector", "probe note ready",
	                             "probe pulse", "probe pulse"}));
}

TEST_F(ModuleTest, ModulesUnloadAfterTheScriptAndAModuleWithoutUnloadStaysMapped)
{
	CSquirrel* pScript = LoadWithModules(
		"function onScriptLoad() { LoadModule(\"probe\"); LoadModule(\"keep\"); }\n"
		"function onScriptUnload() { ProbeNote(\"onScriptUnload\"); }\n");
	EXPECT_TRUE(Mapped("probe"));
	EXPECT_TRUE(Mapped("keep"));
	// ProbeNote is keep's now: it registered the name last.
	ASSERT_TRUE(CSquirrelManager::Remove(pScript));
	CScripting::DoModulePulse(); // no module is listed any more
	Lines log = ProbeLog();
	ASSERT_GE(log.size(), 2u);
	EXPECT_EQ(Lines(log.end() - 2, log.end()), (Lines{"keep note onScriptUnload", "probe unload"}));
	EXPECT_EQ(std::count(log.begin(), log.end(), "probe pulse"), 0);
	EXPECT_FALSE(Mapped("probe"));
	EXPECT_TRUE(Mapped("keep"));
}

TEST_F(ModuleTest, TheExampleModuleReadsInstancesAndCallsBackIntoTheScript)
{
	// The player gets ID 7. In "42 7 null 2", Twice(21) gives 42, the player's ID is 7, a Vector
	// gives null, and the two pulses give 2.
	CPlayerPool* pPlayer = CPlayerPoolManager::New(7);
	ASSERT_NE(pPlayer, nullptr);
	CSquirrel* pScript = LoadWithModules(
		"function onScriptLoad() { LoadModule(\"example\"); }\n"
		"function Twice(n) { return n * 2; }\n"
		"function Check(player) {\n"
		"  return CallScript(\"Twice\", 21) + \" \" + PlayerID(player) + \" \" + PlayerID(Vector(1, 2, 3)) + \" \" + Pulses();\n"
		"}\n");
	CScripting::DoModulePulse();
	CScripting::DoModulePulse();
	ASSERT_TRUE(pScript->PushFunction("Check"));
	pScript->PushPlayerPointer(pPlayer);
	ScriptReturn r = pScript->CallFunctionAndRetn();
	ASSERT_EQ(r.iKind, SCRIPT_STRING);
	EXPECT_STREQ(r.value.szText, "42 7 null 2");
	// The player made for this test is removed once the script has finished with it.
	CPlayerPoolManager::Remove(pPlayer);
}

} // namespace
