// Loading, refusing and unloading plug-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "Callbacks.h"
#include "ConsoleInput.h"
#include "PluginFixture.h"
#include "PluginManager.h"
#include "PluginTestHooks.h"
#include "Server.h"
#include "Utils.h"

extern "C" size_t PluginTableSizeInC(void);
extern "C" size_t PluginSlotOffsetInC(int slot);

namespace {

using Lines = std::vector<std::string>;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

class PluginManagerTest : public PluginFixture {};

std::string InitializeLine(const char* szTag)
{
	return EventLine(szTag, "Initialize", static_cast<const void*>(pServer));
}

TEST_F(PluginManagerTest, LoadsByNameFromThePluginsFolder)
{
	EXPECT_TRUE(CPluginManager::RequestLoad("recorder_a"));
	EXPECT_TRUE(CPluginManager::RequestLoad("sub/nested"));
	EXPECT_EQ(Log(), (Lines{InitializeLine("a"), InitializeLine("b")}));
	auto listed = Listed();
	ASSERT_EQ(listed.size(), 2u);
	EXPECT_TRUE(listed[0]->m_pLibrary->IsLoaded());
	EXPECT_NE(listed[0]->m_pfnConsoleInput, nullptr);
	EXPECT_NE(listed[0]->m_pfnVehicleMove, nullptr);
	EXPECT_EQ(listed[1]->m_pNext, nullptr);
}

// A library that is not there says where it was looked for; the others fail quietly.
TEST_F(PluginManagerTest, FailedLoadsLeaveNothingListedAndAMissingFileSaysWhere)
{
	SetVerdict("a", "Initialize", 1);
	const std::string notFound = "not found: no file " + m_strFolder + "/Plugins/";
	struct Case {
		std::string name;
		Lines log;
		std::string line; // empty: nothing printed
	} cases[] = {
		{"noinit", {"noinit Shutdown"}, ""},
		{"recorder_a", {InitializeLine("a"), "a Shutdown"}, ""},
		{"missing", {}, "Plug-in \"missing\" " + notFound + "missing.so"},
		// Plugins/<name>.so holds 11 characters beside the name; 127 fit.
		{std::string(116, 'x'), {}, notFound}, // the console line is cut before the name ends
		{std::string(117, 'x'), {}, "not loaded: its path Plugins/<name>.so would be 128 characters, more than 127"},
		{std::string(200, 'x'), {}, "not loaded: its path Plugins/<name>.so would be 211 characters, more than 127"},
		{"recorder_a.so", {}, "Plug-in \"recorder_a.so\" " + notFound + "recorder_a.so.so"}, // the suffix is always added
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Log().clear();
		CaptureStdout();
		EXPECT_FALSE(CPluginManager::RequestLoad(c.name.c_str()));
		std::string output = GetCapturedStdout();
		if (c.line.empty()) {
			EXPECT_EQ(output, "");
		} else {
			EXPECT_NE(output.find(c.line), std::string::npos) << output;
			EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
		}
		EXPECT_EQ(Log(), c.log);
		EXPECT_EQ(CPluginManager::GetFirst(), nullptr);
	}
	// Neither refused library is reached by an event.
	Log().clear();
	EXPECT_TRUE(CCallbacks::PlayerChat(nullptr, "hello"));
	EXPECT_EQ(Log(), Lines{});
}

TEST_F(PluginManagerTest, NamesThatLeaveTheFolderAreRefusedWithAConsoleLine)
{
	// Each of these would reach a real library if it were opened.
	struct Case {
		std::string name;
		const char* reason;
	} cases[] = {
		{"../outside", "\"..\" segment"},
		{"sub/../recorder_a", "\"..\" segment"},
		{"..", "\"..\" segment"},
		{m_strFolder + "/Plugins/recorder_a", "absolute path"},
		{std::string("recorder_a\x01"), "control character"},
		{std::string("sub/nes\x7Fted"), "control character"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		CaptureStdout();
		EXPECT_FALSE(CPluginManager::RequestLoad(c.name.c_str()));
		std::string output = GetCapturedStdout();
		EXPECT_NE(output.find("not loaded"), std::string::npos) << output;
		EXPECT_NE(output.find(c.reason), std::string::npos) << output;
		EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1);
		EXPECT_EQ(output.find('\x01'), std::string::npos);
	}
	EXPECT_EQ(Log(), Lines{});
	EXPECT_EQ(CPluginManager::GetFirst(), nullptr);
}

TEST_F(PluginManagerTest, NameRuleAcceptsNamesInsideTheFolder)
{
	for (const char* szName : {"recorder_a", "sub/nested", "..x", "x..", ".hidden", "a/.../b", "dir/"})
		EXPECT_EQ(CUtils::FolderNameRefusal(szName), nullptr) << szName;
}

// Whether a thread of the plug-in's own could make a table call now: not while the caller holds
// the world lock. The wait is only a guard; a thread still waiting then finishes once the lock
// is free.
bool TableCallable()
{
	auto done = std::make_shared<std::promise<void>>();
	std::future<void> called = done->get_future();
	std::thread([done] {
		uint8_t count = 0;
		pServer->GetPlayerCount(&count);
		done->set_value();
	}).detach();
	return called.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

// A plug-in's Initialize and Shutdown may wait for a thread of its own that calls the table: no
// path that loads or unloads holds the world lock while they run.
TEST_F(PluginManagerTest, InitializeAndShutdownRunWithoutTheWorldLock)
{
	Lines seen;
	auto check = [&](const char* szEvent) {
		OnEvent(szEvent, [&seen, szEvent] {
			seen.push_back(std::string(szEvent) + (TableCallable() ? " free" : " locked"));
		});
	};
	auto type = [](std::string line) {
		CaptureStdout();
		ProcessConsoleInput(line.data());
		GetCapturedStdout();
	};
	check("Initialize");
	ASSERT_TRUE(CPluginManager::RequestLoad("recorder_a"));
	type("load_plugin recorder_b\n");
	EXPECT_EQ(Listed().size(), 2u);
	EXPECT_EQ(seen, (Lines{"Initialize free", "Initialize free"}));

	seen.clear();
	check("Shutdown");
	SetVerdict("a", "Initialize", 1);
	EXPECT_FALSE(CPluginManager::RequestLoad("recorder_a"));
	type("load_plugin recorder_a\n");
	EXPECT_EQ(Listed().size(), 2u);
	CPluginManager::UnloadAll();
	EXPECT_EQ(seen, Lines(4, "Shutdown free"));
}

TEST_F(PluginManagerTest, ALoadingPluginIsNotListedUntilItsInitializeAccepted)
{
	ASSERT_TRUE(CPluginManager::RequestLoad("recorder_b"));
	size_t listedDuringInitialize = 0;
	bool bChatVerdict = false;
	OnEvent("Initialize", [&] {
		listedDuringInitialize = Listed().size();
		bChatVerdict = CCallbacks::PlayerChat(nullptr, "early");
	});
	Log().clear();
	ASSERT_TRUE(CPluginManager::RequestLoad("recorder_a"));
	EXPECT_EQ(listedDuringInitialize, 1u);
	EXPECT_TRUE(bChatVerdict);
	// Only the plug-in already listed heard the chat raised during the other's Initialize.
	EXPECT_EQ(Log(), (Lines{InitializeLine("a"), EventLine("b", "PlayerChat", nullptr, "early")}));
	EXPECT_EQ(Listed().size(), 2u);
}

TEST_F(PluginManagerTest, KeepsLoadOrderAndShutsDownInIt)
{
	ASSERT_TRUE(CPluginManager::RequestLoad("recorder_a"));
	ASSERT_TRUE(CPluginManager::RequestLoad("minimal"));
	ASSERT_TRUE(CPluginManager::RequestLoad("recorder_b"));
	ASSERT_TRUE(CPluginManager::RequestLoad("recorder_a")); // a second record of the same library
	Log().clear();
	CCallbacks::PlayerJoin(nullptr);
	EXPECT_EQ(Log(), (Lines{"a PlayerJoin null", "b PlayerJoin null", "a PlayerJoin null"}));

	Log().clear();
	CPluginManager::UnloadAll();
	EXPECT_EQ(Log(), (Lines{"a Shutdown", "b Shutdown", "a Shutdown"}));
	EXPECT_EQ(CPluginManager::GetFirst(), nullptr);
	// The list starts again from empty.
	ASSERT_TRUE(CPluginManager::RequestLoad("recorder_b"));
	EXPECT_EQ(Listed().size(), 1u);
}

// The console lines in order: "load_plugin" loads from Plugins/, and a line that is no built-in
// command reaches the loaded plug-ins' ConsoleInput with its command and arguments.
TEST_F(PluginManagerTest, ConsoleLinesLoadPluginsAndReachThem)
{
	struct Case {
		const char* line;
		Lines log;
		size_t listed;
		bool refusedLine;
	} cases[] = {
		{"status\n", {}, 0, false}, // nobody listens yet
		{"load_plugin recorder_b\n", {InitializeLine("b")}, 1, false},
		{"load_plugin ../outside\n", {}, 1, true},
		{"load_plugin missing\n", {}, 1, false},
		{"load_plugin\n", {}, 1, false},
		{"load_plugin \n", {}, 1, false},
		{"status\n", {EventLine("b", "ConsoleInput", "status", "")}, 1, false},
		{"hello big world\n", {EventLine("b", "ConsoleInput", "hello", "big world")}, 1, false},
		{"hello  two\n", {EventLine("b", "ConsoleInput", "hello", " two")}, 1, false},
		{" quit\n", {EventLine("b", "ConsoleInput", " quit", "")}, 1, false},
		{"Load_plugin recorder_a\n", {EventLine("b", "ConsoleInput", "Load_plugin", "recorder_a")}, 1, false},
		{"load_plugin recorder_a\n", {InitializeLine("a")}, 2, false},
		{"bye\n", {EventLine("b", "ConsoleInput", "bye", ""), EventLine("a", "ConsoleInput", "bye", "")}, 2, false},
	};
	const bool bWasRunning = bRunning;
	bRunning = true;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.line);
		Log().clear();
		std::string line = c.line;
		CaptureStdout();
		ProcessConsoleInput(line.data());
		const std::string output = GetCapturedStdout();
		EXPECT_EQ(Log(), c.log);
		EXPECT_EQ(Listed().size(), c.listed);
		EXPECT_EQ(output.find("not loaded") != std::string::npos, c.refusedLine) << output;
	}
	EXPECT_TRUE(bRunning); // " quit" is no command
	bRunning = bWasRunning;
}

TEST_F(PluginManagerTest, TableIsBuiltOnceAndFilled)
{
	ServerFuncTable* pFirst = pServer;
	CPluginManager::InitPlugins();
	EXPECT_EQ(pServer, pFirst);
	void* const* slots = reinterpret_cast<void* const*>(pServer);
	for (int slot = 0; slot < PLUGIN_SERVER_FUNC_COUNT; ++slot)
		EXPECT_NE(slots[slot], nullptr) << slot;
	// C reads the same layout.
	EXPECT_EQ(PluginTableSizeInC(), sizeof(ServerFuncTable));
	EXPECT_EQ(PluginSlotOffsetInC(62), offsetof(ServerFuncTable, FindPlayer));
	EXPECT_EQ(PluginSlotOffsetInC(156), offsetof(ServerFuncTable, GetPickupOwner));
}

} // namespace
