// Chat, actions, private and team messages, commands and the server's own texts,
// through the in-memory endpoint.
#include "GameplayFixture.h"
#include "Utils.h"

namespace {

using Strings = std::vector<std::string>;
using Ids = std::vector<int>;

// Drives the client-message handlers through Call and checks the shared trace, in which plug-in,
// console, send, rcon and script events are recorded in the order they happen.
class ChatTest : public GameplayTest {
protected:
	// Alice (0), Bob (1), Carol (2), Dave (3); Bob ignores Alice.
	void Four()
	{
		Player(0, "Alice");
		Player(1, "Bob")->SetIgnored(0, true);
		Player(2, "Carol");
		Player(3, "Dave");
	}
	// The expected bytes in these tests show the layout: the leading bytes, then a one-byte text
	// length, then the text, so Message({1}, "") is {1, 0}.
	static std::vector<unsigned char> Message(std::initializer_list<uint8_t> leading, const std::string& text)
	{
		return TextPayload(leading, text);
	}
};

TEST_F(ChatTest, ChatAndActionReachThoseWhoDoNotIgnoreTheSender)
{
	Four();
	// Alice speaks: the plug-in hears first, then the console line, one send per recipient, rcon
	// and finally the script event.
	Call(&Chat, 0, Message({}, "hello"));
	EXPECT_EQ(g_trace, (Strings{"plugin PlayerChat 0 hello", "console CHAT 5 Alice: hello", "send Chat", "send Chat",
	                            "rcon Chat 0 hello", "script onPlayerChat p0 hello"}));
	// Alice herself is not sent her own line, and Bob is skipped because he ignores her, leaving
	// Carol and Dave.
	EXPECT_EQ(Reached("Chat"), (Ids{2, 3}));
	EXPECT_EQ(To(2, "Chat")[0].bytes, Message({0}, "hello"));
	// Delivered one recipient at a time rather than as a broadcast, which is what lets the ignore
	// list filter.
	EXPECT_FALSE(To(2, "Chat")[0].broadcast);

	Forget();
	Call(&ME, 0, Message({}, "waves"));
	EXPECT_EQ(g_trace, (Strings{"plugin PlayerAction 0 waves", "console ACTION 5 * Alice waves", "send ME", "send ME",
	                            "rcon Action 0 waves", "script onPlayerAction p0 waves"}));
	EXPECT_EQ(Reached("ME"), (Ids{2, 3}));

	// Bob's own lines reach everybody.
	Forget();
	Call(&Chat, 1, Message({}, ""));
	EXPECT_EQ(Reached("Chat"), (Ids{0, 2, 3}));
	// Sender id 1 followed by a zero length for the empty text.
	EXPECT_EQ(To(0, "Chat")[0].bytes, (std::vector<unsigned char>{1, 0}));
}

TEST_F(ChatTest, AMutedPlayerIsLoggedNoticedAndRaisedButReachesNobody)
{
	Four();
	CPlayerPoolManager::Find(0u)->SetMuted(true);
	// A spawn with team 255 makes 255 a known team, so the team-chat case gets past the team
	// lookup and reaches logging.
	CSpawnPoolManager::New()->SetTeam(255);
	struct {
		void (*handler)(RPCParameters*);
		std::vector<unsigned char> payload;
		const char* script;
	} calls[] = {{&Chat, Message({}, "a"), "script onPlayerChat p0 a"},
	             {&ME, Message({}, "b"), "script onPlayerAction p0 b"},
	             {&MsgChat, Message({2}, "c"), "script onPlayerPM p0 p2 c"},
	             {&TeamChat, Message({255}, "d"), "script onPlayerTeamChat p0 255 d"}};
	for (const auto& c : calls) {
		Forget();
		Call(c.handler, 0, c.payload);
		// Muting stops only the delivery: console, rcon and script each still see the message
		// exactly once.
		EXPECT_TRUE(fake.sent.empty()) << c.script;
		EXPECT_EQ(TraceOf("console").size(), 1u) << c.script;
		EXPECT_EQ(TraceOf("rcon").size(), 1u) << c.script;
		EXPECT_EQ(TraceOf("script"), (Strings{c.script}));
	}
}

TEST_F(ChatTest, APlugInRefusalDropsTheWholeMessage)
{
	Four();
	// Team 255 needs a class, or team chat would stop before asking the plug-in.
	AddClass(255, 0);
	struct {
		void (*handler)(RPCParameters*);
		std::vector<unsigned char> payload;
		const char* verdict;
	} calls[] = {{&Chat, Message({}, "a"), "plugin PlayerChat"},
	             {&ME, Message({}, "b"), "plugin PlayerAction"},
	             {&MsgChat, Message({2}, "c"), "plugin PlayerPM"},
	             {&TeamChat, Message({255}, "d"), "plugin PlayerTeamChat"}};
	for (const auto& c : calls) {
		// g_refused names the plug-in event whose verdict is a refusal.
		g_refused = {c.verdict};
		Forget();
		Call(c.handler, 0, c.payload);
		ASSERT_EQ(g_trace.size(), 1u) << c.verdict;
		// rfind at position 0 is a prefix test: the single trace line is the refusing plug-in call
		// itself.
		EXPECT_EQ(g_trace[0].rfind(c.verdict, 0), 0u);
	}
}

TEST_F(ChatTest, PrivateMessages)
{
	Four();
	Call(&MsgChat, 0, Message({2}, "psst"));
	EXPECT_EQ(g_trace, (Strings{"plugin PlayerPM 0 2 psst", "console PM 5 Alice -> Carol: psst", "send MsgChat",
	                            "rcon PM 0 0 2 psst", "script onPlayerPM p0 p2 psst"}));
	EXPECT_EQ(Reached("MsgChat"), (Ids{2}));
	// The private message carries the sender id, 0, before the recipient id, 2.
	EXPECT_EQ(To(2, "MsgChat")[0].bytes, Message({0, 2}, "psst"));

	// To oneself: delivered. To someone who ignores the sender: logged, not delivered.
	Forget();
	Call(&MsgChat, 0, Message({0}, "me"));
	EXPECT_EQ(Reached("MsgChat"), (Ids{0}));
	Forget();
	// Bob ignores Alice, so nothing is sent, yet the script still hears the attempt.
	Call(&MsgChat, 0, Message({1}, "bob?"));
	EXPECT_TRUE(fake.sent.empty());
	EXPECT_EQ(TraceOf("script"), (Strings{"script onPlayerPM p0 p1 bob?"}));

	// To a free id: the failed line and events, which no plug-in can stop.
	g_refused = {"plugin PlayerFailedPM"};
	Forget();
	Call(&MsgChat, 0, Message({42}, "anyone"));
	// The failed case logs first and asks the plug-in afterwards, and the rcon line carries 1
	// where delivered ones carry 0.
	EXPECT_EQ(g_trace, (Strings{"console FAILED PM 5 Alice -> 42: anyone", "rcon PM 1 0 42 anyone",
	                            "plugin PlayerFailedPM 0 42 anyone", "script onPlayerFailedPM p0 42 anyone"}));
	EXPECT_TRUE(fake.sent.empty());
}

TEST_F(ChatTest, TeamChatReachesTheOtherMembersOfTheTeam)
{
	AddClass(1, 0);
	AddClass(2, 0);
	Player(0, "Alice", 1);
	Player(1, "Bob", 1);
	Player(2, "Carol", 2);
	Player(3, "Dave", 1)->SetIgnored(0, true);
	Player(4, "Erin", 255);
	Player(5, "Finn", 255);
	struct {
		uint8_t sender;
		uint8_t team;
		bool traced;
		Ids reached;
	} cases[] = {
		{0, 1, true, {1}},       // Dave ignores Alice, Carol is in another team
		{0, 2, true, {}},        // not the sender's team: logged only
		{2, 2, true, {}},        // alone in the team
		{4, 255, true, {5}},     // no team is a team of its own
		{0, 7, false, {}},       // no class has team 7: no trace at all
	};
	for (const auto& c : cases) {
		Forget();
		// Each case checks the recipients, then, when traced, the console, script and rcon lines
		// built from the sender's nick and the team number.
		Call(&TeamChat, c.sender, Message({c.team}, "go"));
		EXPECT_EQ(Reached("TeamChat"), c.reached) << int(c.sender) << " " << int(c.team);
		if (!c.traced) {
			EXPECT_TRUE(g_trace.empty());
			continue;
		}
		std::string nick = CPlayerPoolManager::Find(c.sender)->GetNick();
		std::string team = std::to_string(c.team);
		std::string id = std::to_string(c.sender);
		EXPECT_EQ(TraceOf("console"), (Strings{"console TEAMCHAT 5 [" + team + "] " + nick + ": go"}));
		EXPECT_EQ(TraceOf("script"), (Strings{"script onPlayerTeamChat p" + id + " " + team + " go"}));
		EXPECT_EQ(TraceOf("rcon"), (Strings{"rcon TeamChat " + id + " " + team + " go"}));
	}
	Forget();
	Call(&TeamChat, 0, Message({1}, "go"));
	// The team byte 1 precedes the sender id 0 in what recipients receive.
	EXPECT_EQ(To(1, "TeamChat")[0].bytes, Message({1, 0}, "go"));
}

// ---------------------------------------------------------------- commands

struct SplitCase {
	std::string text;
	std::string word;
	std::string arguments;
};

// Each SplitCase gives a typed line and the word and arguments the handler must split it into.
class CommandSplitTest : public ChatTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(CommandSplitTest, WordAndArguments)
{
	const SplitCase& c = GetParam();
	Player(0, "Alice");
	Call(&Commanda, 0, Message({}, c.text));
	// The script gets word and arguments joined by one space, the plug-in gets each in brackets,
	// and rcon gets the line unsplit.
	EXPECT_EQ(TraceOf("script"), (Strings{"script onPlayerCommand p0 " + c.word + " " + c.arguments}));
	EXPECT_EQ(TraceOf("plugin"), (Strings{"plugin PlayerCommand 0 [" + c.word + "] [" + c.arguments + "]"}));
	EXPECT_EQ(TraceOf("rcon"), (Strings{"rcon Command 0 " + c.text}));
}

// Taken together the cases show the rules: leading spaces are skipped; only one space is dropped
// after the word; a tab counts as part of the word; arguments skip leading newlines and end at the
// next one; the word is cut to 31 characters.
INSTANTIATE_TEST_SUITE_P(
	Cases, CommandSplitTest,
	::testing::Values(SplitCase{"kill", "kill", ""}, SplitCase{"   kill", "kill", ""},
	                  SplitCase{"kill   ", "kill", ""}, SplitCase{"give gun 500", "give", "gun 500"},
	                  SplitCase{"give   gun", "give", "  gun"}, SplitCase{"say one\ntwo", "say", "one"},
	                  SplitCase{"say \n\nnext\nmore", "say", "next"}, SplitCase{"say \n", "say", ""},
	                  SplitCase{"\tx y", "\tx", "y"}, SplitCase{"  go  far away", "go", " far away"},
	                  SplitCase{std::string(40, 'w') + " arg", std::string(31, 'w'), "arg"}),
	[](const ::testing::TestParamInfo<SplitCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(ChatTest, CommandRaisesTheScriptEventBeforeThePlugInAndCannotBeStopped)
{
	Player(0, "Alice");
	g_refused = {"plugin PlayerCommand"};
	Call(&Commanda, 0, Message({}, "heal me"));
	// The script event is raised before the refusing plug-in and rcon still follows, so the
	// refusal has no effect.
	EXPECT_EQ(g_trace, (Strings{"console COMMAND 5 Alice: heal me", "script onPlayerCommand p0 heal me",
	                            "plugin PlayerCommand 0 [heal] [me]", "rcon Command 0 heal me"}));

	// Blanks only: the line and nothing else. Empty: nothing at all, not even the lookup.
	Forget();
	Call(&Commanda, 0, Message({}, "   "));
	// Spaces only give just the console line, with no script, plug-in or rcon event.
	EXPECT_EQ(g_trace, (Strings{"console COMMAND 5 Alice:    "}));
	Forget();
	Call(&Commanda, 0, Message({}, ""));
	EXPECT_TRUE(g_trace.empty());
}

TEST_F(ChatTest, ConsoleLinesShowOutsideTextPrintable)
{
	Player(0, "Alice");
	Call(&Chat, 0, Message({}, "a\x1b[31mb\x7f"));
	// Escape and delete become '?' on the console only; the script receives the raw bytes.
	EXPECT_EQ(TraceOf("console"), (Strings{"console CHAT 5 Alice: a?[31mb?"}));
	EXPECT_EQ(TraceOf("script"), (Strings{"script onPlayerChat p0 a\x1b[31mb\x7f"}));

	// A line is cut at 255 characters.
	Forget();
	Call(&Chat, 0, Message({}, std::string(255, 'x')));
	// All 255 characters survive: the line is the fixed prefix plus 255.
	EXPECT_EQ(TraceOf("console")[0].size(), std::string("console CHAT 5 ").size() + 255);

	// A payload that announces more bytes than it carries gives an empty text.
	Forget();
	std::vector<unsigned char> shortPayload{10, 'a', 'b'};
	// The length byte announces 10 but only 2 bytes follow.
	Call(&Chat, 0, shortPayload);
	EXPECT_EQ(TraceOf("console"), (Strings{"console CHAT 5 Alice: "}));
}

// ---------------------------------------------------------------- senders

TEST_F(ChatTest, ServerTexts)
{
	Player(0, "Alice");
	Player(5, "Bob");

	CNetSends::AdminMsg(5, "hello");
	ASSERT_EQ(To(5, "MsgChat").size(), 1u);
	EXPECT_EQ(To(5, "MsgChat")[0].bytes, (std::vector<unsigned char>{200, 5, 7, 'P', 'M', 'h', 'e', 'l', 'l', 'o'}));
	EXPECT_TRUE(To(0, "MsgChat").empty());

	std::string longText(300, 'z');
	Forget();
	CNetSends::AdminChat(longText.c_str());
	CNetSends::ClientMessageToAll(longText.c_str(), CUtils::RGBToDWORD(1, 2, 3));
	CNetSends::AdminMsg(5, longText.c_str());
	ASSERT_EQ(fake.sent.size(), 3u);
	// AdminChat caps the 300 characters at 255, a length byte of 255 plus the text, sent as one
	// broadcast.
	EXPECT_EQ(fake.sent[0].bytes.size(), 256u);
	EXPECT_EQ(fake.sent[0].bytes[0], 255);
	EXPECT_TRUE(fake.sent[0].broadcast);
	// ClientMessageToAll is not cut: an 8-byte header of colour and length 300, then all 300
	// characters.
	EXPECT_EQ(fake.sent[1].bytes.size(), 8u + 300u);
	EXPECT_EQ(std::vector<unsigned char>(fake.sent[1].bytes.begin(), fake.sent[1].bytes.begin() + 8),
	          Fields(CUtils::RGBToDWORD(1, 2, 3), 300u));
	// AdminMsg keeps its two leading bytes, then length 255 and 255 characters.
	EXPECT_EQ(fake.sent[2].bytes.size(), 2u + 1u + 255u);
	EXPECT_EQ(fake.sent[2].bytes[2], 255);

	Forget();
	CNetSends::AdminChatToPlayer(AddressOf(5), "to bob");
	CNetSends::AdminChatAllExcept(AddressOf(5), "not bob");
	CNetSends::ClientMessage(0, "red", 0xFF000000u);
	CNetSends::ClientMessage(9, "nobody", 0);
	CNetSends::AdminMsg(9, "nobody");
	EXPECT_EQ(Reached("AdminChat"), (Ids{0, 5}));
	// The first byte of Text is the length: 6 for "to bob", 7 for "not bob".
	EXPECT_EQ(To(5, "AdminChat")[0].Text(), "\x06to bob");
	EXPECT_EQ(To(0, "AdminChat")[0].Text(), "\x07not bob");
	EXPECT_EQ(Reached("ClientMessage"), (Ids{0}));
	EXPECT_EQ(To(0, "ClientMessage")[0].bytes, Fields(0xFF000000u, 3u, 'r', 'e', 'd'));
	// Nothing is sent for id 9, which has no player, so the five calls leave three messages.
	EXPECT_EQ(fake.sent.size(), 3u);
}

TEST_F(ChatTest, ChatToPlayerHonoursTheRecipientsIgnoreList)
{
	CPlayerPool* a = Player(0, "Alice");
	CPlayerPool* b = Player(1, "Bob");
	// The recipient comes first: Bob receives Alice's line with her id 0 in front.
	CNetSends::ChatToPlayer(b, a, "hi");
	EXPECT_EQ(To(1, "Chat")[0].bytes, Message({0}, "hi"));
	Forget();
	a->SetIgnored(1, true); // the sender ignoring the recipient changes nothing
	CNetSends::ChatToPlayer(b, a, "hi");
	EXPECT_EQ(fake.sent.size(), 1u);
	Forget();
	b->SetIgnored(0, true);
	CNetSends::ChatToPlayer(b, a, "hi");
	CNetSends::ChatToPlayer(a, a, "self");
	// Once Bob ignores Alice, a line to himself from the sender, a null recipient and the ignored
	// line all send nothing.
	CNetSends::ChatToPlayer(nullptr, a, "x");
	EXPECT_TRUE(fake.sent.empty());
}

} // namespace
