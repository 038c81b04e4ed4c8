// The built-in console commands and the lines handed on to scripts and plug-ins,
// run against the in-memory endpoint with the script table and the plug-in loader
// replaced by recording fakes.
#include "AdminFixture.h"

#include "BanList.h"
#include "ConsoleInput.h"
#include "Server.h"
#include "Squirrel.h"

namespace {

class ConsoleCommandsTest : public AdminTest {
protected:
	void SetUp() override
	{
		AdminTest::SetUp();
		Join(0, "Alice");
		Join(1, "Bob");
		fake.sent.clear();
		g_trace.clear();
	}
	void Type(const std::string& line)
	{
		std::string buffer = line;
		ProcessConsoleInput(buffer.data());
	}
};

TEST_F(ConsoleCommandsTest, SayGoesToPlayersAndRemoteConsoles)
{
	const struct {
		std::string line;
		std::string players; // the "AdminChat" text
		std::string consoles;
	} cases[] = {
		{"say hello all\n", "Server: hello all", "hello all"},
		{"say\n", "Server: ", ""},
		{"say  two blanks\n", "Server:  two blanks", " two blanks"},
		{"say " + std::string(300, 'x') + "\n", "Server: " + std::string(247, 'x'), std::string(300, 'x')},
	};
	for (const auto& c : cases) {
		g_trace.clear();
		fake.sent.clear();
		Type(c.line);
		std::vector<SentMessage> chat = To(1, "AdminChat");
		ASSERT_EQ(chat.size(), 1u) << c.line;
		EXPECT_TRUE(chat[0].broadcast);
		std::string expected = std::string(1, static_cast<char>(c.players.size())) + c.players;
		EXPECT_EQ(chat[0].Text(), expected) << c.line;
		EXPECT_EQ(TraceOf("rcon"), (std::vector<std::string>{"rcon AdminChat 255 '" + c.consoles + "'"}));
	}
}

TEST_F(ConsoleCommandsTest, MsgNeedsAConnectedPlayer)
{
	Join(12, "Carol");
	fake.sent.clear();
	Type("msg 12\n");
	Type("msg 1 hi there\n");
	std::vector<SentMessage> to12 = To(12, "MsgChat");
	ASSERT_EQ(to12.size(), 1u);
	EXPECT_EQ(to12[0].bytes, (std::vector<unsigned char>{200, 12, 2, 'P', 'M'}));
	std::vector<SentMessage> to1 = To(1, "MsgChat");
	ASSERT_EQ(to1.size(), 1u);
	EXPECT_FALSE(to1[0].broadcast);
	EXPECT_EQ(to1[0].Text(), std::string("\xc8\x01\x0aPMhi there"));

	fake.sent.clear();
	for (const char* line : {"msg\n", "msg \n", "msg x hi\n", "msg 7 hi\n", "msg 1x hi\n", "msg 256 hi\n",
	                         "msg 4294967296 hi\n", "msg -1 hi\n"})
		Type(line);
	EXPECT_TRUE(fake.sent.empty());
}

TEST_F(ConsoleCommandsTest, KickAndBanNeedTheIdOfAConnectedPlayer)
{
	for (const char* line : {"kick\n", "kick 3x\n", "kick 9\n", "kick  1\n", "kick 1 \n", "ban 50\n", "ban\n",
	                         "ban 256\n", "kick 257\n"})
		Type(line);
	EXPECT_TRUE(fake.sent.empty());
	EXPECT_NE(CPlayerPoolManager::Find(1u), nullptr);

	Type("kick 1\n");
	EXPECT_EQ(CPlayerPoolManager::Find(1u), nullptr);
	EXPECT_EQ(To(0, "Kicked").size(), 1u);
	Type("ban 0\n");
	EXPECT_EQ(CPlayerPoolManager::Find(0u), nullptr);
	EXPECT_EQ(ReadFile(CBanList::kFile), "10.0.0.0\n");
}

TEST_F(ConsoleCommandsTest, BanipAppendsAValidAddressAndSaysSo)
{
	Type("banip 10.0.*\n");
	Type("banip 10.0.*\n");
	EXPECT_EQ(ReadFile(CBanList::kFile), "10.0.*\n10.0.*\n");
	EXPECT_EQ(TraceOf("console"), (std::vector<std::string>{"console ADMIN 2 Server Banned IP: 10.0.*",
	                                                        "console ADMIN 2 Server Banned IP: 10.0.*"}));
	g_trace.clear();
	Type("banip\n");
	EXPECT_TRUE(g_trace.empty());
	Type("banip 1.2.3.4\x1b[2J\n");
	Type("banip 1234567890.12345\n");
	EXPECT_EQ(TraceOf("console"),
	          (std::vector<std::string>{
	              "console ADMIN 2 Not a ban address (digits, dots and '*', at most 15): 1.2.3.4?[2J",
	              "console ADMIN 2 Not a ban address (digits, dots and '*', at most 15): 1234567890.12345"}));
	EXPECT_EQ(ReadFile(CBanList::kFile), "10.0.*\n10.0.*\n");

	// One removal takes both lines; clear_bans then deletes the file.
	EXPECT_TRUE(CBanList::RemoveFromBanList("10.0.*"));
	EXPECT_EQ(ReadFile(CBanList::kFile), "");
	Type("banip 1.2.3.4\n");
	Type("clear_bans\n");
	EXPECT_FALSE(CUtils::FileExists(CBanList::kFile));
	Type("clear_bans\n");
	Type("reload_bans\n");
}

TEST_F(ConsoleCommandsTest, LoadAndUnloadScripts)
{
	WriteFile("good.nut", "");
	WriteFile("broken.nut", "");
	g_loadableScripts = {"good.nut", "missing.nut"};

	Type("load_script missing.nut\n"); // no such file: the table is not asked
	Type("load_script\n");
	EXPECT_TRUE(g_trace.empty());
	Type("load_script broken.nut\n"); // the file opens but no script comes of it
	EXPECT_EQ(g_trace, (std::vector<std::string>{"scripts New 'broken.nut'"}));

	g_trace.clear();
	Type("load_script good.nut\n");
	EXPECT_EQ(g_trace, (std::vector<std::string>{"scripts New 'good.nut'",
	                                             "console SCRIPT LOAD 2 good.nut has been loaded successfully",
	                                             "call 0 onScriptLoad"}));
	ASSERT_NE(g_scripts[0], nullptr);

	g_trace.clear();
	Type("unload_script other.nut\n");
	Type("unload_script\n");
	Type("unload_script good\n");
	EXPECT_TRUE(g_trace.empty());
	Type("unload_script good.nut\n");
	EXPECT_EQ(g_trace, (std::vector<std::string>{"scripts Remove 'good.nut'",
	                                             "console SCRIPT UNLOAD 2 good.nut has been unloaded successfully"}));
	EXPECT_EQ(g_scripts[0], nullptr);
}

TEST_F(ConsoleCommandsTest, UnloadingAScriptRemovesItsKeyBinds)
{
	AddFakeScript(0, "a.nut");
	AddFakeScript(1, "b.nut");
	CKeyBinds::New(3)->SetScript(0);
	CKeyBinds::New(4)->SetScript(1);
	CKeyBinds::New(5)->SetScript(0);
	Type("unload_script a.nut\n");
	EXPECT_EQ(CKeyBinds::Find(3), nullptr);
	EXPECT_EQ(CKeyBinds::Find(5), nullptr);
	ASSERT_NE(CKeyBinds::Find(4), nullptr);

	// A later script in the same slot is never called by the old binds.
	AddFakeScript(0, "c.nut");
	g_trace.clear();
	CKeyBinds::CallKeyBind(CPlayerPoolManager::Find(0u), 3, KEY_PRESSED);
	EXPECT_TRUE(TraceOf("call").empty());
}

TEST_F(ConsoleCommandsTest, ReloadScriptsAndLoadPlugin)
{
	bReloadScripts = false;
	Type("reload_scripts\n");
	EXPECT_TRUE(bReloadScripts);
	bReloadScripts = false;

	Type("load_plugin\n");
	EXPECT_TRUE(g_trace.empty());
	Type("load_plugin announcer\n");
	EXPECT_EQ(g_trace, (std::vector<std::string>{"plugins RequestLoad 'announcer'"}));
}

TEST_F(ConsoleCommandsTest, AnyOtherLineGoesToScriptsThenPlugins)
{
	const struct {
		const char* line;
		const char* command;
		const char* arguments;
	} cases[] = {
		{"status\n", "status", ""},
		{" quit\n", " quit", ""},
		{"Say hi\n", "Say", "hi"},
		{"give 3 100\n", "give", "3 100"},
	};
	for (const auto& c : cases) {
		g_trace.clear();
		Type(c.line);
		std::string args = std::string("'") + c.command + "' '" + c.arguments + "'";
		EXPECT_EQ(g_trace, (std::vector<std::string>{"script onConsoleInput " + args, "plugin ConsoleInput " + args}))
		    << c.line;
	}
	EXPECT_TRUE(fake.sent.empty());
}

} // namespace
