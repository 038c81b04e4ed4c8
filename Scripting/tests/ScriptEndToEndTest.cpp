// The real server binary with the sample script: a bot joins and leaves, and the script's
// lines for both appear on the server's console.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "Bot.h"
#include "ServerProcess.h"

namespace {

// Generous: only a hung server or a lost message runs into it.
constexpr int kWaitMs = 10000;

bool OutputShows(const bot::ServerProcess& server, const std::string& strText)
{
	for (int waited = 0; waited < kWaitMs; waited += 20) {
		if (server.Output().find(strText) != std::string::npos)
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return false;
}

TEST(ScriptEndToEnd, TheSampleScriptPrintsJoinsAndParts)
{
	bot::ServerProcess server;
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	options.extraElements = "<script>" SAMPLE_DIR "/scripts/welcome.nut</script>\n";
	ASSERT_TRUE(server.Start(options)) << server.Error();
	EXPECT_TRUE(OutputShows(server, "SCRIPT: \x1b[0;1mwelcome.nut loaded")) << server.Output();

	std::unique_ptr<bot::Bot> b = bot::Bot::Create();
	ASSERT_NE(b, nullptr);
	ASSERT_EQ(b->Connect("127.0.0.1", server.Port(), nullptr, kWaitMs), "ConnectionAccepted");
	ASSERT_TRUE(b->Join("Scripted", kWaitMs));
	EXPECT_TRUE(OutputShows(server, "join: player Scripted joined the server")) << server.Output();
	b->Disconnect();
	EXPECT_TRUE(OutputShows(server, "part: player Scripted quit")) << server.Output();

	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

} // namespace
