// End-to-end tests: one real server binary per suite, on a test configuration and
// a loopback port, and bot clients connected and joined to it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Bot.h"
#include "ServerProcess.h"

// Generous: only a hung server or a lost message runs into them.
constexpr uint32_t kWait = 10000;

inline std::unique_ptr<bot::Bot> Connected(uint16_t port, const char* password = nullptr)
{
	std::unique_ptr<bot::Bot> b = bot::Bot::Create();
	EXPECT_NE(b, nullptr);
	EXPECT_EQ(b->Connect("127.0.0.1", port, password, kWait), "ConnectionAccepted");
	return b;
}

inline std::unique_ptr<bot::Bot> Joined(uint16_t port, const std::string& nick)
{
	std::unique_ptr<bot::Bot> b = Connected(port);
	EXPECT_TRUE(b->Join(nick, kWait)) << nick;
	return b;
}

// A suite's server: started by the suite's SetUpTestSuite, stopped (exit status
// 0, no sanitizer report) after its last test.
class ServerSuite : public ::testing::Test {
protected:
	static void StartServer(bot::ServerOptions options)
	{
		s_server = new bot::ServerProcess;
		options.binary = SERVER_BINARY;
		ASSERT_TRUE(s_server->Start(options)) << s_server->Error();
	}
	static void TearDownTestSuite()
	{
		EXPECT_EQ(s_server->Stop(), 0);
		EXPECT_FALSE(bot::HasSanitizerReport(s_server->Output())) << s_server->Output();
		delete s_server;
		s_server = nullptr;
	}
	static uint16_t Port() { return s_server->Port(); }

	static inline bot::ServerProcess* s_server = nullptr;
};
