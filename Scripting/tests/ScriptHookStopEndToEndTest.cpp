// The real server binary with a call stopped past ScriptTimeLimitMs where the stop lands in a
// debug hook, or in another script that the call reached through CallFunc: nothing more of
// the stopped call runs, and the stop is reported once, by the script where it stopped.
#include <gtest/gtest.h>

#include <string>

#include "EndToEnd.h"
#include "ServerProcess.h"

namespace {

using e2e::kWaitMs;
using e2e::OutputShows;

// Line numbers matter: the tests look for them in the error reports.
const char kCaller[] =
	"function step(n) { print(\"STEP \" + n); }\n"
	"function Hook(type, src, line, name) {\n"
	"  if (type == 'c' && name == \"step\") while (true) {}\n" // line 3
	"}\n"
	"function onConsoleInput(command, text) {\n"
	"  if (command == \"hook\") { setdebughook(Hook); step(1); print(\"after step\"); }\n"
	"  if (command == \"callfunc\") { CallFunc(\"callee.nut\", \"Spin\"); print(\"after CallFunc\"); while (true) {} }\n"
	"  if (command == \"ping\") print(\"pong \" + text);\n"
	"}\n";
const char kCallee[] =
	"function Spin() {\n"
	"  print(\"spinning in callee.nut\");\n"
	"  while (true) {}\n" // line 3
	"}\n";

size_t Count(const std::string& str, const std::string& strPart)
{
	size_t n = 0;
	for (size_t at = str.find(strPart); at != std::string::npos; at = str.find(strPart, at + 1))
		++n;
	return n;
}

TEST(ScriptStopEndToEnd, AStopInAHookOrAnotherScriptEndsTheWholeCallAndIsReportedOnce)
{
	e2e::ScriptFile caller(kCaller), callee(kCallee);
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	options.consoleInput = true;
	options.extraSettings = "<ScriptTimeLimitMs>500</ScriptTimeLimitMs>\n";
	options.files = {{caller.strPath, "caller.nut"}, {callee.strPath, "callee.nut"}};
	options.extraElements = "<script>caller.nut</script>\n<script>callee.nut</script>\n";
	bot::ServerProcess server;
	ASSERT_TRUE(server.Start(options)) << server.Error();
	const std::string strError = "AN ERROR HAS OCCURRED [the call ran longer than ScriptTimeLimitMs (500 ms) and was "
	                             "stopped]";

	// Each console line is handled in turn: once "pong" is printed, all the stopped call
	// printed before it is there.
	ASSERT_TRUE(server.Type("callfunc"));
	EXPECT_TRUE(OutputShows(server, "*FUNCTION [Spin()] callee.nut line [3]")) << server.Output();
	ASSERT_TRUE(server.Type("ping 1"));
	ASSERT_TRUE(OutputShows(server, "pong 1")) << server.Output();
	EXPECT_EQ(Count(server.Output(), strError), 1u) << server.Output();

	ASSERT_TRUE(server.Type("hook"));
	EXPECT_TRUE(OutputShows(server, "*FUNCTION [Hook()] caller.nut line [3]")) << server.Output();
	ASSERT_TRUE(server.Type("ping 2"));
	ASSERT_TRUE(OutputShows(server, "pong 2")) << server.Output();
	EXPECT_EQ(Count(server.Output(), strError), 2u) << server.Output();

	const std::string& out = server.Output();
	for (const char* szAfter : {"STEP 1", "after step", "after CallFunc"})
		EXPECT_EQ(out.find(szAfter), std::string::npos) << szAfter << " ran after the stop:\n" << out;
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

} // namespace
