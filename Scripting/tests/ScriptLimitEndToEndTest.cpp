// The real server binary with a script whose handlers never return: with ScriptTimeLimitMs set,
// each call (a console line, a timer, a player's command) is stopped with a script error that
// names the script, the function and the line, a try block does not keep it going, and the
// server goes on: players stay and join, queries are answered. With the limit off, quit and
// the stop signals still end the process in order.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "Bot.h"
#include "EndToEnd.h"
#include "GameplayMessages.h"
#include "QueryProbe.h"
#include "ServerProcess.h"

namespace {

using e2e::kWaitMs;
using e2e::OutputShows;

// Line numbers matter: the tests look for them in the error reports.
const char kScript[] =
	"function onConsoleInput(command, text) {\n"
	"  if (command == \"spin\") {\n"
	"    print(\"spinning in onConsoleInput\"); local i = 0;\n"
	"    while (true) try { while (true) i++; } catch (e) { print(\"caught \" + e); }\n" // line 4
	"  }\n"
	"  if (command == \"spin-timer\") NewTimer(\"Spin\", 10, 1);\n"
	"  if (command == \"hang\") { print(\"hanging\"); system(\"sleep 6\"); }\n"
	"}\n"
	"function Spin() {\n"
	"  print(\"spinning in Spin\"); local i = 0;\n"
	"  while (true) i++;\n" // line 11
	"}\n"
	"function onPlayerCommand(player, command, text) {\n"
	"  if (command == \"spin\") { local i = 0; while (true) i++; }\n" // line 14
	"  print(\"command \" + command + \" from \" + player);\n"
	"}\n"
	"function onScriptUnload() { print(\"limit.nut unloaded\"); }\n";

bot::ServerOptions Options(const e2e::ScriptFile& script, const std::string& strLimitMs)
{
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	options.consoleInput = true;
	options.extraSettings = "<ScriptTimeLimitMs>" + strLimitMs + "</ScriptTimeLimitMs>\n";
	options.files = {{script.strPath, "limit.nut"}};
	options.extraElements = "<script>limit.nut</script>\n";
	return options;
}

std::string Stopped(const std::string& strFunction, int iLine)
{
	return "*FUNCTION [" + strFunction + "()] limit.nut line [" + std::to_string(iLine) + "]";
}

TEST(ScriptLimitEndToEnd, ACallPastTheLimitIsStoppedAndTheServerGoesOn)
{
	e2e::ScriptFile script(kScript);
	bot::ServerProcess server;
	ASSERT_TRUE(server.Start(Options(script, "300"))) << server.Error();
	std::unique_ptr<bot::Bot> early = bot::Bot::Create();
	ASSERT_NE(early, nullptr);
	ASSERT_EQ(early->Connect("127.0.0.1", server.Port(), nullptr, kWaitMs), "ConnectionAccepted");
	ASSERT_TRUE(early->Join("Early", kWaitMs));

	const std::string strError = "AN ERROR HAS OCCURRED [the call ran longer than ScriptTimeLimitMs (300 ms) and was "
	                             "stopped]";
	ASSERT_TRUE(server.Type("spin"));
	EXPECT_TRUE(OutputShows(server, Stopped("onConsoleInput", 4))) << server.Output();
	ASSERT_TRUE(server.Type("spin-timer"));
	EXPECT_TRUE(OutputShows(server, Stopped("Spin", 11))) << server.Output();
	ASSERT_TRUE(early->Call("Commanda", bot::EncodeText("spin")));
	EXPECT_TRUE(OutputShows(server, Stopped("onPlayerCommand", 14))) << server.Output();
	EXPECT_NE(server.Output().find(strError), std::string::npos) << server.Output();
	EXPECT_EQ(server.Output().find("caught"), std::string::npos) << "a try block caught it:\n" << server.Output();

	// The player who was there through it all is still served, a newcomer gets in, a server
	// browser gets its answer.
	ASSERT_TRUE(early->Call("Commanda", bot::EncodeText("hello")));
	EXPECT_TRUE(OutputShows(server, "command hello from Early")) << server.Output();
	EXPECT_TRUE(early->IsConnected());
	std::unique_ptr<bot::Bot> late = bot::Bot::Create();
	ASSERT_NE(late, nullptr);
	ASSERT_EQ(late->Connect("127.0.0.1", server.Port(), nullptr, kWaitMs), "ConnectionAccepted");
	EXPECT_TRUE(late->Join("Late", kWaitMs));
	QueryProbe probe;
	probe.Send(server.Port(), QueryDatagram('p'));
	std::optional<QueryReply> reply = probe.Receive(kWaitMs);
	EXPECT_TRUE(reply && reply->bytes == QueryDatagram('p'));

	early->Disconnect();
	late->Disconnect();
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

// A call that never ends, on the main thread (a console line) or the network thread (a timer),
// with the limit off; then the stop, typed or by signal. The stop ends the call and the server
// shuts down in order, scripts unloaded.
TEST(ScriptLimitEndToEnd, WithTheLimitOffQuitAndTheStopSignalsStillEndTheServer)
{
	struct Case {
		const char* szTrigger;
		const char* szFunction;
		int iLine;
		bool bQuit; // typed "quit"; SIGTERM otherwise
	} cases[] = {
		{"spin", "onConsoleInput", 4, true},
		{"spin", "onConsoleInput", 4, false},
		{"spin-timer", "Spin", 11, true},
		{"spin-timer", "Spin", 11, false},
	};
	e2e::ScriptFile script(kScript);
	for (const Case& c : cases) {
		const std::string strCase = std::string(c.szTrigger) + (c.bQuit ? ", quit" : ", SIGTERM");
		bot::ServerProcess server;
		ASSERT_TRUE(server.Start(Options(script, "0"))) << server.Error();
		ASSERT_TRUE(server.Type(c.szTrigger));
		ASSERT_TRUE(OutputShows(server, std::string("spinning in ") + c.szFunction)) << strCase << server.Output();
		if (c.bQuit) {
			ASSERT_TRUE(server.Type("quit"));
			for (int waited = 0; waited < kWaitMs && server.Running(); waited += 20)
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		EXPECT_EQ(server.Stop(kWaitMs), 0) << strCase << server.Output();
		const std::string& out = server.Output();
		EXPECT_NE(out.find("AN ERROR HAS OCCURRED [the server is stopping: the call was stopped]"), std::string::npos)
			<< strCase << out;
		EXPECT_NE(out.find(Stopped(c.szFunction, c.iLine)), std::string::npos) << strCase << out;
		EXPECT_NE(out.find("limit.nut unloaded"), std::string::npos) << strCase << out;
		EXPECT_FALSE(bot::HasSanitizerReport(out)) << strCase << out;
	}
}

// What no interruption ends: a call inside native code that does not return. Past the limit it
// is asked to stop; once the server stops too, it is given a few seconds, then the process
// exits with status 2 and says what it waited for and what is not saved.
TEST(ScriptLimitEndToEnd, AStopThatANativeCallHoldsUpEndsWithStatusTwoAndSaysWhatIsLost)
{
	e2e::ScriptFile script(kScript);
	bot::ServerProcess server;
	ASSERT_TRUE(server.Start(Options(script, "300"))) << server.Error();
	ASSERT_TRUE(server.Type("hang"));
	ASSERT_TRUE(OutputShows(server, "hanging")) << server.Output();
	EXPECT_EQ(server.Stop(kWaitMs), 2) << server.Output();
	const std::string& out = server.Output();
	EXPECT_NE(out.find("ERROR: \x1b[0;1mThe server cannot stop in order: a call into the script limit.nut has not "
	                   "ended"),
	          std::string::npos)
		<< out;
	EXPECT_NE(out.find("Exiting now: the scripts still loaded get no onScriptUnload"), std::string::npos) << out;
	EXPECT_EQ(out.find("limit.nut unloaded"), std::string::npos) << out;
	EXPECT_FALSE(bot::HasSanitizerReport(out)) << out;
}

} // namespace
