// The real server binary against bot clients over loopback: join, seeing each
// other, the sync relay, leaving, the refusals of the endpoint, and what it answers
// a server browser.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EndToEndFixture.h"
#include "QueryProbe.h"

namespace {

using bot::Bot;
using bot::Message;

// The next "ServerJoin" naming nick.
bool SawJoin(Bot& b, const std::string& nick)
{
	// Each ServerJoin naming another nick is consumed and skipped; the loop returns false once
	// nothing arrives within kWait.
	while (std::optional<Message> m = b.WaitFor("ServerJoin", kWait))
		if (bot::DecodeServerJoin(*m)->nick == nick)
			return true;
	return false;
}

class EndToEndTest : public ServerSuite {
protected:
	static void SetUpTestSuite() { StartServer({}); }
};

TEST_F(EndToEndTest, TwoBotsJoinAndSeeEachOther)
{
	std::unique_ptr<Bot> alice = Joined(Port(), "alice");
	std::unique_ptr<Bot> bob = Joined(Port(), "bob");
	EXPECT_TRUE(SawJoin(*alice, "bob"));
	// Bob joined after Alice, so he learns of her only from the catch-up sent on his join.
	EXPECT_TRUE(SawJoin(*bob, "alice")) << "the catch-up names the players already there";
	EXPECT_NE(alice->ID(), bob->ID());
	// A joined bot also gets a decodable weather message and the game settings.
	std::optional<Message> weather = bob->WaitFor("SetWeather", kWait);
	ASSERT_TRUE(weather);
	EXPECT_TRUE(bot::DecodeSetWeather(*weather));
	EXPECT_TRUE(bob->WaitFor("GameSettings", kWait));
}

TEST_F(EndToEndTest, SyncReachesTheOtherWithTheSendersID)
{
	std::unique_ptr<Bot> carol = Joined(Port(), "carol");
	std::unique_ptr<Bot> dave = Joined(Port(), "dave");
	// Dave's queue is emptied, so only relays sent after this point count.
	dave->Clear();
	// Unreliable: send until one arrives.
	std::optional<bot::PlayerSyncRelay> relay;
	// Up to 50 reports, each waited on for 200 ms, give the unreliable relay about ten seconds to
	// get one through.
	for (int i = 0; i < 50 && !relay; ++i) {
		carol->SendOnFoot(bot::OnFootAt(12.5f, -3.0f, 7.0f));
		if (std::optional<Message> m = dave->WaitFor("PlayerSync", 200))
			relay = bot::DecodePlayerSync(*m);
	}
	ASSERT_TRUE(relay);
	// The relay carries Carol's id and her position unchanged.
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
	// Each case joins its own pair of bots, with nicks named after the case, so the two cases
	// never share a nick.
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
		// A ServerQuit for any other id is skipped until the leaver's arrives or the wait runs
		// out.
		while (std::optional<Message> m = stayer->WaitFor("ServerQuit", kWait))
			if ((quit = bot::DecodeServerQuit(*m)) && quit->id == id)
				break;
		ASSERT_TRUE(quit);
		EXPECT_EQ(quit->id, id);
		// A disconnect and a Quit call both give reason 1.
		EXPECT_EQ(quit->reason, 1);
		if (c.quitCall) {
			// The record is gone: its reports reach nobody.
			stayer->Clear();
			// Five on-foot reports from the bot that quit must draw no PlayerSync at the stayer
			// within 300 ms.
			for (int i = 0; i < 5; ++i)
				leaver->SendOnFoot(bot::OnFootAt(1, 1, 1));
			EXPECT_TRUE(stayer->Silent("PlayerSync", 300));
		}
	}
}

TEST_F(EndToEndTest, RefusedNicks)
{
	std::unique_ptr<Bot> erin = Joined(Port(), "erin");
	// "ERIN" differs from the joined "erin" only in case and is still refused, like "Player" and
	// the empty nick, each with reason 2.
	for (const char* nick : {"Player", "ERIN", ""}) {
		SCOPED_TRACE(nick);
		std::unique_ptr<Bot> b = Connected(Port());
		EXPECT_FALSE(b->Join(nick, kWait));
		std::optional<Message> m = b->WaitFor("ConnectionRejected", kWait);
		ASSERT_TRUE(m);
		EXPECT_EQ(bot::DecodeConnectionRejected(*m)->reason, 2);
	}
	std::unique_ptr<Bot> old = Connected(Port());
	// A raw ClientJoin with a free nick and the fields 1 and 2 is refused with reason 1, unlike
	// the nick refusals.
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
	// "Secret" differs from "secret" only in case and is refused; a connect with no password is
	// refused the same way.
	EXPECT_EQ(wrong->Connect("127.0.0.1", server.Port(), "Secret", kWait), "InvalidPassword");
	std::unique_ptr<Bot> none = Bot::Create();
	EXPECT_EQ(none->Connect("127.0.0.1", server.Port(), nullptr, kWait), "InvalidPassword");
	std::unique_ptr<Bot> first = Connected(server.Port(), "secret");
	EXPECT_TRUE(first->Join("first", kWait));
	std::unique_ptr<Bot> second = Bot::Create();
	// With a limit of one player and the first already joined, the next connect with the right
	// password gets ServerFull.
	EXPECT_EQ(second->Connect("127.0.0.1", server.Port(), "secret", kWait), "ServerFull");
	// The joined bot is released before the stop, whose exit status must be 0 with no sanitizer
	// report in the output.
	first.reset();
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

TEST(EndToEndQuery, TheGameAndConsolePortsAnswerServerBrowsers)
{
	bot::ServerProcess server;
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	options.maxPlayers = 12;
	options.rcon = true;
	ASSERT_TRUE(server.Start(options)) << server.Error();
	std::unique_ptr<Bot> alice = Joined(server.Port(), "alice");

	QueryProbe probe;
	std::vector<QueryReply> replies =
	    probe.Exchange(server.Port(), {QueryDatagram('i'), QueryDatagram('c'), QueryDatagram('p', 4)});
	ASSERT_EQ(replies.size(), 3u);
	// The info reply echoes the request's header, then a zero password byte, the player count 1
	// and the limit 12 as two-byte little-endian values, and three texts.
	QueryBytes info = QueryDatagram('i');
	info.push_back(0);     // no password
	AppendLe(info, 1, 2);  // players
	AppendLe(info, 12, 2); // limit
	AppendText(info, "test server");
	AppendText(info, "test");
	AppendText(info, "Tarn-City");
	EXPECT_EQ(replies[0].bytes, info);
	// The player list is a two-byte count, then for alice a length byte of 5, her nick with no
	// terminator and four zero bytes.
	QueryBytes list = QueryDatagram('c');
	AppendLe(list, 1, 2);
	list.push_back(5);
	Append(list, "alice");
	AppendLe(list, 0, 4);
	EXPECT_EQ(replies[1].bytes, list);
	// The 'p' request with 4 comes back byte for byte.
	EXPECT_EQ(replies[2].bytes, QueryDatagram('p', 4));

	// The remote-console port answers the same, from its own port.
	const uint16_t usConsole = server.RconPort();
	ASSERT_NE(usConsole, 0);
	std::vector<QueryReply> console = probe.Exchange(usConsole, {QueryDatagram('i'), QueryDatagram('p', 9)});
	ASSERT_EQ(console.size(), 2u);
	EXPECT_EQ(console[0].bytes, info);
	// The console port gives the same info bytes as the game port and answers from its own port
	// number.
	EXPECT_EQ(console[0].usFromPort, usConsole);
	EXPECT_EQ(console[1].bytes, QueryDatagram('p', 9));

	alice.reset();
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

} // namespace
