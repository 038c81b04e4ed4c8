// The real server binary with scripts: the sample script's lines for a bot's join and part
// appear on the console; a script driven by a bot's command changes the world the bot sees;
// a script's timer and its store across runs; a script's socket answers a TCP client, on the
// one address the server is bound to; what top-level code, a thread or "onScriptUnload" makes
// goes with its script across reloads; what sockets, stores and XML files report is true; a
// handler that writes a blob into itself and sorts by huge float keys leaves every player on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Bot.h"
#include "EndToEnd.h"
#include "GameplayMessages.h"
#include "LoopbackPeer.h"
#include "ServerProcess.h"

namespace {

using e2e::kWaitMs;
using e2e::OutputShows;

// Sends a line and reads until a line comes back, then closes the socket.
std::string AskLine(int fd, const std::string& strLine)
{
	// The reply stays empty when the line could not be sent whole; either way the descriptor is
	// closed here, so callers must not use fd afterwards.
	std::string strReply;
	if (send(fd, strLine.data(), strLine.size(), 0) == static_cast<ssize_t>(strLine.size()))
		strReply = e2e::ReceiveLine(fd);
	close(fd);
	return strReply;
}

TEST(ScriptEndToEnd, TheSampleScriptPrintsJoinsAndParts)
{
	bot::ServerProcess server;
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	options.extraElements = "<script>" SAMPLE_DIR "/scripts/welcome.nut</script>\n";
	ASSERT_TRUE(server.Start(options)) << server.Error();
	// The console wraps the script name in an ANSI bold escape, so the expected text includes it
	// byte for byte.
	EXPECT_TRUE(OutputShows(server, "SCRIPT: \x1b[0;1mwelcome.nut loaded")) << server.Output();

	std::unique_ptr<bot::Bot> b = bot::Bot::Create();
	ASSERT_NE(b, nullptr);
	ASSERT_EQ(b->Connect("127.0.0.1", server.Port(), nullptr, kWaitMs), "ConnectionAccepted");
	ASSERT_TRUE(b->Join("Scripted", kWaitMs));
	EXPECT_TRUE(OutputShows(server, "join: player Scripted joined the server")) << server.Output();
	b->Disconnect();
	EXPECT_TRUE(OutputShows(server, "part: player Scripted quit")) << server.Output();

	// Stop must report 0; the sanitizer check follows it so that it searches the complete output,
	// including anything written at exit.
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

// A repeating timer prints a bounded number of times, and a store saved by one run of the
// server is loaded by the next.
TEST(ScriptEndToEnd, ATimerRepeatsItsCountAndAStoreOutlivesARun)
{
	// mkdtemp rewrites the X's in place, so strDir is taken from the template only after the call
	// has succeeded.
	char szTemplate[] = "/tmp/script-e2e-XXXXXX";
	ASSERT_NE(mkdtemp(szTemplate), nullptr);
	const std::string strDir = szTemplate;
	const std::string strScript = strDir + "/timers.nut";
	// The last tick starts a timer that prints "timers done" well after a fourth tick would
	// have come, and a turn serves the ticking timer's lower slot first.
	std::ofstream(strScript) << "count <- 0;\n"
	                            "function tick(of) {\n"
	                            "  count++; print(\"tick \" + count + \" of \" + of);\n"
	                            "  if (count == of) NewTimer(done, 300, 1);\n"
	                            "}\n"
	                            "function done() { print(\"timers done\"); }\n"
	                            "function onScriptLoad() {\n"
	                            "  NewTimer(\"tick\", 20, 3, 3);\n"
	                            "  if (HLoad(\"e2e\", \"" + strDir + "/store.txt\")) print(\"store loaded: runs \" + HGet(\"e2e\", \"runs\"));\n"
	                            "  else print(\"store new\");\n"
	                            "  HInc(\"e2e\", \"runs\");\n"
	                            "  print(\"store saved: \" + HSave(\"e2e\"));\n"
	                            "}\n";
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	options.extraElements = "<script>" + strScript + "</script>\n";

	// Both runs use the same options and store path: the first finds no store, increments "runs"
	// to 1 and saves it; the second loads that 1 and saves 2, which the file check below reads.
	for (const char* szFirstLine : {"store new", "store loaded: runs 1"}) {
		bot::ServerProcess server;
		ASSERT_TRUE(server.Start(options)) << server.Error();
		EXPECT_TRUE(OutputShows(server, szFirstLine)) << server.Output();
		EXPECT_TRUE(OutputShows(server, "store saved: true")) << server.Output();
		EXPECT_TRUE(OutputShows(server, "timers done")) << server.Output();
		EXPECT_NE(server.Output().find("tick 3 of 3"), std::string::npos) << server.Output();
		EXPECT_EQ(server.Output().find("tick 4"), std::string::npos) << server.Output();
		EXPECT_EQ(server.Stop(), 0);
		EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
	}
	// The store file keeps each key on one line and its value on the next, so after two runs the
	// first two lines read "runs" and "2".
	std::ifstream in(strDir + "/store.txt");
	std::string strKey, strValue;
	EXPECT_TRUE(std::getline(in, strKey) && std::getline(in, strValue));
	EXPECT_EQ(strKey + "=" + strValue, "runs=2");
	// The directory came from mkdtemp, whose added characters are letters and digits, so no quote
	// breaks the single-quoted shell argument.
	std::string command = "rm -rf '" + strDir + "'";
	EXPECT_EQ(system(command.c_str()), 0);
}

TEST(ScriptEndToEnd, AScriptSocketAnswersALineFromATcpClient)
{
	// The port is chosen before the script is written, since the script text carries it as a
	// literal.
	uint16_t usPort = loopback::FreePort();
	char szScript[] = "/tmp/echo-script-XXXXXX";
	// mkstemp creates and opens the file; the descriptor is closed at once and the text written
	// through a stream instead.
	int fdScript = mkstemp(szScript);
	ASSERT_GE(fdScript, 0);
	close(fdScript);
	std::ofstream(szScript) << "function onScriptLoad() {\n"
	                           "  ::sock <- NewSocket(\"onData\");\n"
	                           "  print(\"listening \" + sock.Start(" << usPort << ", 4));\n"
	                           "}\n"
	                           "function onData(client, text) { sock.SendClient(\"echo: \" + text, client); }\n";
	bot::ServerProcess server;
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	// Each pair names a local file and the path it gets under the server's folder, which the
	// script element then refers to.
	options.files = {{szScript, "scripts/echo.nut"}};
	options.extraElements = "<script>scripts/echo.nut</script>\n";
	// The temporary file is removed before the assertion, so it goes even when Start fails and the
	// ASSERT ends the test early.
	bool bStarted = server.Start(options);
	remove(szScript);
	ASSERT_TRUE(bStarted) << server.Error();
	// onScriptLoad prints this only after Start on the port has returned, so connecting after it
	// cannot race the bind.
	ASSERT_TRUE(OutputShows(server, "listening true")) << server.Output();

	int fd = loopback::Connect(usPort);
	ASSERT_GE(fd, 0);
	EXPECT_EQ(AskLine(fd, "hello\n"), "echo: hello\n");

	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

size_t CountOf(const std::string& strText, const std::string& strPart)
{
	size_t n = 0;
	// The search resumes one character after each match, so overlapping matches count: "aa" occurs
	// twice in "aaa". An empty part matches at every position, giving the text's length plus one.
	for (size_t at = strText.find(strPart); at != std::string::npos; at = strText.find(strPart, at + 1))
		++n;
	return n;
}

// Waits until the output holds the text n times, and gives how often it does.
size_t WaitForCount(const bot::ServerProcess& server, const std::string& strText, size_t n)
{
	// Polls every 5 ms up to kWaitMs; the final count may exceed n, or fall short after a timeout,
	// so callers compare it exactly.
	for (int waited = 0; waited < kWaitMs && CountOf(server.Output(), strText) < n; waited += 5)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	return CountOf(server.Output(), strText);
}

// A script file in /tmp for ServerOptions::files; the caller removes it.
std::string TempScript(const std::string& strText)
{
	char szPath[] = "/tmp/e2e-script-XXXXXX";
	int fd = mkstemp(szPath);
	if (fd < 0)
		return "";
	close(fd);
	std::ofstream(szPath) << strText;
	return szPath;
}

// A socket made in top-level code is its script's: each of 60 reloads gets the port anew, and
// once the script is unloaded another script's socket serves that port.
TEST(ScriptEndToEnd, ATopLevelSocketGoesWithItsScript)
{
	// Kept as text so it can be spliced into both scripts; converted back with stoi only where a
	// client connects.
	const std::string strPort = std::to_string(loopback::FreePort());
	char szTop[] = "/tmp/top-socket-XXXXXX";
	char szOther[] = "/tmp/other-socket-XXXXXX";
	int fdTop = mkstemp(szTop), fdOther = mkstemp(szOther);
	ASSERT_GE(fdTop, 0);
	ASSERT_GE(fdOther, 0);
	close(fdTop);
	close(fdOther);
	// This script has no onScriptLoad: its socket is made by top-level code, which runs again on
	// every load.
	std::ofstream(szTop) << "::sock <- NewSocket(\"onData\");\n"
	                        "print(\"top-level listening \" + sock.Start(" << strPort << ", 4));\n"
	                        "function onData(client, text) { sock.SendClient(\"top: \" + text, client); }\n";
	std::ofstream(szOther) << "function onScriptLoad() {\n"
	                          "  ::sock <- NewSocket(\"onData\");\n"
	                          "  print(\"other listening \" + sock.Start(" << strPort << ", 4));\n"
	                          "}\n"
	                          "function onData(client, text) { sock.SendClient(\"other: \" + text, client); }\n";
	bot::ServerProcess server;
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	// Lets Type send console commands such as reload_scripts to the running server.
	options.consoleInput = true;
	options.files = {{szTop, "scripts/top.nut"}, {szOther, "scripts/other.nut"}};
	options.extraElements = "<script>scripts/top.nut</script>\n";
	bool bStarted = server.Start(options);
	remove(szTop);
	remove(szOther);
	ASSERT_TRUE(bStarted) << server.Error();
	ASSERT_TRUE(OutputShows(server, "top-level listening true")) << server.Output();

	const std::string strListening = "top-level listening true";
	// The first load already printed the line once, so after the k-th reload it must appear
	// exactly k+1 times: i runs from 2 to 61 for 60 reloads, and ASSERT_EQ catches an extra line
	// as well as a missing one.
	for (size_t i = 2; i <= 61; ++i) {
		ASSERT_TRUE(server.Type("reload_scripts"));
		ASSERT_EQ(WaitForCount(server, strListening, i), i) << server.Output();
	}
	// A reload whose new socket found the port still held by the old one would print "false" here.
	EXPECT_EQ(server.Output().find("top-level listening false"), std::string::npos);

	ASSERT_TRUE(server.Type("unload_script scripts/top.nut"));
	ASSERT_TRUE(OutputShows(server, "scripts/top.nut has been unloaded successfully")) << server.Output();
	ASSERT_TRUE(server.Type("load_script scripts/other.nut"));
	// The prefix shows the script loaded and printed its line; the next check then tells whether
	// its bind succeeded.
	ASSERT_TRUE(OutputShows(server, "other listening ")) << server.Output();
	EXPECT_TRUE(OutputShows(server, "other listening true")) << server.Output();
	// Connecting on the same port must now reach other.nut's handler, so the reply's prefix tells
	// which script owns the port.
	int fd = loopback::Connect(static_cast<uint16_t>(std::stoi(strPort)));
	ASSERT_GE(fd, 0);
	EXPECT_EQ(AskLine(fd, "hello\n"), "other: hello\n");

	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

// A thread's socket and timer are its script's: the socket calls the script's function for a
// TCP client, the timer fires. A socket or timer made in "onScriptUnload" goes right after it
// returns, never calling. So 60 reloads leave as many free sockets as there were, each load
// gets its ports again, and another script takes them once these are unloaded.
TEST(ScriptEndToEnd, WhatAThreadOrOnScriptUnloadMakesGoesWithItsScript)
{
	// One port for the thread's socket and one for the socket made in onScriptUnload; other.nut
	// later binds both.
	const std::string strPort = std::to_string(loopback::FreePort());
	const std::string strUnloadPort = std::to_string(loopback::FreePort());
	// Typing "free" makes sockets until NewSocket gives a false value, reports how many it got and
	// deletes them, so the count is the number of free socket slots at that moment.
	const std::string strCounter = TempScript(
		"function onConsoleInput(command, text) {\n"
		"  if (command != \"free\") return;\n"
		"  local made = [];\n"
		"  for (local s = NewSocket(\"x\"); s; s = NewSocket(\"x\")) made.push(s);\n"
		"  print(\"free sockets \" + made.len() + \".\");\n"
		"  foreach (s in made) s.Delete();\n"
		"}\n");
	// The thread also makes and deletes a second socket, and its one-shot timer must still fire
	// after the thread has returned.
	const std::string strThread = TempScript(
		"function onScriptLoad() {\n"
		"  newthread(function () {\n"
		"    ::sock <- NewSocket(\"onData\");\n"
		"    print(\"thread listening \" + sock.Start(" + strPort + ", 4));\n"
		"    NewTimer(\"tick\", 10, 1);\n"
		"    print(\"thread deletes \" + NewSocket(\"onData\").Delete());\n"
		"  }).call();\n"
		"}\n"
		"function tick() { print(\"thread tick\"); }\n"
		"function onData(client, text) { sock.SendClient(\"thread: \" + text, client); }\n");
	// The socket and timer are made while the script is being unloaded; the final check requires
	// that neither ever calls late or onData.
	const std::string strUnload = TempScript(
		"function onScriptUnload() {\n"
		"  ::sock <- NewSocket(\"onData\");\n"
		"  print(\"unload listening \" + sock.Start(" + strUnloadPort + ", 4));\n"
		"  NewTimer(\"late\", 0, 0);\n"
		"}\n"
		"function late() { print(\"late timer ran\"); }\n"
		"function onData(client, text) { print(\"late socket called\"); }\n");
	// Binds both ports at once, so it prints "true true" only if neither the thread's socket nor
	// the unload socket still holds its port.
	const std::string strOther = TempScript(
		"function onScriptLoad() {\n"
		"  ::a <- NewSocket(\"onData\");\n"
		"  ::b <- NewSocket(\"onData\");\n"
		"  print(\"other listening \" + a.Start(" + strPort + ", 4) + \" \" + b.Start(" + strUnloadPort + ", 4));\n"
		"}\n"
		"function onData(client, text) { a.SendClient(\"other: \" + text, client); }\n");
	bot::ServerProcess server;
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	options.consoleInput = true;
	options.files = {{strCounter, "scripts/counter.nut"},
	                 {strThread, "scripts/thread.nut"},
	                 {strUnload, "scripts/unload.nut"},
	                 {strOther, "scripts/other.nut"}};
	options.extraElements = "<script>scripts/counter.nut</script>\n"
	                        "<script>scripts/thread.nut</script>\n"
	                        "<script>scripts/unload.nut</script>\n";
	// All four files are removed right after Start, before the assertion can end the test.
	bool bStarted = server.Start(options);
	for (const std::string& strFile : {strCounter, strThread, strUnload, strOther})
		remove(strFile.c_str());
	ASSERT_TRUE(bStarted) << server.Error();
	ASSERT_TRUE(OutputShows(server, "thread listening true")) << server.Output();
	EXPECT_TRUE(OutputShows(server, "thread deletes true")) << server.Output();
	EXPECT_TRUE(OutputShows(server, "thread tick")) << server.Output();
	int fd = loopback::Connect(static_cast<uint16_t>(std::stoi(strPort)));
	ASSERT_GE(fd, 0);
	EXPECT_EQ(AskLine(fd, "hello\n"), "thread: hello\n");

	// Types "free", waits for the nth report, then reads the number after the last "free sockets
	// ", which is 13 characters long, hence the offset; gives -1 when no report appeared.
	auto freeSockets = [&server](size_t nth) {
		server.Type("free");
		WaitForCount(server, "free sockets ", nth);
		std::string strOut = server.Output();
		size_t at = strOut.rfind("free sockets ");
		return at == std::string::npos ? -1 : atoi(strOut.c_str() + at + 13);
	};
	const int iFree = freeSockets(1);
	EXPECT_EQ(iFree, 49) << server.Output(); // 50, less the thread's listening socket
	// Each reload loads thread.nut again (i+1 listening lines in all) and unloads unload.nut once
	// (i lines from its onScriptUnload).
	for (size_t i = 1; i <= 60; ++i) {
		ASSERT_TRUE(server.Type("reload_scripts"));
		ASSERT_EQ(WaitForCount(server, "thread listening true", i + 1), i + 1) << server.Output();
		ASSERT_EQ(WaitForCount(server, "unload listening true", i), i) << server.Output();
	}
	// The same count after 60 reloads shows that neither the threads' sockets nor those made
	// during unload were kept.
	EXPECT_EQ(freeSockets(2), iFree) << server.Output();

	// Unloading unload.nut runs its onScriptUnload a 61st time, and that socket too must be gone
	// for other.nut to bind both ports.
	ASSERT_TRUE(server.Type("unload_script scripts/thread.nut"));
	ASSERT_TRUE(server.Type("unload_script scripts/unload.nut"));
	ASSERT_EQ(WaitForCount(server, "unload listening true", 61), 61u) << server.Output();
	ASSERT_TRUE(server.Type("load_script scripts/other.nut"));
	ASSERT_TRUE(OutputShows(server, "other listening ")) << server.Output();
	EXPECT_TRUE(OutputShows(server, "other listening true true")) << server.Output();
	fd = loopback::Connect(static_cast<uint16_t>(std::stoi(strPort)));
	ASSERT_GE(fd, 0);
	EXPECT_EQ(AskLine(fd, "hi\n"), "other: hi\n");

	EXPECT_EQ(server.Stop(), 0);
	const std::string strOut = server.Output();
	// None of these may ever appear: every bind succeeded, and the late timer and socket never
	// called their functions.
	for (const char* szNever :
	     {"thread listening false", "unload listening false", "late timer ran", "late socket called"})
		EXPECT_EQ(strOut.find(szNever), std::string::npos) << szNever;
	EXPECT_FALSE(bot::HasSanitizerReport(strOut)) << strOut;
}

// A store loaded in top-level code or in a thread is its script's: a value never saved is gone
// after a reload, and nothing of either store is left at exit (the sanitizer build's leak check).
TEST(ScriptEndToEnd, StoresLoadedInTopLevelCodeOrAThreadGoUnsavedWithTheirScript)
{
	// The top-level print runs before HLoad, and the thread's print before its own HLoad, so each
	// shows what survived the previous load: null both times means the unsaved "k" was dropped
	// with the script.
	const std::string strScript = TempScript(
		"print(\"top-level store had \" + HGet(\"top\", \"k\"));\n"
		"HLoad(\"top\", \"top.txt\");\n"
		"HAdd(\"top\", \"k\", \"unsaved\");\n"
		"function onScriptLoad() {\n"
		"  newthread(function () {\n"
		"    print(\"thread store had \" + HGet(\"thread\", \"k\"));\n"
		"    HLoad(\"thread\", \"thread.txt\");\n"
		"    HAdd(\"thread\", \"k\", \"unsaved\");\n"
		"  }).call();\n"
		"}\n");
	bot::ServerProcess server;
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	options.consoleInput = true;
	options.files = {{strScript, "scripts/stores.nut"}};
	options.extraElements = "<script>scripts/stores.nut</script>\n";
	bool bStarted = server.Start(options);
	remove(strScript.c_str());
	ASSERT_TRUE(bStarted) << server.Error();
	ASSERT_TRUE(OutputShows(server, "thread store had ")) << server.Output();
	ASSERT_TRUE(server.Type("reload_scripts"));
	// The second "thread store had" line marks the reload's thread as done; both counts are then
	// taken over the whole output.
	ASSERT_EQ(WaitForCount(server, "thread store had ", 2), 2u) << server.Output();
	EXPECT_EQ(CountOf(server.Output(), "top-level store had null"), 2u) << server.Output();
	EXPECT_EQ(CountOf(server.Output(), "thread store had null"), 2u) << server.Output();

	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

// What a script is told is what happened: Disconnect is false when it closed no connection, a
// store name that could never save is refused where it is given, a save that no load would take
// (past ScriptFileLimitKiB) writes nothing, and an XML file holding a NUL byte does not load.
TEST(ScriptEndToEnd, ResultsOfSocketsStoresAndXmlFilesAreTrue)
{
	using namespace std::string_literals;
	// strRefused is a port nothing listens on, so the client socket's Connect to it fails.
	const std::string strListen = std::to_string(loopback::FreePort());
	const std::string strRefused = std::to_string(loopback::FreePort());
	// Disconnect gives false on a socket never started, on a listener with no client and twice
	// after Stop, but true then false once onConn has a client. A name ending in ".saving-" and
	// six characters is refused by HLoad, so HAdd on it gives null, while the "near" name is
	// accepted: its HLoad finds no file (false) but HAdd and HSave succeed.
	const std::string strScript = TempScript(
		"function onData(...) {}\n"
		"function onConn(...) { print(\"with a client \" + sock.Disconnect() + \" \" + sock.Disconnect()); }\n"
		"function onScriptLoad() {\n"
		"  local s = NewSocket(\"onData\");\n"
		"  local r = \"never started \" + s.Disconnect();\n"
		"  s.Start(" + strListen + ", 4); r += \", listening \" + s.Disconnect();\n"
		"  s.Start(" + strListen + ", 4); s.Stop(); r += \", stopped \" + s.Disconnect() + \" \" + s.Disconnect();\n"
		"  local c = NewSocket(\"onData\"); c.Connect(\"127.0.0.1\", " + strRefused + ");\n"
		"  print(r + \", never connected \" + c.Disconnect());\n"
		"  ::sock <- NewSocket(\"onData\"); sock.SetNewConnFunc(onConn); sock.Start(" + strListen + ", 4);\n"
		"  print(\"temp name \" + HLoad(\"st\", \"scores.saving-backup\") + \" \" + HAdd(\"st\", \"k\", \"v\"));\n"
		"  print(\"near name \" + HLoad(\"near\", \"scores.saving-back\") + \" \" + HAdd(\"near\", \"k\", \"v\") + \" \" + HSave(\"near\"));\n"
		"  HLoad(\"big\", \"big.txt\");\n"
		"  for (local i = 0; i < 300; ++i) HAdd(\"big\", \"key\" + i, \"value\");\n"
		"  print(\"big store \" + HSave(\"big\"));\n"
		"  local doc = XmlDocument(\"big.xml\"); local root = XmlElement(\"root\"); doc.LinkChild(root);\n"
		"  for (local i = 0; i < 150; ++i) { local e = XmlElement(\"e\"); e.SetAttribute(\"a\", \"value\" + i); root.LinkChild(e); }\n"
		"  print(\"big document \" + doc.SaveFile());\n"
		"  local nul = XmlDocument(); print(\"nul document \" + nul.LoadFile(\"nul.xml\") + \" \" + nul.FirstChild());\n"
		"  local side = XmlDocument(); print(\"side by side \" + side.LoadFile(\"side.xml\") + \" \" + side.FirstChild().NextSibling().Name);\n"
		"}\n");
	// Copied in as big.txt: the later HSave of 300 entries must leave this text untouched.
	const std::string strStore = TempScript("k\nold\n");
	const std::string strDoc = TempScript("<old />\n");
	// The "s" suffix makes a std::string that keeps the embedded NUL, where a plain C string would
	// end there. "<r/>" is four characters, so the NUL sits at column 5 of row 1, as the expected
	// error says.
	const std::string strNul = TempScript("<r/>\0\x01\x02" "binary"s);
	const std::string strSide = TempScript("<a />\n<b />\n");
	bot::ServerProcess server;
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	// A 2 KiB limit: with each key and value on its own line, 300 entries of at least
	// "key0\nvalue\n" (11 bytes) make over 3,300 bytes, past 2,048.
	options.extraSettings = "<ScriptFileLimitKiB>2</ScriptFileLimitKiB>";
	options.files = {{strScript, "scripts/results.nut"}, {strStore, "big.txt"}, {strDoc, "big.xml"},
	                 {strNul, "nul.xml"},               {strSide, "side.xml"}};
	options.extraElements = "<script>scripts/results.nut</script>\n";
	bool bStarted = server.Start(options);
	for (const std::string& strFile : {strScript, strStore, strDoc, strNul, strSide})
		remove(strFile.c_str());
	ASSERT_TRUE(bStarted) << server.Error();
	// The side-by-side line is printed last in onScriptLoad, so once it shows every earlier line
	// is already in the output.
	ASSERT_TRUE(OutputShows(server, "side by side ")) << server.Output();
	int fd = loopback::Connect(static_cast<uint16_t>(std::stoi(strListen)));
	ASSERT_GE(fd, 0);
	// Accepting the client runs onConn, whose first Disconnect closes that connection and whose
	// second has nothing left to close.
	EXPECT_TRUE(OutputShows(server, "with a client true false")) << server.Output();
	close(fd);

	const std::string strOut = server.Output();
	for (const char* szLine : {
		     "never started false, listening false, stopped false false, never connected false",
		     "Error: \x1b[0;1mHLoad refused scores.saving-backup: named like a save's temporary file "
		     "(.saving- and six letters or digits)",
		     "temp name false null", "near name false true true",
		     "Error: \x1b[0;1mHSave refused big.txt: ", "big store false",
		     "Error: \x1b[0;1mXmlDocument::SaveFile refused big.xml: ", "big document false",
		     "Error: \x1b[0;1mXmlDocument::LoadFile refused nul.xml: a NUL byte at row 1, column 5, not XML text",
		     "nul document false null", "side by side true b"})
		EXPECT_NE(strOut.find(szLine), std::string::npos) << szLine << "\n" << strOut;
	// Exactly two size refusals: one from HSave of big.txt and one from SaveFile of big.xml.
	EXPECT_EQ(CountOf(strOut, " bytes, over ScriptFileLimitKiB (2 KiB)"), 2u) << strOut;
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
	// The old files are whole, and nothing else was written beside them.
	auto read = [&](const char* szName) {
		// Reads the whole file in binary, so a stray byte or lost newline would show in the
		// comparison.
		std::ifstream in(server.Folder() + "/" + szName, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), {});
	};
	EXPECT_EQ(read("big.txt"), "k\nold\n");
	EXPECT_EQ(read("big.xml"), "<old />\n");
	// The near name is an ordinary store file: its save holds the key and the value on two lines.
	EXPECT_EQ(read("scores.saving-back"), "k\nv\n");
	// Listing the folder after Stop catches any temporary or partial file a refused save might
	// have left behind.
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(server.Folder()))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{"big.txt", "big.xml", "nul.xml", "output.log", "scores.saving-back",
	                                           "scripts", "server.conf", "side.xml"}));
}

// A server bound to one address, by -bindip or by ListenIP, keeps its scripts' listening
// sockets there, whether they start as the scripts load or once the server runs.
TEST(ScriptEndToEnd, AScriptsListeningSocketsBindTheServersOneAddress)
{
	// Two ways to bind one address: the -bindip option with no extra settings, or a ListenIP
	// setting with no -bindip.
	const struct {
		const char* szHow;
		const char* szBindIP; // "" gives no -bindip
		const char* szSettings;
	} kCases[] = {
		{"-bindip", "127.0.0.2", ""},
		{"ListenIP", "", "<ListenIP>127.0.0.2</ListenIP>\n"},
	};
	for (const auto& c : kCases) {
		// A port another test took between FreePort and the server's bind shows as "listening
		// false": the case then starts again on other ports.
		uint16_t usEarly = 0, usLate = 0;
		// optional lets each attempt build a fresh ServerProcess: emplace destroys the previous
		// attempt's object first.
		std::optional<bot::ServerProcess> oServer;
		for (int iAttempt = 0; iAttempt < 3; ++iAttempt) {
			usEarly = loopback::FreePort();
			// usLate starts equal to usEarly so that the loop draws again until the two differ.
			usLate = usEarly;
			while (usLate == usEarly)
				usLate = loopback::FreePort();
			char szScript[] = "/tmp/bind-script-XXXXXX";
			int fdScript = mkstemp(szScript);
			ASSERT_GE(fdScript, 0);
			close(fdScript);
			// onScriptLoad binds the early port while scripts load; onServerStart binds the late
			// one once the server runs.
			std::ofstream(szScript) << "function Listen(port, fn) { local s = NewSocket(fn); print(port + \" listening \" + s.Start(port, 4)); return s; }\n"
			                           "function onScriptLoad() { ::early <- Listen(" << usEarly << ", \"onEarly\"); }\n"
			                           "function onServerStart() { ::late <- Listen(" << usLate << ", \"onLate\"); }\n"
			                           "function onEarly(client, text) { early.SendClient(\"early: \" + text, client); }\n"
			                           "function onLate(client, text) { late.SendClient(\"late: \" + text, client); }\n";
			bot::ServerOptions options;
			options.binary = SERVER_BINARY;
			options.bindIP = c.szBindIP;
			options.extraSettings = c.szSettings;
			options.files = {{szScript, "scripts/bind.nut"}};
			options.extraElements = "<script>scripts/bind.nut</script>\n";
			oServer.emplace();
			bool bStarted = oServer->Start(options);
			remove(szScript);
			ASSERT_TRUE(bStarted) << c.szHow << ": " << oServer->Error();
			// Leaves the loop when the late line never appeared (the assertions below then report
			// it) or when no bind printed "false"; otherwise it tries new ports, and after three
			// attempts keeps the last server.
			if (!OutputShows(*oServer, std::to_string(usLate) + " listening ") ||
			    oServer->Output().find(" listening false") == std::string::npos)
				break;
		}
		bot::ServerProcess& server = *oServer;

		for (const auto& [usPort, szName] : {std::pair{usEarly, "early"}, std::pair{usLate, "late"}}) {
			std::string strLabel = std::string(c.szHow) + ", " + szName;
			ASSERT_TRUE(OutputShows(server, std::to_string(usPort) + " listening true")) << strLabel << server.Output();
			int fdElsewhere = loopback::ConnectTo("127.0.0.1", usPort);
			EXPECT_EQ(fdElsewhere < 0 ? errno : 0, ECONNREFUSED) << strLabel;
			if (fdElsewhere >= 0)
				close(fdElsewhere);
			int fd = loopback::ConnectTo("127.0.0.2", usPort);
			EXPECT_GE(fd, 0) << strLabel;
			if (fd >= 0) {
				EXPECT_EQ(AskLine(fd, "hello\n"), std::string(szName) + ": hello\n") << strLabel;
			}
		}
		EXPECT_EQ(server.Stop(), 0);
		EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
	}
}

// The first message of that name whose decoded value is the one wanted; the clock keeps sending
// its own hours and minutes meanwhile.
template <class Decode, class T>
bool Receives(bot::Bot& b, const std::string& strName, Decode decode, const T& wanted)
{
	// Polls every 20 ms up to kWaitMs; the inner loop drains every queued message of that name
	// without waiting, skipping those that don't decode or hold another value.
	for (int waited = 0; waited < kWaitMs; waited += 20) {
		while (std::optional<bot::Message> m = b.WaitFor(strName, 0)) {
			auto value = decode(*m);
			if (value && *value == wanted)
				return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return false;
}

TEST(ScriptEndToEnd, ABotsCommandChangesTheWorldAndBindsAKey)
{
	char szDir[] = "/tmp/script-e2e-XXXXXX";
	ASSERT_NE(mkdtemp(szDir), nullptr);
	const std::string strScript = std::string(szDir) + "/world.nut";
	std::ofstream(strScript) << "function onPlayerCommand(player, command, text) {\n"
	                            "  if (command != \"world\") return;\n"
	                            "  SetTimeRate(0);\n"
	                            "  SetHour(7);\n"
	                            "  SetWeather(2);\n"
	                            "  SetGravity(0.02);\n"
	                            "  BindKey(KEY_ONFOOT_JUMP, true, \"Jumped\", \"high\");\n"
	                            "  print(\"world changed for \" + player);\n"
	                            "}\n"
	                            "function Jumped(player, how) { print(player + \" jumped \" + how); }\n";
	bot::ServerProcess server;
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	options.files = {{strScript, "world.nut"}};
	options.extraElements = "<script>world.nut</script>\n";
	ASSERT_TRUE(server.Start(options)) << server.Error();

	std::unique_ptr<bot::Bot> b = bot::Bot::Create();
	ASSERT_NE(b, nullptr);
	ASSERT_EQ(b->Connect("127.0.0.1", server.Port(), nullptr, kWaitMs), "ConnectionAccepted");
	ASSERT_TRUE(b->Join("Driver", kWaitMs));
	// Sends the command text through the client's "Commanda" call; the script acts only when the
	// command word is "world".
	ASSERT_TRUE(b->Call("Commanda", bot::EncodeText("world now")));
	EXPECT_TRUE(OutputShows(server, "world changed for Driver")) << server.Output();
	// The wanted value is typed uint8_t to compare with what the decoder gives.
	EXPECT_TRUE(Receives(*b, "SetHour", bot::DecodeSetHour, uint8_t{7}));
	EXPECT_TRUE(Receives(*b, "SetWeather", bot::DecodeSetWeather, uint8_t{2}));
	// Takes the float at byte offset 2 of a 21-byte settings payload and nothing from payloads of
	// any other size; memcpy reads it without relying on alignment.
	auto gravity = [](const bot::Message& m) -> std::optional<float> {
		std::optional<std::vector<unsigned char>> bytes = bot::DecodeGameSettings(m);
		if (!bytes || bytes->size() != 21)
			return std::nullopt;
		float f = 0.0f;
		memcpy(&f, bytes->data() + 2, sizeof(f));
		return f;
	};
	// Compared with ==, so the gravity must arrive as exactly the float 0.02f.
	EXPECT_TRUE(Receives(*b, "GameSettings", gravity, 0.02f));

	// The key bound in the handler fires from the bot's next sync report.
	_ONFOOT_SYNC_DATA onFoot = bot::OnFootAt(1.0f, 2.0f, 3.0f);
	onFoot.wKeys = 0x800;
	ASSERT_TRUE(b->SendOnFoot(onFoot));
	EXPECT_TRUE(OutputShows(server, "Driver jumped high")) << server.Output();

	b->Disconnect();
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
	// The directory holds the script; remove_all clears it once the server has stopped.
	std::filesystem::remove_all(szDir);
}

// Two calls that once corrupted memory inside a handler: the sanitizer build stays up, and the
// players with it.
TEST(ScriptEndToEnd, AHandlerThatWritesABlobIntoItselfLeavesThePlayersOn)
{
	// The blob holds bytes 0 to 63; seek(1) then writeblob(b) copies it into itself at offset 1,
	// so the length becomes 65 with b[0] still 0 and b[i] equal to i-1. The comparator returns
	// differences scaled by 1e30, floats far past integer range, yet the sort must still give 1 2
	// 3 4 5.
	const std::string strScript = TempScript(
		"function onPlayerCommand(player, command, text) {\n"
		"  if (command != \"self\") return;\n"
		"  local b = blob(64);\n"
		"  for (local i = 0; i < 64; i++) b[i] = i;\n"
		"  b.seek(1);\n"
		"  b.writeblob(b);\n"
		"  local same = b.len() == 65 && b[0] == 0;\n"
		"  for (local i = 1; i <= 64; i++) same = same && b[i] == i - 1;\n"
		"  local a = [2, 4, 3, 1, 5], order = \"\";\n"
		"  a.sort(@(x, y) (x - y) * 1e30);\n"
		"  foreach (x in a) order += x;\n"
		"  print(\"self write \" + same + \" sorted \" + order + \" for \" + player);\n"
		"}\n");
	// TempScript gives an empty path when the file could not be made.
	ASSERT_FALSE(strScript.empty());
	bot::ServerProcess server;
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	options.files = {{strScript, "self.nut"}};
	options.extraElements = "<script>self.nut</script>\n";
	bool bStarted = server.Start(options);
	remove(strScript.c_str());
	ASSERT_TRUE(bStarted) << server.Error();

	// Both bots join before any command runs, so the handler runs while two players are connected.
	std::vector<std::unique_ptr<bot::Bot>> bots;
	for (const char* szName : {"First", "Second"}) {
		bots.push_back(bot::Bot::Create());
		ASSERT_NE(bots.back(), nullptr);
		ASSERT_EQ(bots.back()->Connect("127.0.0.1", server.Port(), nullptr, kWaitMs), "ConnectionAccepted");
		ASSERT_TRUE(bots.back()->Join(szName, kWaitMs));
	}
	ASSERT_TRUE(bots[0]->Call("Commanda", bot::EncodeText("self")));
	EXPECT_TRUE(OutputShows(server, "self write true sorted 12345 for First")) << server.Output();
	// Both still play: each one's command is heard after the first one's handler ran.
	ASSERT_TRUE(bots[1]->Call("Commanda", bot::EncodeText("self")));
	EXPECT_TRUE(OutputShows(server, "self write true sorted 12345 for Second")) << server.Output();
	ASSERT_TRUE(bots[0]->Call("Commanda", bot::EncodeText("self")));
	// First's second command must be heard too, making two such lines in all.
	EXPECT_EQ(WaitForCount(server, "self write true sorted 12345 for First", 2), 2u) << server.Output();

	for (auto& b : bots)
		b->Disconnect();
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

} // namespace
