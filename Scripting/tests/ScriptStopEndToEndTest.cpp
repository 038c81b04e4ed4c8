// The real server binary stopped while slow script calls run, each under the limit: an event that
// passes through four slow handlers (raised by a console line or a player's chat), or a reload of
// four scripts whose top-level code is slow. The stop ends in order: status 0, every loaded
// script's onScriptUnload run, a store saved there kept. And a quit typed during start-up, while
// a start-up call never ends with the limit off, is heard and ends the server in order.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Bot.h"
#include "EndToEnd.h"
#include "GameplayMessages.h"
#include "ServerProcess.h"

namespace {

using e2e::kWaitMs;
using e2e::OutputShows;

struct TempFolder {
	std::filesystem::path path;
	TempFolder()
	{
		char szPath[] = "/tmp/stop-scripts-XXXXXX";
		path = mkdtemp(szPath) ? szPath : "";
	}
	~TempFolder()
	{
		std::error_code error;
		std::filesystem::remove_all(path, error);
	}
	std::string Write(const std::string& strName, const std::string& strText) const
	{
		std::ofstream(path / strName) << strText;
		return (path / strName).string();
	}
};

// Works 1.8 s, under the 2 s limit: in onConsoleInput("slow"), in onPlayerChat("slow"), and in
// its top-level code once "arm" set the time rate to 7 (so start-up stays quick).
std::string SlowScript(int i)
{
	const std::string strName = "slow " + std::to_string(i);
	const std::string strWork = "local t = GetTickCount(); while (GetTickCount() - t < 1800) {}";
	return "if (GetTimeRate() == 7) { print(\"" + strName + " loading\"); " + strWork + " }\n" +
	       "function Slow(where) { print(\"" + strName + " begins in \" + where); " + strWork + " }\n" +
	       "function onConsoleInput(command, text) {\n"
	       "  if (command == \"slow\") Slow(\"onConsoleInput\");\n"
	       "  if (command == \"arm\") SetTimeRate(7);\n"
	       "}\n"
	       "function onPlayerChat(player, text) { if (text == \"slow\") Slow(\"onPlayerChat\"); }\n"
	       "function onScriptUnload() { print(\"" + strName + " unloaded\"); }\n";
}

const char kSaverScript[] = "function onScriptLoad() { HLoad(\"kept\", \"kept.txt\"); }\n"
                            "function onScriptUnload() {\n"
                            "  HAdd(\"kept\", \"saved\", \"yes\"); HSave(\"kept\"); print(\"saver unloaded\");\n"
                            "}\n";

TEST(ScriptStopEndToEnd, AStopThroughSlowScriptsEndsInOrderWithTheSavesKept)
{
	enum class Trigger { ConsoleLine, Chat, Reload };
	struct Case {
		const char* szName;
		Trigger trigger;
		bool bQuit; // typed "quit"; SIGTERM otherwise
	} cases[] = {
		{"console line, SIGTERM", Trigger::ConsoleLine, false}, {"console line, quit", Trigger::ConsoleLine, true},
		{"chat, SIGTERM", Trigger::Chat, false},                {"chat, quit", Trigger::Chat, true},
		{"reload, SIGTERM", Trigger::Reload, false},            {"reload, quit", Trigger::Reload, true},
	};
	TempFolder folder;
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	options.consoleInput = true;
	options.files = {{folder.Write("saver.nut", kSaverScript), "saver.nut"}};
	options.extraElements = "<script>saver.nut</script>\n";
	for (int i = 1; i <= 4; ++i) {
		const std::string strName = "slow" + std::to_string(i) + ".nut";
		options.files.emplace_back(folder.Write(strName, SlowScript(i)), strName);
		options.extraElements += "<script>" + strName + "</script>\n";
	}

	for (const Case& c : cases) {
		bot::ServerProcess server;
		ASSERT_TRUE(server.Start(options)) << c.szName << server.Error();
		std::unique_ptr<bot::Bot> player;
		switch (c.trigger) {
		case Trigger::ConsoleLine:
			ASSERT_TRUE(server.Type("slow"));
			ASSERT_TRUE(OutputShows(server, "slow 1 begins in onConsoleInput")) << c.szName << server.Output();
			break;
		case Trigger::Chat:
			player = bot::Bot::Create();
			ASSERT_NE(player, nullptr);
			ASSERT_EQ(player->Connect("127.0.0.1", server.Port(), nullptr, kWaitMs), "ConnectionAccepted");
			ASSERT_TRUE(player->Join("Talker", kWaitMs));
			ASSERT_TRUE(player->Call("Chat", bot::EncodeText("slow")));
			ASSERT_TRUE(OutputShows(server, "slow 1 begins in onPlayerChat")) << c.szName << server.Output();
			break;
		case Trigger::Reload:
			ASSERT_TRUE(server.Type("arm"));
			ASSERT_TRUE(server.Type("reload_scripts"));
			ASSERT_TRUE(OutputShows(server, "slow 1 loading")) << c.szName << server.Output();
			break;
		}
		// What the reload's unload saved is not what this stop saves.
		const std::filesystem::path kept = std::filesystem::path(server.Folder()) / "kept.txt";
		std::filesystem::remove(kept);
		if (c.bQuit) {
			ASSERT_TRUE(server.Type("quit"));
			for (int waited = 0; waited < 2 * kWaitMs && server.Running(); waited += 20)
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		EXPECT_EQ(server.Stop(kWaitMs), 0) << c.szName << server.Output();
		const std::string& out = server.Output();
		EXPECT_EQ(out.find("cannot stop in order"), std::string::npos) << c.szName << out;
		EXPECT_NE(out.find("saver unloaded"), std::string::npos) << c.szName << out;
		EXPECT_NE(out.find("slow 1 unloaded"), std::string::npos) << c.szName << out;
		std::ifstream saved(kept);
		std::string strSaved((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
		EXPECT_EQ(strSaved, "saved\nyes\n") << c.szName << out;
		// From the stop on no later script is called: the event or the reload ends with the call
		// under way. A quit typed behind it waits its turn, so the event goes on to the others.
		if (!c.bQuit || c.trigger == Trigger::Chat) {
			EXPECT_EQ(out.find("slow 2 begins"), std::string::npos) << c.szName << out;
			EXPECT_EQ(out.find("slow 2 loading"), std::string::npos) << c.szName << out;
		}
		EXPECT_FALSE(bot::HasSanitizerReport(out)) << c.szName << out;
	}
}

// With the limit off a start-up call that never ends holds start-up; a quit typed meanwhile is
// heard, the call is stopped and the server ends in order, the script unloaded.
TEST(ScriptStopEndToEnd, AQuitTypedWhileAStartUpCallNeverEndsIsHeard)
{
	struct Case {
		const char* szWhere;
		const char* szScript;
		bool bPortOpens; // start-up gets past the scripts before the call
	} cases[] = {
		{"top-level code",
		 "function onScriptUnload() { print(\"loop.nut unloaded\"); }\n"
		 "print(\"looping in top-level code\"); while (true) {}\n",
		 false},
		{"onScriptLoad",
		 "function onScriptUnload() { print(\"loop.nut unloaded\"); }\n"
		 "function onScriptLoad() { print(\"looping in onScriptLoad\"); while (true) {} }\n",
		 false},
		{"onServerStart",
		 "function onScriptUnload() { print(\"loop.nut unloaded\"); }\n"
		 "function onServerStart() { print(\"looping in onServerStart\"); while (true) {} }\n",
		 true},
	};
	TempFolder folder;
	for (const Case& c : cases) {
		bot::ServerOptions options;
		options.binary = SERVER_BINARY;
		options.consoleInput = true;
		options.extraSettings = "<ScriptTimeLimitMs>0</ScriptTimeLimitMs>\n";
		options.files = {{folder.Write("loop.nut", c.szScript), "loop.nut"}};
		options.extraElements = "<script>loop.nut</script>\n";
		bot::ServerProcess server;
		// A start-up held before the game port opens never listens: the wait for it ends early.
		bool bStarted = server.Start(options, c.bPortOpens ? 20000 : 1000);
		ASSERT_EQ(bStarted, c.bPortOpens) << c.szWhere << server.Error();
		ASSERT_TRUE(OutputShows(server, std::string("looping in ") + c.szWhere)) << c.szWhere << server.Output();
		ASSERT_TRUE(server.Type("quit"));
		for (int waited = 0; waited < kWaitMs && server.Running(); waited += 20)
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		EXPECT_FALSE(server.Running()) << c.szWhere << ": quit was not heard\n" << server.Output();
		EXPECT_EQ(server.Stop(kWaitMs), 0) << c.szWhere << server.Output();
		const std::string& out = server.Output();
		EXPECT_NE(out.find("AN ERROR HAS OCCURRED [the server is stopping: the call was stopped]"), std::string::npos)
			<< c.szWhere << out;
		EXPECT_NE(out.find("loop.nut unloaded"), std::string::npos) << c.szWhere << out;
		EXPECT_FALSE(bot::HasSanitizerReport(out)) << c.szWhere << out;
	}
}

} // namespace
