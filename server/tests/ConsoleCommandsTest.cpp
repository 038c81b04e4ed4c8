// The built-in console commands and the lines handed on to scripts and plug-ins, run
// against the in-memory endpoint and real scripts written to the test's folder, with
// the plug-in loader a recording fake.
#include "AdminFixture.h"

#include <sys/stat.h>

#include <filesystem>

#include "BanList.h"
#include "ConsoleInput.h"
#include "Server.h"
#include "Squirrel.h"

namespace {

// Fixture for console lines: every test starts with Alice connected in slot 0 and Bob in slot 1,
// so "connected" and "not connected" ids can be checked against known slots.
class ConsoleCommandsTest : public AdminTest {
protected:
	// The two joins send messages and leave trace lines of their own, so both records are emptied
	// after them and each test sees only what its typed lines caused.
	void SetUp() override
	{
		AdminTest::SetUp();
		Join(0, "Alice");
		Join(1, "Bob");
		fake.sent.clear();
		g_trace.clear();
	}
	// ProcessConsoleInput takes a mutable char pointer, so the line is copied into a writable
	// buffer rather than handed over as a literal.
	void Type(const std::string& line)
	{
		std::string buffer = line;
		ProcessConsoleInput(buffer.data());
	}
};

// Players get the text after "say " with a "Server: " prefix in a length-prefixed chat message,
// and remote consoles get the bare text; only the single space after "say" is dropped, so "say
// two blanks" keeps one leading blank.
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
	// Each case is checked on its own, so both records are cleared before the line is typed.
	for (const auto& c : cases) {
		g_trace.clear();
		fake.sent.clear();
		Type(c.line);
		std::vector<SentMessage> chat = To(1, "AdminChat");
		ASSERT_EQ(chat.size(), 1u) << c.line;
		EXPECT_TRUE(chat[0].broadcast);
		// The first byte is the text length, e.g. 17 for "Server: hello all"; for the
		// 300-character case, "Server: " (8) plus 247 characters makes 255, which still fits in
		// the one length byte.
		std::string expected = std::string(1, static_cast<char>(c.players.size())) + c.players;
		EXPECT_EQ(chat[0].Text(), expected) << c.line;
		EXPECT_EQ(TraceOf("rcon"), (std::vector<std::string>{"rcon AdminChat 255 '" + c.consoles + "'"}));
	}
}

// A message goes only to a connected player id; an id with no text still sends.
TEST_F(ConsoleCommandsTest, MsgNeedsAConnectedPlayer)
{
	Join(12, "Carol");
	fake.sent.clear();
	Type("msg 12\n");
	Type("msg 1 hi there\n");
	std::vector<SentMessage> to12 = To(12, "MsgChat");
	ASSERT_EQ(to12.size(), 1u);
	// With no text after the id, the body is just "PM", so the length byte is 2 and the second
	// byte is the target id 12.
	EXPECT_EQ(to12[0].bytes, (std::vector<unsigned char>{200, 12, 2, 'P', 'M'}));
	std::vector<SentMessage> to1 = To(1, "MsgChat");
	ASSERT_EQ(to1.size(), 1u);
	EXPECT_FALSE(to1[0].broadcast);
	// With text, the length byte is 10: two for "PM" plus eight for "hi there".
	EXPECT_EQ(to1[0].Text(), std::string("\xc8\x01\x0aPMhi there"));

	fake.sent.clear();
	// Rejected forms include trailing letters, an unconnected id, and ids past the byte and 32-bit
	// ranges; 256 and 4294967296 would land on Alice's slot 0 if they wrapped, so an empty record
	// shows they are refused rather than wrapped.
	for (const char* line : {"msg\n", "msg \n", "msg x hi\n", "msg 7 hi\n", "msg 1x hi\n", "msg 256 hi\n",
	                         "msg 4294967296 hi\n", "msg -1 hi\n"})
		Type(line);
	EXPECT_TRUE(fake.sent.empty());
}

// Kick and ban accept only one exact id: doubled or trailing spaces, letters, unconnected ids and
// 256 or 257 (which would wrap to the connected slots 0 and 1) are all refused.
TEST_F(ConsoleCommandsTest, KickAndBanNeedTheIdOfAConnectedPlayer)
{
	for (const char* line : {"kick\n", "kick 3x\n", "kick 9\n", "kick  1\n", "kick 1 \n", "ban 50\n", "ban\n",
	                         "ban 256\n", "kick 257\n"})
		Type(line);
	EXPECT_TRUE(fake.sent.empty());
	// Bob still being present shows that "kick  1" and "kick 1 " did not kick slot 1.
	EXPECT_NE(CPlayerPoolManager::Find(1u), nullptr);

	Type("kick 1\n");
	EXPECT_EQ(CPlayerPoolManager::Find(1u), nullptr);
	EXPECT_EQ(To(0, "Kicked").size(), 1u);
	Type("ban 0\n");
	EXPECT_EQ(CPlayerPoolManager::Find(0u), nullptr);
	// Banning a player appends that player's address to the ban file as one line.
	EXPECT_EQ(ReadFile(CBanList::kFile), "10.0.0.0\n");
}

TEST_F(ConsoleCommandsTest, BanipAppendsAValidAddressAndSaysSo)
{
	Type("banip 10.0.*\n");
	Type("banip 10.0.*\n");
	// The repeat is said again but written once.
	EXPECT_EQ(ReadFile(CBanList::kFile), "10.0.*\n");
	EXPECT_EQ(TraceOf("console"), (std::vector<std::string>{"console ADMIN 2 Server Banned IP: 10.0.*",
	                                                        "console ADMIN 2 Server Banned IP: 10.0.*"}));
	g_trace.clear();
	Type("banip\n");
	EXPECT_TRUE(g_trace.empty());
	// The rejection echoes the input with the escape byte shown as '?'.
	Type("banip 1.2.3.4\x1b[2J\n");
	// Sixteen characters is one over the 15 allowed.
	Type("banip 1234567890.12345\n");
	EXPECT_EQ(TraceOf("console"),
	          (std::vector<std::string>{
	              "console ADMIN 2 Not a ban address (digits, dots and '*', at most 15): 1.2.3.4?[2J",
	              "console ADMIN 2 Not a ban address (digits, dots and '*', at most 15): 1234567890.12345"}));
	EXPECT_EQ(ReadFile(CBanList::kFile), "10.0.*\n");

	// clear_bans deletes the file.
	EXPECT_TRUE(CBanList::RemoveFromBanList("10.0.*"));
	// Removing the only entry leaves an empty file rather than no file.
	EXPECT_EQ(ReadFile(CBanList::kFile), "");
	Type("banip 1.2.3.4\n");
	Type("clear_bans\n");
	EXPECT_FALSE(CUtils::FileExists(CBanList::kFile));
	// A second clear_bans with no file, and reload_bans after it, are only run, with no result
	// checked.
	Type("clear_bans\n");
	Type("reload_bans\n");
}

// A script that prints its name on load and unload.
std::string Announcer(const std::string& name)
{
	return "function onScriptLoad() { print(\"" + name + " loaded\"); }\n"
	       "function onScriptUnload() { print(\"" + name + " unloaded\"); }\n";
}

// Each case types one line and checks the SCRIPT console lines, the script count after it, any
// error on standard output and any not-found line.
TEST_F(ConsoleCommandsTest, LoadAndUnloadScripts)
{
	WriteFile("good.nut", Announcer("good"));
	WriteFile("broken.nut", "function onScriptLoad() { print(\"never\"); }\nlocal = ;\n");
	WriteFile("throws.nut", "function onScriptLoad() { print(\"throws loaded\"); }\nthrow \"top\";\n");
	// A directory named like a script is reported as not found, just like a missing file.
	ASSERT_EQ(mkdir("folder.nut", 0700), 0);
	const struct {
		const char* line;
		std::vector<std::string> console; // SCRIPT lines, in order
		uint8_t scripts;                  // loaded afterwards
		const char* error;                // on standard output, from the error handler
		const char* missing = nullptr;    // the file named in the one not-found line
	} cases[] = {
		{"load_script missing.nut\n", {}, 0, nullptr, "missing.nut"},
		{"load_script folder.nut\n", {}, 0, nullptr, "folder.nut"},
		{"load_script\n", {}, 0, nullptr},
		{"load_script good.nut\n",
		 {"console SCRIPT LOAD 2 good.nut has been loaded successfully", "console SCRIPT 6 good loaded"}, 1, nullptr},
		{"unload_script other.nut\n", {}, 1, nullptr},
		{"unload_script\n", {}, 1, nullptr},
		{"unload_script good\n", {}, 1, nullptr},
		{"unload_script good.nut\n",
		 {"console SCRIPT 6 good unloaded", "console SCRIPT UNLOAD 2 good.nut has been unloaded successfully"}, 0,
		 nullptr},
		{"unload_script good.nut\n", {}, 0, nullptr},
		// A file that does not compile, or fails in its top-level code, still makes a script.
		{"load_script broken.nut\n", {"console SCRIPT LOAD 2 broken.nut has been loaded successfully"}, 1,
		 " : error "},
		{"load_script throws.nut\n",
		 {"console SCRIPT LOAD 2 throws.nut has been loaded successfully", "console SCRIPT 6 throws loaded"}, 2,
		 "AN ERROR HAS OCCURRED [top]"},
		{"unload_script broken.nut\n", {"console SCRIPT UNLOAD 2 broken.nut has been unloaded successfully"}, 1,
		 nullptr},
		// The same file twice makes two scripts; one unload takes the one in the lower slot.
		{"load_script good.nut\n",
		 {"console SCRIPT LOAD 2 good.nut has been loaded successfully", "console SCRIPT 6 good loaded"}, 2, nullptr},
		{"load_script good.nut\n",
		 {"console SCRIPT LOAD 2 good.nut has been loaded successfully", "console SCRIPT 6 good loaded"}, 3, nullptr},
		{"unload_script good.nut\n",
		 {"console SCRIPT 6 good unloaded", "console SCRIPT UNLOAD 2 good.nut has been unloaded successfully"}, 2,
		 nullptr},
	};
	// Standard output is captured because compile and run errors come through the error handler
	// there, while console lines go to the trace.
	for (const auto& c : cases) {
		g_trace.clear();
		testing::internal::CaptureStdout();
		Type(c.line);
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(TraceOf("console SCRIPT"), c.console) << c.line;
		EXPECT_EQ(CSquirrelManager::Count(), c.scripts) << c.line;
		std::vector<std::string> notFound;
		// The not-found line names the absolute path, built from the current directory.
		if (c.missing)
			notFound.push_back(std::string("console ERROR 2 Script \"") + c.missing + "\" not found: no file " +
			                   std::filesystem::current_path().string() + "/" + c.missing);
		EXPECT_EQ(TraceOf("console ERROR"), notFound) << c.line;
		if (c.error) {
			EXPECT_NE(out.find(c.error), std::string::npos) << c.line << out;
		}
	}
	// The first good.nut took slot 0, freed by broken.nut, and was the one unloaded.
	CSquirrel* pGood = CSquirrelManager::Find("good.nut");
	ASSERT_NE(pGood, nullptr);
	// The slots run: good in 0, then unloaded; broken in 0, throws in 1; broken unloaded frees 0;
	// the next good takes 0 and the last good takes 2; the unload removes slot 0, so the survivor
	// is in slot 2.
	EXPECT_EQ(pGood->GetID(), 2);
	EXPECT_EQ(CSquirrelManager::Find(uint8_t{0}), nullptr);
	EXPECT_EQ(CSquirrelManager::Find(uint8_t{1})->GetScriptName(), std::string("throws.nut"));
}

TEST_F(ConsoleCommandsTest, LoadScriptWithEveryScriptSlotTakenLoadsNothing)
{
	WriteFile("good.nut", Announcer("good"));
	// Filler scripts with empty source take every slot, so the later load has nowhere to go.
	for (uint8_t i = 0; i < MAX_SCRIPTS; ++i)
		ASSERT_NE(LoadScript("filler" + std::to_string(i) + ".nut", ""), nullptr);
	Type("load_script good.nut\n");
	// A load with no free slot prints nothing, not even an error.
	EXPECT_TRUE(TraceOf("console").empty());
	EXPECT_EQ(CSquirrelManager::Count(), MAX_SCRIPTS);
	EXPECT_EQ(CSquirrelManager::Find("good.nut"), nullptr);
}

// A key of a script that unloads is gone, and never calls the script that takes its slot.
TEST_F(ConsoleCommandsTest, UnloadingAScriptRemovesItsKeyBinds)
{
	const std::string pressed = "function Pressed(player) { print(me + \" pressed by \" + player); }\n";
	LoadScript("a.nut", "me <- \"a\";\n" + pressed);
	LoadScript("b.nut", "me <- \"b\";\n" + pressed);
	// Keys 3 and 5 belong to slot 0 (a.nut), key 4 to slot 1 (b.nut).
	for (uint8_t key : {3, 4, 5}) {
		CKeyBind* bind = CKeyBinds::New(key);
		bind->SetFunc("Pressed");
		bind->SetScript(key == 4 ? 1 : 0);
	}
	Type("unload_script a.nut\n");
	EXPECT_EQ(CKeyBinds::Find(3), nullptr);
	EXPECT_EQ(CKeyBinds::Find(5), nullptr);
	ASSERT_NE(CKeyBinds::Find(4), nullptr);

	WriteFile("c.nut", "me <- \"c\";\n" + pressed);
	Type("load_script c.nut\n");
	// c.nut takes slot 0, the slot a.nut freed; pressing all three keys then reaches only b's
	// bind, so binds of a.nut did not pass to c.nut.
	ASSERT_EQ(CSquirrelManager::Find("c.nut")->GetID(), 0);
	g_trace.clear();
	CPlayerPool* pBob = CPlayerPoolManager::Find(1u);
	for (uint8_t key : {3, 4, 5})
		CKeyBinds::CallKeyBind(pBob, key, KEY_PRESSED);
	EXPECT_EQ(Printed(), (std::vector<std::string>{"b pressed by Bob"}));
}

TEST_F(ConsoleCommandsTest, ReloadRecreatesTheConfiguredScripts)
{
	WriteFile("a.nut", Announcer("a"));
	WriteFile("b.nut", Announcer("b"));
	WriteFile("extra.nut", Announcer("extra"));
	WriteFile("server.conf", "<Settings><ServerName>S</ServerName></Settings>\n"
	                         "<script>a.nut</script>\n<script>missing.nut</script>\n<script>b.nut</script>\n");
	ASSERT_TRUE(CConfigLoader::Initialize("server.conf"));
	CConfigLoader::LoadSquirrelScripts();
	CSquirrelManager::LoadScripts(CConfigLoader::GetScripts());
	Type("load_script extra.nut\n");
	CSquirrelManager::Remove("a.nut");
	// Slots before reload: 1 missing.nut, 2 b.nut, 3 extra.nut, with slot 0 freed by removing
	// a.nut.
	ASSERT_EQ(CSquirrelManager::Count(), 3); // missing.nut, b.nut, extra.nut
	// Key 7 belongs to slot 2, which b.nut holds both before and after the reload.
	CKeyBinds::New(7)->SetScript(2);

	g_trace.clear();
	bReloadScripts = false;
	// The command only raises the flag; ReloadScripts does the work and clears it.
	Type("reload_scripts\n");
	EXPECT_TRUE(bReloadScripts);
	EXPECT_TRUE(g_trace.empty()) << "the main loop reloads after the line";
	ReloadScripts();
	EXPECT_FALSE(bReloadScripts);
	// Running scripts unload in slot order (missing.nut has no handlers and prints nothing), then
	// the configured list loads in order; extra.nut is not in the configuration, so it does not
	// come back.
	EXPECT_EQ(Printed(), (std::vector<std::string>{"b unloaded", "extra unloaded", "a loaded", "b loaded"}));
	ASSERT_EQ(CSquirrelManager::Count(), 3);
	EXPECT_EQ(CSquirrelManager::Find(uint8_t{0})->GetScriptName(), std::string("a.nut"));
	EXPECT_EQ(CSquirrelManager::Find(uint8_t{1})->GetScriptName(), std::string("missing.nut"));
	EXPECT_EQ(CSquirrelManager::Find(uint8_t{2})->GetScriptName(), std::string("b.nut"));
	// The bind is dropped even though slot 2 again holds b.nut.
	EXPECT_EQ(CKeyBinds::Find(7), nullptr);
}

TEST_F(ConsoleCommandsTest, LoadPlugin)
{
	// With no name, no load is requested; a name goes to the recording fake exactly as typed.
	Type("load_plugin\n");
	EXPECT_TRUE(g_trace.empty());
	Type("load_plugin announcer\n");
	EXPECT_EQ(g_trace, (std::vector<std::string>{"plugins RequestLoad 'announcer'"}));
}

// The command ends at the first space and the arguments are everything after it, so a leading
// space stays in the command (" quit") and an extra space stays in the arguments (" x").
TEST_F(ConsoleCommandsTest, AnyOtherLineGoesToEveryScriptThenThePlugins)
{
	const std::string input = "function onConsoleInput(command, arguments) {\n"
	                          "  print(me + \" [\" + command + \"] \" + (arguments == null ? \"null\"\n"
	                          "    : arguments.len() > 40 ? arguments.len().tostring() : \"[\" + arguments + \"]\"));\n"
	                          "  if (command == \"stop\") Halt();\n"
	                          "}\n";
	LoadScript("first.nut", "me <- \"first\";\n" + input);
	LoadScript("second.nut", "me <- \"second\";\n" + input);
	const struct {
		std::string line;
		std::string command;
		std::string arguments; // as raised
		std::vector<std::string> printed;
	} cases[] = {
		{"status\n", "status", "", {"first [status] null", "second [status] null"}},
		{" quit\n", " quit", "", {"first [ quit] null", "second [ quit] null"}},
		{"Say hi\n", "Say", "hi", {"first [Say] [hi]", "second [Say] [hi]"}},
		{"give 3 100\n", "give", "3 100", {"first [give] [3 100]", "second [give] [3 100]"}},
		{"give  x\n", "give", " x", {"first [give] [ x]", "second [give] [ x]"}},
		// Scripts get the first 255 characters, the plug-ins all of them.
		{"long " + std::string(300, 'x') + "\n", "long", std::string(300, 'x'), {"first [long] 255", "second [long] 255"}},
		// A script that halts the event keeps it from the later scripts, not from the plug-ins.
		{"stop now\n", "stop", "now", {"first [stop] [now]"}},
	};
	for (const auto& c : cases) {
		g_trace.clear();
		Type(c.line);
		std::string args = "'" + c.command + "' '" + c.arguments + "'";
		// Each line makes exactly one script event and then one plug-in event, in that order;
		// empty arguments reach the scripts as null.
		EXPECT_EQ(Steps(), (std::vector<std::string>{"script onConsoleInput " + args, "plugin ConsoleInput " + args}))
		    << c.line;
		EXPECT_EQ(Printed(), c.printed) << c.line;
	}
	// None of these lines sends anything to players.
	EXPECT_TRUE(fake.sent.empty());
}

} // namespace
