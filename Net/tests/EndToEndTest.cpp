// The real server binary against bot clients over loopback: join, seeing each
// other, the sync relay, leaving, and the refusals of the endpoint.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Bot.h"
#include "ServerProcess.h"

namespace {

// Generous: only a hung server or a lost message runs into them.
constexpr uint32_t kWait = 10000;

using bot::Bot;
using bot::Message;

std::unique_ptr<Bot> Connected(uint16_t port, const char* password = nullptr)
{
	std::unique_ptr<Bot> b = Bot::Create();
	EXPECT_NE(b, nullptr);
	EXPECT_EQ(b->Connect("127.0.0.1", port, password, kWait), "ConnectionAccepted");
	return b;
}

std::unique_ptr<Bot> Joined(uint16_t port, const std::string& nick)
{
	std::unique_ptr<Bot> b = Connected(port);
	EXPECT_TRUE(b->Join(nick, kWait)) << nick;
	return b;
}

// The next "ServerJoin" naming nick.
bool SawJoin(Bot& b, const std::string& nick)
{
	while (std::optional<Message> m = b.WaitFor("ServerJoin", kWait))
		if (bot::DecodeServerJoin(*m)->nick == nick)
			return true;
	return false;
}

class EndToEndTest : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		s_server = new bot::ServerProcess;
		bot::ServerOptions options;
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
	static bot::ServerProcess* s_server;
};

bot::ServerProcess* EndToEndTest::s_server = nullptr;

TEST_F(EndToEndTest, TwoBotsJoinAndSeeEachOther)
{
	std::unique_ptr<Bot> alice = Joined(Port(), "alice");
	std::unique_ptr<Bot> bob = Joined(Port(), "bob");
	EXPECT_TRUE(SawJoin(*alice, "bob"));
	EXPECT_TRUE(SawJoin(*bob, "alice")) << "the catch-up names the players already there";
	EXPECT_NE(alice->ID(), bob->ID());
	std::optional<Message> weather = bob->WaitFor("SetWeather", kWait);
	ASSERT_TRUE(weather);
	EXPECT_TRUE(bot::DecodeSetWeather(*weather));
	EXPECT_TRUE(bob->WaitFor("GameSettings", kWait));
}

TEST_F(EndToEndTest, SyncReachesTheOtherWithTheSendersID)
{
	std::unique_ptr<Bot> carol = Joined(Port(), "carol");
	std::unique_ptr<Bot> dave = Joined(Port(), "dave");
	dave->Clear();
	// Unreliable: send until one arrives.
	std::optional<bot::PlayerSyncRelay> relay;
	for (int i = 0; i < 50 && !relay; ++i) {
		carol->SendOnFoot(bot::OnFootAt(12.5f, -3.0f, 7.0f));
		if (std::optional<Message> m = dave->WaitFor("PlayerSync", 200))
			relay = bot::DecodePlayerSync(*m);
	}
	ASSERT_TRUE(relay);
	EXPECT_EQ(relay->id, carol->ID());
	EXPECT_EQ(+relay->onFoot.vecPos[0], 12.5f);
	EXPECT_EQ(+relay->onFoot.vecPos[2], 7.0f);
	carol->Clear();
	EXPECT_TRUE(carol->Silent("PlayerSync", 300)) << "a report is not relayed to its sender";
}

TEST_F(EndToEndTest, ALeavingBotIsAnnouncedAndGoesQuiet)
{
	struct Case {
		const char* how;
		bool quitCall;
	} cases[] = {{"disconnect", false}, {"quit", true}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.how);
		std::unique_ptr<Bot> stayer = Joined(Port(), std::string("stay_") + c.how);
		std::unique_ptr<Bot> leaver = Joined(Port(), std::string("leave_") + c.how);
		uint8_t id = leaver->ID();
		if (c.quitCall)
			leaver->Call("Quit", bot::EncodeQuit());
		else
			leaver->Disconnect();
		std::optional<bot::ServerQuit> quit;
		while (std::optional<Message> m = stayer->WaitFor("ServerQuit", kWait))
			if ((quit = bot::DecodeServerQuit(*m)) && quit->id == id)
				break;
		ASSERT_TRUE(quit);
		EXPECT_EQ(quit->id, id);
		EXPECT_EQ(quit->reason, 1);
		if (c.quitCall) {
			// The record is gone: its reports reach nobody.
			stayer->Clear();
			for (int i = 0; i < 5; ++i)
				leaver->SendOnFoot(bot::OnFootAt(1, 1, 1));
			EXPECT_TRUE(stayer->Silent("PlayerSync", 300));
		}
	}
}

TEST_F(EndToEndTest, RefusedNicks)
{
	std::unique_ptr<Bot> erin = Joined(Port(), "erin");
	for (const char* nick : {"Player", "ERIN", ""}) {
		SCOPED_TRACE(nick);
		std::unique_ptr<Bot> b = Connected(Port());
		EXPECT_FALSE(b->Join(nick, kWait));
		std::optional<Message> m = b->WaitFor("ConnectionRejected", kWait);
		ASSERT_TRUE(m);
		EXPECT_EQ(bot::DecodeConnectionRejected(*m)->reason, 2);
	}
	std::unique_ptr<Bot> old = Connected(Port());
	old->Call("ClientJoin", bot::EncodeClientJoin("frank", 1, 2));
	std::optional<Message> m = old->WaitFor("ConnectionRejected", kWait);
	ASSERT_TRUE(m);
	EXPECT_EQ(bot::DecodeConnectionRejected(*m)->reason, 1);
}

TEST(EndToEndRefusal, WrongPasswordAndFullServer)
{
	bot::ServerProcess server;
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	options.password = "secret";
	options.maxPlayers = 1;
	ASSERT_TRUE(server.Start(options)) << server.Error();

	std::unique_ptr<Bot> wrong = Bot::Create();
	EXPECT_EQ(wrong->Connect("127.0.0.1", server.Port(), "Secret", kWait), "InvalidPassword");
	std::unique_ptr<Bot> none = Bot::Create();
	EXPECT_EQ(none->Connect("127.0.0.1", server.Port(), nullptr, kWait), "InvalidPassword");
	std::unique_ptr<Bot> first = Connected(server.Port(), "secret");
	EXPECT_TRUE(first->Join("first", kWait));
	std::unique_ptr<Bot> second = Bot::Create();
	EXPECT_EQ(second->Connect("127.0.0.1", server.Port(), "secret", kWait), "ServerFull");
	first.reset();
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

} // namespace
