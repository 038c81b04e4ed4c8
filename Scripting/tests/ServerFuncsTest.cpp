// The script functions of the server itself: messages and announcements, the advertised
// settings with and without the command-line overrides, game rules, bans, lookups, "InPoly" in
// its three forms, time, files, and calls into another script.
#include "WorldFixture.h"

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <optional>

#include "BanList.h"
#include "GameplayMessages.h"
#include "Server.h"

namespace {

using Lines = std::vector<std::string>;

class ServerFuncsTest : public ScriptWorldTest {
protected:
	// Each test starts from zeroed server info and from overrides with a limit of 50 players and
	// empty texts.
	void SetUp() override
	{
		ScriptWorldTest::SetUp();
		memset(pServerInfo, 0, sizeof(pServerInfo));
		forcedOptions = ForcedOptions{50, 0, "", ""};
	}
	void TearDown() override
	{
		// Resetting again after the test keeps the overrides a test changed from reaching the next
		// one.
		forcedOptions = ForcedOptions{50, 0, "", ""};
		ScriptWorldTest::TearDown();
	}
	static std::string InfoName() { return reinterpret_cast<const char*>(pServerInfo + SERVER_INFO_NAME); }
	// A script text literal.
	static std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
	// The text of each message of that name to player id, as the bot reads it.
	std::vector<std::string> Received(uint8_t id, const std::string& name,
	                                  std::optional<std::string> (*decode)(const bot::Message&)) const
	{
		std::vector<std::string> out;
		for (const SentMessage& m : To(id, name)) {
			// Each message to the player is decoded as the bot would decode it. An undecodable one
			// shows up as "(malformed)", so it appears in the comparison instead of vanishing.
			std::optional<std::string> text = decode(bot::Message{m.name, m.bytes, m.bits, 0});
			out.push_back(text ? *text : "(malformed)");
		}
		return out;
	}
};

TEST_F(ServerFuncsTest, MessagesReachTheirPlayers)
{
	// Each row pairs an expression with its expected result text. An empty Player() gives false,
	// while a number where a player belongs raises an error.
	ExpectAll({
		{"Message(\"to all\")", "true"},
		{"MessagePlayer(\"to bob\", bob)", "true"},
		{"MessageAllExcept(\"not to bob\", bob)", "true"},
		{"MessagePlayer(\"nobody\", Player())", "false"},
		{"MessagePlayer(\"nobody\", 1)", "error: invalid instance type"},
		{"ClientMessage(\"red\", bob, 255, 128, 257)", "true"},
		{"ClientMessageToAll(\"grey\", 16, 16, 16)", "true"},
	});
	// The message to all is also traced once on rcon.
	EXPECT_EQ(TraceOf("rcon AdminChat"), Lines{"rcon AdminChat 255 'to all'"});
	// bob (id 1) gets the message to all and his own; amy (id 2) gets the message to all and the
	// one that excludes bob.
	EXPECT_EQ(Received(1, "AdminChat", bot::DecodeAdminChat), (Lines{"to all", "to bob"}));
	EXPECT_EQ(Received(2, "AdminChat", bot::DecodeAdminChat), (Lines{"to all", "not to bob"}));
	auto colours = [&](uint8_t id) {
		Lines out;
		for (const SentMessage& m : To(id, "ClientMessage")) {
			auto c = bot::DecodeClientMessage(bot::Message{m.name, m.bytes, m.bits, 0});
			char sz[64];
			// The colour is printed as eight hex digits, or 0 when the message is malformed.
			snprintf(sz, sizeof(sz), "%08x %s", c ? c->colour : 0u, c ? c->text.c_str() : "(malformed)");
			out.push_back(sz);
		}
		return out;
	};
	// "ff800100" for 255, 128, 257: red ff, green 80, and blue 257 keeps only its low byte 01.
	// ClientMessageToAll reaches both players.
	EXPECT_EQ(colours(1), (Lines{"ff800100 red", "10101000 grey"}));
	EXPECT_EQ(colours(2), Lines{"10101000 grey"});

	// Clearing the sent messages leaves only the PrivMessage traffic for the order check.
	fake.sent.clear();
	ExpectAll({{"PrivMessage(\"psst\", amy)", "true"}, {"PrivMessageAll(\"all\")", "true"}});
	Lines order;
	// MsgChat messages in the order they were sent: PrivMessage goes to amy alone, then
	// PrivMessageAll goes to bob and then amy.
	for (const SentMessage& m : fake.sent)
		if (m.name == "MsgChat")
			order.push_back(m.target == AddressOf(1) ? "bob" : "amy");
	EXPECT_EQ(order, (Lines{"amy", "bob", "amy"}));

	// A chat line said by one player to another, unless it is to the speaker.
	fake.sent.clear();
	ExpectAll({
		{"SendPlayerMessage(bob, amy, \"hello\")", "true"},
		{"SendPlayerMessage(bob, bob, \"self\")", "true"},
		{"SendPlayerMessage(bob, Player(), \"x\")", "false"},
		{"SendPlayerMessage(bob, 2, \"x\")", "error: invalid instance type"},
	});
	// Only amy gets a Chat line. The message bob sends to himself returns true but sends nothing.
	EXPECT_EQ(To(2, "Chat").size(), 1u);
	EXPECT_TRUE(To(1, "Chat").empty());
}

TEST_F(ServerFuncsTest, AnnouncementsByStyle)
{
	// Each case gives the result and the texts bob and amy then see. With style 1 both players see
	// the text even when one is named. Style 2, a missing or extra argument, a non-text message
	// and an empty player give false and send nothing.
	const struct {
		const char* expr;
		const char* result;
		Lines bob, amy;
	} cases[] = {
		{"Announce(\"a\", bob)", "true", {"13 1 a"}, {}},
		{"Announce(\"b\", bob, 0)", "true", {"13 1 b"}, {}},
		{"Announce(\"c\", amy, 1)", "true", {"14 2 c"}, {"14 2 c"}},
		{"Announce(\"d\", bob, 2)", "false", {}, {}},
		{"Announce(\"e\")", "false", {}, {}},
		{"Announce(\"f\", bob, 1, 2)", "false", {}, {}},
		{"Announce(5, bob)", "false", {}, {}},
		{"Announce(\"g\", Player())", "false", {}, {}},
		{"Announce(\"h\", 3)", "error: invalid instance type", {}, {}},
		{"AnnounceAll(\"i\")", "true", {"13 1 i"}, {"13 2 i"}},
		{"AnnounceAll(\"j\", 1)", "true", {"14 1 j", "14 2 j"}, {"14 1 j", "14 2 j"}},
		{"AnnounceAll(\"k\", 2)", "false", {}, {}},
		{"AnnounceAll()", "false", {}, {}},
	};
	for (const auto& c : cases) {
		// Cleared per case, so each row's lists hold only that call's messages.
		fake.sent.clear();
		EXPECT_EQ(Eval(c.expr), c.result) << c.expr;
		EXPECT_EQ(Texts(1), c.bob) << c.expr;
		EXPECT_EQ(Texts(2), c.amy) << c.expr;
	}
}

TEST_F(ServerFuncsTest, PasswordRuleOnTheScriptPath)
{
	// 31 characters is the longest password accepted; 32 is refused below.
	const std::string longest(31, 'p');
	// flag is the password byte of the server info, stored is what GetPassword returns, and
	// endpoint is the password given to the fake network layer (none when there is no password).
	const struct {
		std::string expr;
		const char* result;
		uint8_t flag;
		std::string stored;
		std::optional<std::string> endpoint;
	} cases[] = {
		{"SetPassword(\"secret\")", "true", 1, "secret", "secret"},
		{"SetPassword(1234)", "false", 1, "secret", "secret"},
		{"SetPassword(\"a\", \"b\")", "false", 1, "secret", "secret"},
		{"SetPassword(null)", "false", 1, "secret", "secret"},
		{"SetPassword(" + Quoted(std::string(32, 'q')) + ")", "false", 1, "secret", "secret"},
		{"SetPassword()", "true", 0, "none", std::nullopt},
		{"SetPassword(" + Quoted(longest) + ")", "true", 1, longest, longest},
		{"SetPassword(\"none\")", "true", 0, "none", std::nullopt},
		{"SetPassword(\"None\")", "true", 1, "None", "None"},
		{"SetPassword(\"\")", "true", 0, "none", std::nullopt},
	};
	// The cases run in order, and each one sees the state the one before left. Refused calls keep
	// "secret". No argument, "none" or "" clear the password (flag 0, "none" read back, no
	// endpoint password), while "None" is kept as a real password.
	for (const auto& c : cases) {
		SCOPED_TRACE(c.expr);
		EXPECT_EQ(Eval(c.expr), c.result);
		EXPECT_EQ(pServerInfo[SERVER_INFO_PASSWORD], c.flag);
		EXPECT_EQ(Eval("GetPassword()"), c.stored);
		EXPECT_EQ(fake.password, c.endpoint);
	}
}

TEST_F(ServerFuncsTest, ServerNameWithAndWithoutTheAppendedText)
{
	const std::string n128(128, 'n'), n127(127, 'n'), n123(123, 'n');
	const struct {
		const char* tag;
		std::string name;
		const char* result;
		std::string advertised, stored;
	} cases[] = {
		{"", "abc", "true", "abc", "abc"},
		{"", n128, "true", n127, n127},
		{"", n128 + "x", "false", n127, n127},
		{"XY", n128, "true", n123 + " XY", n127},
		{"XY", "abc", "true", "abc XY", "abc"},
		{"XY", std::string(200, 'z'), "false", "abc XY", "abc"},
	};
	// Cases carry state: a refused name leaves the one before. Without a tag, 128 characters are
	// cut to 127 and 129 are refused. With "XY", the stored name stays 127 characters and the
	// advertised one is cut to 123 plus " XY", which is 126.
	for (const auto& c : cases) {
		SCOPED_TRACE(std::string(c.tag) + " " + c.name);
		// The appended text is set per case through the command-line overrides.
		CUtils::Strcpy(forcedOptions.szAppendName, c.tag, sizeof(forcedOptions.szAppendName));
		EXPECT_EQ(Eval("SetServerName(" + Quoted(c.name) + ")"), c.result);
		EXPECT_EQ(InfoName(), c.advertised);
		// The name-length byte must match the advertised name, including the appended text.
		EXPECT_EQ(pServerInfo[SERVER_INFO_NAMELEN], c.advertised.size());
		EXPECT_EQ(Eval("GetServerName()"), c.stored);
		// Setting the name read back does not append the text twice.
		EXPECT_EQ(Eval("SetServerName(GetServerName())"), "true");
		EXPECT_EQ(InfoName(), c.advertised);
	}
}

TEST_F(ServerFuncsTest, PlayerLimitWithAndWithoutTheCommandLineLimit)
{
	const struct {
		uint8_t forced;
		const char* expr;
		const char* result;
		int limit;
	} cases[] = {
		{50, "SetMaxPlayers(80)", "true", 50},
		{50, "SetMaxPlayers(10)", "true", 10},
		{50, "SetMaxPlayers(0)", "false", 10},
		{50, "SetMaxPlayers(-3)", "false", 10},
		{50, "SetMaxPlayers(0x100000005)", "true", 50},
		{20, "SetMaxPlayers(30)", "true", 20},
		{20, "SetMaxPlayers(5)", "true", 5},
		{20, "SetMaxPlayers(80)", "true", 20},
	};
	// The command-line limit caps the script: 80 under a cap of 50 becomes 50, while 10 and 5 are
	// taken as they are. 0 and -3 are refused. 0x100000005 is held to the 50 cap rather than read
	// as its low bits 5.
	for (const auto& c : cases) {
		SCOPED_TRACE(std::to_string(c.forced) + " " + c.expr);
		forcedOptions.ucMaxPlayers = c.forced;
		EXPECT_EQ(Eval(c.expr), c.result);
		// After a refused call nothing is checked; the next case shows that the limit left behind
		// is unchanged.
		if (std::string(c.result) == "false")
			continue;
		EXPECT_EQ(Eval("GetMaxPlayers()"), std::to_string(c.limit));
		EXPECT_EQ(pServerInfo[SERVER_INFO_MAXPLAYERS], c.limit);
		// The limit must agree in GetMaxPlayers, the server info byte and the fake network layer's
		// allowed-player count.
		EXPECT_EQ(fake.usAllowedPlayers, c.limit);
	}
	// The fixture has two players connected, bob and amy.
	EXPECT_EQ(Eval("GetPlayers()"), "2");
}

TEST_F(ServerFuncsTest, GameModeAndMapNames)
{
	// A 64-character game mode is accepted but stored as 63 characters, and 65 are refused. A
	// 40-character map name is kept as 31, and a refused 65-character one leaves the previous
	// name.
	ExpectAll({
		{"SetGamemodeName(" + Quoted(std::string(64, 'g')) + ")", "true"},
		{"SetGamemodeName(" + Quoted(std::string(65, 'h')) + ")", "false"},
		{"GetGamemodeName() == " + Quoted(std::string(63, 'g')), "true"},
		{"SetMapName(" + Quoted(std::string(40, 'm')) + ")", "true"},
		{"GetMapName()", std::string(31, 'm')},
		{"SetMapName(" + Quoted(std::string(65, 'x')) + ")", "false"},
		{"GetMapName()", std::string(31, 'm')},
		{"SetMapName(\"Dock\")", "true"},
		{"GetMapName()", "Dock"},
	});
	// The advertised game mode is cut to 63 characters as well.
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(pServerInfo + SERVER_INFO_GAMEMODE)), std::string(63, 'g'));
}

TEST_F(ServerFuncsTest, RulesClassPermissionsAndWeaponSync)
{
	// Skin permission is per player: bob's change to skin 99 leaves amy's untouched. Skin 100 or
	// -1, a missing argument, an empty player and weapon ids -1 or 256 are refused.
	ExpectAll({
		{"SetDeathmatchScoreboard(false)", "true"},
		{"GetDeathmatchScoreboard()", "false"},
		{"SetDrivebyEnabled(false)", "true"},
		{"GetDrivebyEnabled()", "false"},
		{"SetFallEnabled(false)", "true"},
		{"GetFallEnabled()", "false"},
		{"SetDeathMessages(false)", "true"},
		{"GetDeathMessages()", "false"},
		{"GetSkinEnabledForPlayer(bob, 99)", "true"},
		{"SetSkinEnabledForPlayer(bob, 99, false)", "true"},
		{"GetSkinEnabledForPlayer(bob, 99)", "false"},
		{"GetSkinEnabledForPlayer(amy, 99)", "true"},
		{"SetSkinEnabledForPlayer(bob, 100, false)", "false"},
		{"SetSkinEnabledForPlayer(bob, -1, false)", "false"},
		{"GetSkinEnabledForPlayer(bob)", "false"},
		{"SetSkinEnabledForPlayer(bob, 1)", "false"},
		{"GetSkinEnabledForPlayer(Player(), 1)", "false"},
		{"GetSkinEnabledForPlayer(1, 1)", "error: invalid instance type"},
		{"GetWeaponSync(36)", "true"},
		{"SetWeaponSync(36, false)", "true"},
		{"GetWeaponSync(36)", "false"},
		{"GetWeaponSync(40)", "false"},
		{"SetWeaponSync(-1, false)", "false"},
		{"SetWeaponSync(256, false)", "false"},
		{"GetWeaponSync(0)", "true"},
	});
	// The setters change the configuration and the player object themselves, not only what the
	// getters return.
	EXPECT_FALSE(CConfigLoader::GetDeathmatchScoreB());
	EXPECT_FALSE(CConfigLoader::GetDrivebyEnabled());
	EXPECT_FALSE(CConfigLoader::GetWeaponEnabled(36));
	EXPECT_FALSE(bob->GetSkinAllowed(99));
}

TEST_F(ServerFuncsTest, KicksAndBans)
{
	// A wildcard mask is accepted. Text with other characters, an overlong text and an empty one
	// are refused and write nothing.
	ExpectAll({
		{"BanIP(\"10.1.*\")", "true"},
		{"BanIP(\"10.1.2.3; rm\")", "false"},
		{"BanIP(\"1234567890.123456\")", "false"},
		{"BanIP(\"\")", "false"},
	});
	EXPECT_EQ(ReadFile(CBanList::kFile), "10.1.*\n");
	// "../x" is refused; lifting the one ban empties the file.
	ExpectAll({{"UnbanIP(\"../x\")", "false"}, {"UnbanIP(\"10.1.*\")", "true"}});
	EXPECT_EQ(ReadFile(CBanList::kFile), "");

	ExpectAll({
		{"KickPlayer(Player())", "false"},
		{"KickPlayer(2)", "error: invalid instance type"},
		{"KickPlayer(amy)", "true"},
	});
	// A kick raises onPlayerPart for id 2 and removes her from the pool, so a second kick is
	// false.
	EXPECT_EQ(TraceOf("script onPlayerPart"), Lines{"script onPlayerPart 2"});
	EXPECT_EQ(CPlayerPoolManager::Find(2), nullptr);
	EXPECT_EQ(Eval("KickPlayer(amy)"), "false") << "she is gone";
	EXPECT_EQ(Eval("BanPlayer(bob)"), "true");
	EXPECT_EQ(CPlayerPoolManager::Find(1), nullptr);
	// BanPlayer removes bob and writes his address into the ban file.
	EXPECT_NE(ReadFile(CBanList::kFile).find("10.0.0.1"), std::string::npos);
}

// A bans.lst that cannot be written: each ban still acts and is true, an unban lifts nothing and
// is false, with one ERROR line each.
TEST_F(ServerFuncsTest, BansThatCannotReachTheFileAreTrueAndSaySo)
{
	// A directory at the ban file's path keeps the file from being written.
	ASSERT_EQ(mkdir(CBanList::kFile, 0755), 0);
	ExpectAll({{"BanIP(\"10.9.*\")", "true"}, {"BanPlayer(bob)", "true"}, {"UnbanIP(\"10.9.*\")", "false"}});
	const std::string kHolds = ": not a regular file; it holds only until the server stops or reloads bans.lst";
	// One ERROR line per call, in call order.
	EXPECT_EQ(TraceOf("console ERROR"),
	          (Lines{"console ERROR 2 Could not write the ban of 10.9.* to bans.lst" + kHolds,
	                 "console ERROR 2 Could not write the ban of 10.0.0.1 to bans.lst" + kHolds,
	                 "console ERROR 2 Could not lift the ban of 10.9.* in bans.lst: not a regular file; it stays in "
	                 "force"}));
	// Even though the ban could not be written, bob is still removed.
	EXPECT_EQ(CPlayerPoolManager::Find(1), nullptr);
}

TEST_F(ServerFuncsTest, LookupsAndGeometry)
{
	// IsNum accepts digits only: an empty text or a sign fails. Ids 256 + 3 and 257 name the same
	// entries as 3 and 1. The distance from (1, 1) to (4, 5) is 5, from the 3-4-5 triangle.
	ExpectAll({
		{"IsNum(\"0123\")", "true"},
		{"IsNum(\"\")", "false"},
		{"IsNum(\"12a\")", "false"},
		{"IsNum(\"-1\")", "false"},
		{"GetWeaponName(0)", "Fist"},
		{"GetWeaponName(256 + 3)", "Golf Club"},
		{"GetWeaponName(44)", "Unknown"},
		{"GetWeaponID(\"golf\")", "3"},
		{"GetWeaponID(\"no such weapon\")", "255"},
		{"GetSkinName(257)", "Cop"},
		{"GetSkinName(250)", "Unknown"},
		{"DistanceFromPoint(1.0, 1.0, 4.0, 5.0)", "5"},
		{"typeof GetDistrictName(0.0, 0.0)", "string"},
		{"GetDistrictName(100000.0, 100000.0)", "Tarn City"},
	});
}

TEST_F(ServerFuncsTest, InPolyInItsThreeForms)
{
	// The triangle (0,0), (10,0), (10,10): (2, 1) lies below its diagonal and is inside, while (1,
	// 2) is outside.
	const std::string triangle = "0,0,10,0,10,10";
	std::string big = "[";
	// Each i adds one point: (i, 0) while i < 100, then (100, i - 100), then (300 - i, 100), then
	// (0, 400 - i). These trace the square from 0 to 100, so (50, 50) is inside and (150, 50) is
	// outside.
	for (int i = 0; i < 400; ++i) // a 200-sided square outline, more than any fixed table
		big += std::to_string(i < 100 ? i : i < 200 ? 100 : i < 300 ? 300 - i : 0) + "," +
		       std::to_string(i < 100 ? 0 : i < 200 ? i - 100 : i < 300 ? 100 : 400 - i) + (i < 399 ? "," : "");
	big += "]";
	// The three forms are separate numeric arguments, one comma-separated text (empty fields
	// skipped, as the ",,0,0,,10" row shows), and an array. Through acall, the long outline is
	// passed as separate arguments too. A lone boolean or no polygon at all gives false.
	ExpectAll({
		{"InPoly(5.0, 5.0, 0, 0, 10, 0, 10, 10, 0, 10)", "true"},
		{"InPoly(15.0, 5.0, 0, 0, 10, 0, 10, 10, 0, 10)", "false"},
		{"InPoly(5.0, 5.0, 0, 0, 10, 0, 10, 10, 0)", "false"},
		{"InPoly(5.0, 5.0, 0, 0, 10, 0)", "false"},
		// A value that is not a number repeats the one before it for that coordinate.
		{"InPoly(5.0, 5.0, 0, 0, 10, \"x\", 10, 10, null, 10)", "true"},
		{"InPoly(2.0, 1.0, \"" + triangle + "\")", "true"},
		{"InPoly(1.0, 2.0, \"" + triangle + "\")", "false"},
		{"InPoly(2.0, 1.0, \",,0,0,,10,0,10,10,\")", "true"},
		{"InPoly(2.0, 1.0, \"0,0,10,0,10\")", "false"},
		{"InPoly(2.0, 1.0, \"" + triangle + "\", 1)", "false"},
		{"InPoly(2, 1, [0, 0, 10, 0, 10, 10, 7])", "true"},
		{"InPoly(2.0, 1.0, [0, 0, 10, 0, 10])", "false"},
		{"InPoly(50.0, 50.0, " + big + ")", "true"},
		{"InPoly(150.0, 50.0, " + big + ")", "false"},
		{"InPoly.acall([this, 50.0, 50.0].extend(" + big + "))", "true"},
		{"InPoly(2.0, 1.0, true)", "false"},
		{"InPoly(2.0, 1.0)", "false"},
	});
}

TEST_F(ServerFuncsTest, TimeFilesAndTheRemoteConsole)
{
	// The manual time fixes the value GetTickCount returns. GetTime still follows the wall clock,
	// which is checked to within 5 seconds.
	netkit::SetManualTime(123456);
	const std::string fullTime = Eval("GetFullTime()");
	// GetFullTime returns a 25-character text that ends in a newline.
	ASSERT_EQ(fullTime.size(), 25u) << fullTime;
	EXPECT_EQ(fullTime.back(), '\n');
	long long now = static_cast<long long>(time(nullptr));
	long long scriptNow = std::stoll(Eval("GetTime()"));
	EXPECT_LE(now - 5, scriptNow);
	EXPECT_LE(scriptNow, now + 5);

	WriteFile("present.txt", "x");
	mkdir("folder", 0700);
	// A named pipe with no writer; FileExists must return false without blocking on it.
	ASSERT_EQ(mkfifo("pipe", 0600), 0);
	ExpectAll({
		{"GetTickCount()", "123456"},
		{"GetFullTime(1)", "null"},
		{"FileExists(\"present.txt\")", "true"},
		{"FileExists(\"absent.txt\")", "false"},
		{"FileExists(\"folder\")", "false"},
		// A named pipe without a writer: no hang, and not a file.
		{"FileExists(\"pipe\")", "false"},
		{"SendRconCommand(\"onAnswer\", \"42\")", "true"},
		{"SendRconCommand(\"\", \"42\")", "false"},
		{"SendRconCommand(\"onAnswer\", \"\")", "false"},
	});
	// Only the call with both texts non-empty reaches rcon.
	EXPECT_EQ(TraceOf("rcon RconCommand"), Lines{"rcon RconCommand 'onAnswer' '42'"});
}

TEST_F(ServerFuncsTest, CallFuncHandsValuesOverByKind)
{
	// Kinds lists the types that arrive, Count reports the count and the last argument, Give
	// echoes its argument, and Stop halts and then returns. Every onTimeChange prints what it saw.
	ASSERT_NE(LoadScript("target.nut",
	                     "function Kinds(...) { local t = \"\"; foreach (v in vargv) t += typeof v + \" \"; return t; }\n"
	                     "function Count(...) { return vargv.len() + \" \" + vargv[vargv.len() - 1]; }\n"
	                     "function Give(v) { return v; }\n"
	                     "function GiveTable() { return {}; }\n"
	                     "function GiveLong() { local s = \"\"; for (local i = 0; i < 300; i++) s += \"y\"; return s; }\n"
	                     "function Stop() { Halt(); return 1; }\n"
	                     "function onTimeChange(h, m) { print(\"target saw \" + h); }\n"),
	          nullptr);
	ASSERT_NE(LoadScript("after.nut", "function onTimeChange(h, m) { print(\"after saw \" + h); }\n"), nullptr);
	// Of the eleven values only six arrive: "" arrives as null, while true, null, the table, the
	// array and the Vector are dropped. 0x100000002 arrives as 2, a table result comes back as
	// null, and a long text is cut to 255 characters. A missing function gives null, while a
	// missing script or a bad argument gives false.
	ExpectAll({
		{"CallFunc(\"target.nut\", \"Kinds\", 1, 2.5, \"s\", \"\", true, null, {}, [], bob, Vector(1, 2, 3), 0x100000002)",
		 "integer float string null Player integer "},
		{"CallFunc(\"target.nut\", \"Give\", 0x100000002)", "2"},
		{"CallFunc(\"target.nut\", \"Give\", 2.5)", "2.5"},
		{"CallFunc(\"target.nut\", \"Give\", \"text\")", "text"},
		{"CallFunc(\"target.nut\", \"Give\", \"\")", "null"},
		{"typeof CallFunc(\"target.nut\", \"GiveTable\")", "null"},
		{"CallFunc(\"target.nut\", \"GiveLong\").len()", "255"},
		// An instance result is made in the calling script's own machine.
		{"CallFunc(\"target.nut\", \"Give\", amy) instanceof Player", "true"},
		{"\"\" + CallFunc(\"target.nut\", \"Give\", amy)", "Amy"},
		{"CallFunc(\"target.nut\", \"Stop\")", "1"},
		{"CallFunc(\"target.nut\", \"Missing\")", "null"},
		{"CallFunc(\"eval.nut\", \"Report\")", "null"},
		{"CallFunc(\"absent.nut\", \"Kinds\")", "false"},
		{"CallFunc(\"\", \"Kinds\")", "false"},
		{"CallFunc(\"target.nut\")", "false"},
		{"CallFunc(\"target.nut\", 5)", "false"},
		{"CallFunc.acall([this, \"target.nut\", \"Count\"].extend(array(300, 7)))", "300 7"},
	});
	// After all the calls the target VM's stack is back to one slot, so no call leaves a value
	// pushed.
	EXPECT_EQ(sq_gettop(CSquirrelManager::Find("target.nut")->GetVM()), 1);
	// The halt inside the call does not cut the next event short.
	g_trace.clear();
	// The event goes to every script. Both prints show that the Halt inside the earlier CallFunc
	// did not stop target.nut from handling it, nor keep it from reaching after.nut.
	CScripting::PushFunction("onTimeChange");
	CScripting::PushInteger(9);
	CScripting::PushInteger(0);
	EXPECT_EQ(CScripting::CallFunction(), 1);
	EXPECT_EQ(Printed(), (Lines{"target saw 9", "after saw 9"}));
}

} // namespace
