// Every command family of the console changing the world, in the order of its
// callbacks, events, stores and sends, and what the game clients receive.
#include "RconFixture.h"

#include <cmath>
#include <map>

#include "BanList.h"
#include "NetSends.h"
#include "Seats.h"

namespace {

using Strings = std::vector<std::string>;

// A command's fields, written as the console writes them.
class Cmd {
public:
	// The constructor starts the stream with the family and sub-id header from RconPacket, and
	// each writer below appends one field and returns *this, so a whole command reads as one
	// chain, as in Cmd(ID_RCON_MISC, 11).U8(2).Text("psst").
	Cmd(uint8_t family, uint8_t sub) : m_bs(RconPacket(family, sub)) {}
	// U8, U32 and I32 use the compressed encoding, while Plain16, Plain32 and Float write fixed
	// widths; each test picks the form its handler reads, so pickup ids and the weather interval
	// in seconds go through Plain32.
	Cmd& U8(uint8_t v) { return m_bs.WriteCompressed(v), *this; }
	Cmd& U32(uint32_t v) { return m_bs.WriteCompressed(v), *this; }
	Cmd& I32(int32_t v) { return m_bs.WriteCompressed(v), *this; }
	Cmd& Plain16(uint16_t v) { return m_bs.Write(v), *this; }
	Cmd& Plain32(uint32_t v) { return m_bs.Write(v), *this; }
	Cmd& Float(float v) { return m_bs.Write(v), *this; }
	Cmd& Bit(bool v) { return m_bs.Write(v), *this; }
	Cmd& Vec(float x, float y, float z) { return m_bs.WriteVector(x, y, z), *this; }
	// The field size n defaults to RCON_TEXT_SIZE; password, address, name and game-mode fields
	// pass their own size, as the tests below do.
	Cmd& Text(const std::string& s, size_t n = RCON_TEXT_SIZE) { return WriteText(m_bs, s.c_str(), n), *this; }
	// Any bytes, zero bytes too, which the console's writer never sends: as a hostile
	// client codes them.
	Cmd& Raw(const std::string& s)
	{
		// The codes of the bytes are joined into one bit run, so a zero byte or a string longer
		// than any field still arrives whole, which Text cannot produce.
		std::vector<bool> bits;
		for (char ch : s) {
			const std::vector<bool>& code = CodeOf(static_cast<unsigned char>(ch));
			bits.insert(bits.end(), code.begin(), code.end());
		}
		// The run is laid out as a compressed 16-bit count of bits followed by the bits
		// themselves, the same layout CodeOf feeds to the decoder when it finds each code.
		m_bs.WriteCompressed(static_cast<uint16_t>(bits.size()));
		for (bool bit : bits)
			m_bs.Write(bit);
		return *this;
	}
	// Run hands this stream to the console in slot 0; a Cmd can be built once and run several
	// times, as NonFiniteNumbersChangeNothing does.
	const netkit::BitStream& Stream() const { return m_bs; }

private:
	// The kit's code of a byte, found by walking its decoder a bit at a time: the prefix
	// that first decodes to one character is that character's code.
	static const std::vector<bool>& CodeOf(unsigned char ch)
	{
		// The table is built once, on first use, by a depth-first search over bit prefixes: each
		// prefix is written as count plus bits and decoded, a prefix that yields one character
		// becomes that character's code, and any other prefix is extended by 0 and by 1 and
		// searched again.
		static const std::map<unsigned char, std::vector<bool>> codes = [] {
			std::map<unsigned char, std::vector<bool>> found;
			std::vector<std::vector<bool>> open{{}};
			while (!open.empty()) {
				std::vector<bool> prefix = open.back();
				open.pop_back();
				for (bool bit : {false, true}) {
					std::vector<bool> p = prefix;
					p.push_back(bit);
					netkit::BitStream bs;
					bs.WriteCompressed(static_cast<uint16_t>(p.size()));
					for (bool b : p)
						bs.Write(b);
					// The two-byte buffer has room for one character and its terminator, and sent
					// == 1 is what marks a prefix as a complete code.
					char decoded[2];
					size_t sent = 0;
					netkit::DecodeString(decoded, sizeof(decoded), bs, &sent);
					if (sent == 1)
						found[static_cast<unsigned char>(decoded[0])] = p;
					else
						open.push_back(p);
				}
			}
			return found;
		}();
		// at() throws for a byte the search never reached, so a test that sends such a byte
		// through Raw fails there rather than sending a wrong code.
		return codes.at(ch);
	}

	// This is the stream the chain builds up; Stream() exposes it read-only for Run.
	netkit::BitStream m_bs;
};

class RconCommandsTest : public RconTest {
protected:
	// Each test starts with console 0 logged in as boss and players 1 (Ann) and 2 (Ben) joined.
	// Forget then clears what the joins produced, so expectations see only the test's own
	// commands.
	void SetUp() override
	{
		RconTest::SetUp();
		Console(0, "boss");
		Join(1, "Ann");
		Join(2, "Ben");
		Forget();
	}
	// Forget empties the trace, the game sends and the console sends together; tests call it
	// between phases so that each EXPECT covers one phase only.
	void Forget()
	{
		g_trace.clear();
		fake.sent.clear();
		console.sent.clear();
	}
	void Run(const Cmd& c) { Send(0, c.Stream()); }
	// GameNames lists the names of the game messages in the order they were sent.
	Strings GameNames() const
	{
		Strings out;
		for (const SentMessage& m : fake.sent)
			out.push_back(m.name);
		return out;
	}
	// The trace without console lines.
	static Strings StepsOnly() { return Steps(); }
};

// ------------------------------------------------------------ family 90

TEST_F(RconCommandsTest, AdminChatPrintsEchoesThenTellsEveryPlayer)
{
	// Each game send is noted in the trace, so its position relative to the console print and the
	// rcon echo can be checked.
	fake.pfnOnSend = [](const SentMessage& m) { Note("send " + m.name); };
	Run(Cmd(ID_RCON_MISC, 10).Text("hi\x01 all"));
	// The console line shows the control byte as '?', while the echo to consoles carries the text
	// exactly as received. The order is print, then echo, then one broadcast.
	EXPECT_EQ(g_trace, (Strings{"console RCON CHAT 5 boss: hi? all", "rcon AdminChat 0 'hi\x01 all'", "send AdminChat"}));
	EXPECT_EQ(fake.sent.size(), 1u);
	EXPECT_TRUE(fake.sent[0].broadcast);
}

TEST_F(RconCommandsTest, MessagesToAMissingPlayerDoNothing)
{
	// Player 7 never joined. Sub 25 names Ann as receiver and the absent 7 as the player it speaks
	// as, and sub 28 carries three colour bytes after the target.
	Run(Cmd(ID_RCON_MISC, 11).U8(7).Text("x"));
	Run(Cmd(ID_RCON_MISC, 12).U8(7).Text("x"));
	Run(Cmd(ID_RCON_MISC, 24).U8(7).Text("x"));
	Run(Cmd(ID_RCON_MISC, 25).U8(1).U8(7).Text("x"));
	Run(Cmd(ID_RCON_MISC, 28).U8(7).U8(1).U8(2).U8(3).Text("x"));
	EXPECT_TRUE(g_trace.empty());
	EXPECT_TRUE(fake.sent.empty());
	EXPECT_TRUE(console.sent.empty());
}

TEST_F(RconCommandsTest, PrivateMessageAndAnnouncementsReachTheirPlayers)
{
	// A private message is one send aimed at Ben's address alone, with a console line and a 90/11
	// notice.
	Run(Cmd(ID_RCON_MISC, 11).U8(2).Text("psst"));
	EXPECT_EQ(TraceOf("console"), (Strings{"console RCON PM 5 boss: To: Ben Message: psst"}));
	EXPECT_EQ(Keys(), (Strings{"90/11"}));
	EXPECT_EQ(fake.sent.size(), 1u);
	EXPECT_FALSE(fake.sent[0].broadcast);
	EXPECT_EQ(fake.sent[0].target, AddressOf(2));

	Forget();
	// An announcement is sent separately to each player, as the per-player texts "13 1 ..." and
	// "13 2 ..." show, and it prints no console line.
	Run(Cmd(ID_RCON_MISC, 13).Text("big news"));
	EXPECT_EQ(Keys(), (Strings{"90/13"}));
	EXPECT_EQ(Texts(1), (Strings{"13 1 big news"}));
	EXPECT_EQ(Texts(2), (Strings{"13 2 big news"}));
	EXPECT_TRUE(TraceOf("console").empty());
}

TEST_F(RconCommandsTest, ThePasswordFollowsTheOneRule)
{
	// A real password is stored and sets the password flag in the advertised server info to 1.
	Run(Cmd(ID_RCON_MISC, 14).Text("letmein", RCON_PASSWORD_SIZE));
	EXPECT_EQ(fake.password, std::optional<std::string>("letmein"));
	EXPECT_EQ(pServerInfo[SERVER_INFO_PASSWORD], 1);
	// Both "none" and the empty text clear the password; the configuration then reports "none" and
	// the flag returns to 0.
	for (const char* none : {"none", ""}) {
		Run(Cmd(ID_RCON_MISC, 14).Text(none, RCON_PASSWORD_SIZE));
		EXPECT_FALSE(fake.password.has_value()) << none;
		EXPECT_STREQ(CConfigLoader::GetPassword(), "none");
		EXPECT_EQ(pServerInfo[SERVER_INFO_PASSWORD], 0);
	}
}

// forced is the command-line limit, sent is the requested limit, and limit is the expected result.
struct LimitCase {
	uint8_t forced;
	uint8_t sent;
	uint8_t limit;
};

TEST_F(RconCommandsTest, APasswordLongerThanTheFieldIsRefusedNeverCut)
{
	// Thirty-one characters is the longest password accepted. It is stored whole at the end of the
	// test, after the longer and zero-containing ones are refused.
	const std::string longest(31, 'p');
	Run(Cmd(ID_RCON_MISC, 14).Text("letmein", RCON_PASSWORD_SIZE));
	// These are sent through Raw because they exceed the field or contain a zero byte: 32
	// characters, 200 characters, and "abc" followed by a zero and "def".
	for (const std::string& refused : {longest + "q", std::string(200, 'p'), std::string("abc\0def", 7)})
		Run(Cmd(ID_RCON_MISC, 14).Raw(refused));
	EXPECT_EQ(fake.password, std::optional<std::string>("letmein"));
	EXPECT_STREQ(CConfigLoader::GetPassword(), "letmein");
	Run(Cmd(ID_RCON_MISC, 14).Text(longest, RCON_PASSWORD_SIZE));
	EXPECT_EQ(fake.password, std::optional<std::string>(longest));
	EXPECT_TRUE(console.sent.empty());
}

TEST_F(RconCommandsTest, ThePlayerLimitNeverRisesAboveTheCommandLine)
{
	// The result is the smaller of the two values: 50 and 60 give 50, 20 and 60 give 20, and 50
	// and 10 give 10. It is checked in both the server info and the configuration.
	for (const LimitCase& c : {LimitCase{50, 60, 50}, LimitCase{20, 60, 20}, LimitCase{50, 10, 10}}) {
		forcedOptions.ucMaxPlayers = c.forced;
		Run(Cmd(ID_RCON_MISC, 16).U8(c.sent));
		EXPECT_EQ(pServerInfo[SERVER_INFO_MAXPLAYERS], c.limit);
		EXPECT_EQ(CConfigLoader::GetMaxPlayers(), c.limit);
	}
	EXPECT_NE(CPlayerPoolManager::Find(2u), nullptr) << "connected players stay";
}

TEST_F(RconCommandsTest, ScoreboardAndDriveByFlags)
{
	// Each of subs 17 and 18 reads a single bit, and the tests set it both ways.
	Run(Cmd(ID_RCON_MISC, 17).Bit(false));
	Run(Cmd(ID_RCON_MISC, 18).Bit(false));
	EXPECT_FALSE(CConfigLoader::GetDeathmatchScoreB());
	EXPECT_FALSE(CConfigLoader::GetDrivebyEnabled());
	Run(Cmd(ID_RCON_MISC, 17).Bit(true));
	Run(Cmd(ID_RCON_MISC, 18).Bit(true));
	EXPECT_TRUE(CConfigLoader::GetDeathmatchScoreB());
	EXPECT_TRUE(CConfigLoader::GetDrivebyEnabled());
}

TEST_F(RconCommandsTest, KickAndBanTakeThePlayerOut)
{
	// Sub 19 kicks Ann and sub 20 bans Ben. Both connections are closed and the pool is left
	// empty, but only the ban writes Ben's address to the ban file.
	Run(Cmd(ID_RCON_MISC, 19).U8(1));
	Run(Cmd(ID_RCON_MISC, 20).U8(2));
	EXPECT_EQ(fake.closed, (std::vector<netkit::PlayerID>{AddressOf(1), AddressOf(2)}));
	EXPECT_EQ(CPlayerPoolManager::Count(), 0);
	EXPECT_EQ(ReadFile(CBanList::kFile), "10.0.0.2\n");
	// The console hears of both parts, kicked and banned.
	std::vector<int> reasons;
	// Each part notice is read by skipping its first byte and taking the second as the reason.
	for (const Notice& n : Notices()) {
		ASSERT_EQ(n.Key(), "92/2");
		CRconReader in = n.Reader();
		in.U8();
		reasons.push_back(in.U8());
	}
	EXPECT_EQ(reasons, (std::vector<int>{PARTREASON_KICKED, PARTREASON_BANNED}));
}

TEST_F(RconCommandsTest, BansByAddressAreValidatedByTheBanList)
{
	// None of these reaches the file: a path, an address with trailing text, the empty text, and
	// an address with a newline.
	for (const char* bad : {"../bans", "1.2.3.4 x", "", "1.2.3.4\n"})
		Run(Cmd(ID_RCON_MISC, 21).Text(bad, RCON_IP_SIZE));
	EXPECT_FALSE(CUtils::FileExists(CBanList::kFile));
	Run(Cmd(ID_RCON_MISC, 21).Text("1.2.*", RCON_IP_SIZE));
	Run(Cmd(ID_RCON_MISC, 21).Text("9.9.9.9", RCON_IP_SIZE));
	Run(Cmd(ID_RCON_MISC, 22).Text("1.2.*", RCON_IP_SIZE));
	EXPECT_EQ(ReadFile(CBanList::kFile), "9.9.9.9\n");
}

// Cut to the field, each of these would be another address: ban or unban that one.
TEST_F(RconCommandsTest, AnAddressLongerThanTheFieldIsRefusedNeverCut)
{
	// This 15-character address fills the field.
	Run(Cmd(ID_RCON_MISC, 21).Text("192.168.100.100", RCON_IP_SIZE));
	const struct {
		uint8_t sub;
		std::string address;
	} refused[] = {
		{21, "192.168.100.1000"},
		{21, "10.0.0.12345678901"},
		{21, std::string("10.0.0.1\0" "23", 11)},
		{22, "192.168.100.1009"},
		{22, "192.168.100.100*"},
		{22, std::string("192.168.100.100\0", 16)},
	};
	// Each refused unban shares the stored address's first 15 characters, so cutting it to the
	// field would remove that address. The file must stay unchanged and no console answer is sent.
	for (const auto& c : refused)
		Run(Cmd(ID_RCON_MISC, c.sub).Raw(c.address));
	EXPECT_EQ(ReadFile(CBanList::kFile), "192.168.100.100\n");
	EXPECT_TRUE(console.sent.empty()) << "a refused address is not answered";
	// The field's whole 15 characters are an address like any other.
	Run(Cmd(ID_RCON_MISC, 22).Raw("192.168.100.100"));
	// Exactly 15 characters sent raw match the stored entry and empty the file.
	EXPECT_EQ(ReadFile(CBanList::kFile), "");
}

TEST_F(RconCommandsTest, TheServerNameGetsTheAppendedTextOnlyWhereItIsAdvertised)
{
	// With the suffix "xy", the advertised name is "nine char" plus a space plus "xy", which gives
	// length 9 + 1 + 2 = 12. The configuration keeps the name without the suffix.
	CUtils::Strcpy(forcedOptions.szAppendName, "xy", sizeof(forcedOptions.szAppendName));
	Run(Cmd(ID_RCON_MISC, 26).Text("nine char", RCON_NAME_SIZE));
	EXPECT_EQ(pServerInfo[SERVER_INFO_NAMELEN], 12);
	EXPECT_STREQ(reinterpret_cast<const char*>(pServerInfo + SERVER_INFO_NAME), "nine char xy");
	EXPECT_STREQ(CConfigLoader::GetServerName(), "nine char");

	CUtils::Strcpy(forcedOptions.szAppendName, "0123456789", sizeof(forcedOptions.szAppendName));
	// A 126-character name with a 10-character suffix is shortened to 115 characters, so that
	// name, space and suffix total 126.
	Run(Cmd(ID_RCON_MISC, 26).Text(std::string(126, 'n'), RCON_NAME_SIZE));
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(pServerInfo + SERVER_INFO_NAME)),
	          std::string(115, 'n') + " 0123456789");

	// The game mode goes into both the configuration and the server info.
	Run(Cmd(ID_RCON_MISC, 27).Text("race", RCON_GAMEMODE_SIZE));
	EXPECT_STREQ(CConfigLoader::GetGamemodeName(), "race");
	EXPECT_STREQ(reinterpret_cast<const char*>(pServerInfo + SERVER_INFO_GAMEMODE), "race");
}

TEST_F(RconCommandsTest, ChatAndColouredMessagesGoWhereTheySay)
{
	// Sub 23 reaches every player except the one named.
	Run(Cmd(ID_RCON_MISC, 23).U8(1).Text("not Ann"));
	ASSERT_EQ(fake.sent.size(), 1u);
	EXPECT_FALSE(fake.sent[0].Reaches(AddressOf(1)));
	EXPECT_TRUE(fake.sent[0].Reaches(AddressOf(2)));
	Forget();
	// Sub 24 reaches only Ann, and sub 28 reaches only Ben, with the colour bytes before the text.
	Run(Cmd(ID_RCON_MISC, 24).U8(1).Text("only Ann"));
	Run(Cmd(ID_RCON_MISC, 28).U8(2).U8(255).U8(0).U8(0).Text("red"));
	ASSERT_EQ(fake.sent.size(), 2u);
	EXPECT_EQ(fake.sent[0].target, AddressOf(1));
	EXPECT_EQ(fake.sent[1].target, AddressOf(2));
	Forget();
	// Sub 29 is a coloured broadcast, and sub 25 goes to Ben while speaking as Ann.
	Run(Cmd(ID_RCON_MISC, 29).U8(0).U8(0).U8(255).Text("blue"));
	Run(Cmd(ID_RCON_MISC, 25).U8(2).U8(1).Text("as Ann"));
	ASSERT_EQ(fake.sent.size(), 2u);
	EXPECT_TRUE(fake.sent[0].broadcast);
	EXPECT_EQ(fake.sent[1].target, AddressOf(2));
}

TEST_F(RconCommandsTest, ScriptCommandsCallOnlyFunctionsScriptsDefine)
{
	// Two scripts define onAdmin and one does not, so a call should reach exactly two functions.
	LoadScript("a.nut", "function onAdmin(user, text) { print(\"a \" + user + \" \" + text); }");
	LoadScript("b.nut", "function onAdmin(user, text) { print(\"b \" + user + \" \" + text); }");
	LoadScript("c.nut", "function other() {}");
	testing::internal::CaptureStdout();
	// Each command is logged to stdout as "RCON 0 name text". Only script-defined functions run,
	// so the native print is not called, the unknown name calls nothing, and the escape byte is
	// logged as '?'.
	Run(Cmd(ID_RCON_MISC, 30).Text("onAdmin", RCON_NAME_SIZE).Text("go"));
	Run(Cmd(ID_RCON_MISC, 30).Text("print", RCON_NAME_SIZE).Text("native"));
	Run(Cmd(ID_RCON_MISC, 30).Text("nobody", RCON_NAME_SIZE).Text("x\x1b"));
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(Printed(), (Strings{"a 0 go", "b 0 go"}));
	EXPECT_NE(out.find("RCON 0 onAdmin go\n"), std::string::npos) << out;
	EXPECT_NE(out.find("RCON 0 print native\n"), std::string::npos) << out;
	EXPECT_NE(out.find("RCON 0 nobody x?\n"), std::string::npos) << out;
}

// Cut to its field, a name would call another function and a text hand the script
// another name or address to act on.
TEST_F(RconCommandsTest, AScriptCommandLongerThanItsFieldsIsRefusedNeverCut)
{
	const std::string name(63, 'f'); // the longest a call takes
	LoadScript("a.nut", "function go(user, text) { print(\"go \" + text); }\n"
	                    "function " + name + "(user, text) { print(\"long \" + text.len()); }");
	testing::internal::CaptureStdout();
	// Refused inputs: a name longer than the field, a name with a zero byte, a 256-character text,
	// and a text with a zero byte. Only the last call, a 63-character name with a 255-character
	// text, runs.
	Run(Cmd(ID_RCON_MISC, 30).Raw(name + std::string(65, 'g')).Text("x"));
	Run(Cmd(ID_RCON_MISC, 30).Raw(std::string("go\0x", 4)).Text("x"));
	Run(Cmd(ID_RCON_MISC, 30).Text("go", RCON_NAME_SIZE).Raw(std::string(256, 't')));
	Run(Cmd(ID_RCON_MISC, 30).Text("go", RCON_NAME_SIZE).Raw(std::string("a\0b", 3)));
	Run(Cmd(ID_RCON_MISC, 30).Text(name, RCON_NAME_SIZE).Raw(std::string(255, 't')));
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(Printed(), (Strings{"long 255"}));
	size_t lines = 0;
	// Counting the log prefixes shows that refused commands are not logged at all.
	for (size_t at = out.find("RCON 0 "); at != std::string::npos; at = out.find("RCON 0 ", at + 1))
		++lines;
	EXPECT_EQ(lines, 1u) << out;
	EXPECT_NE(out.find("RCON 0 " + name + " " + std::string(255, 't') + "\n"), std::string::npos) << out;
}

// ------------------------------------------------------------ family 91

TEST_F(RconCommandsTest, WeatherRunsCallbackEventStoreEchoSend)
{
	// For weather the order is plugin callback, script event, game send, and then the console
	// echo; the new value is stored as sent.
	fake.pfnOnSend = [](const SentMessage& m) { Note("send " + m.name); };
	uint8_t old = CConfigLoader::GetWeather();
	Run(Cmd(ID_RCON_GAME, 0).U8(200));
	EXPECT_EQ(Steps(), (Strings{"plugin WeatherChange " + std::to_string(old) + " 200",
	                            "script onWeatherChange " + std::to_string(old) + " 200", "send SetWeather",
	                            "rcon SetWeather 0 200"}));
	EXPECT_EQ(CConfigLoader::GetWeather(), 200);
}

TEST_F(RconCommandsTest, Time255LeavesThatPartAlone)
{
	// Hour 255 leaves the hour as it was, so only SetMinute goes to the clients, and here the send
	// comes before the callback and the event.
	CConfigLoader::SetHour(7);
	CConfigLoader::SetMinute(0);
	Run(Cmd(ID_RCON_GAME, 1).U8(255).U8(15));
	EXPECT_EQ(CConfigLoader::GetHour(), 7);
	EXPECT_EQ(CConfigLoader::GetMinute(), 15);
	EXPECT_EQ(GameNames(), (Strings{"SetMinute"}));
	EXPECT_EQ(Steps(), (Strings{"send SetMinute", "plugin TimeChange 255 15", "script onTimeChange 255 15",
	                            "rcon SetTime 0 255 15"}));
	// After skipping the first byte, the notice carries the stored hour 7 rather than the 255 that
	// was sent.
	CRconReader in = Notices()[0].Reader();
	in.U8();
	EXPECT_EQ(in.U8(), 7);
	EXPECT_EQ(in.U8(), 15);

	Forget();
	// Hour 30 is stored as sent, and minute 255 means only SetHour is sent.
	Run(Cmd(ID_RCON_GAME, 1).U8(30).U8(255));
	EXPECT_EQ(CConfigLoader::GetHour(), 30) << "not range-tested";
	EXPECT_EQ(GameNames(), (Strings{"SetHour"}));
}

TEST_F(RconCommandsTest, WeaponShopSlotsOutsideTheShopAreIgnored)
{
	CAmmuPool* pShop = CAmmuPoolManager::New(3);
	// Two commands are ignored: slot 4 in shop 3, and shop 4, which does not exist. Every slot of
	// shop 3 then still reads 0.
	Run(Cmd(ID_RCON_GAME, 8).U8(3).U8(4).U32(22).U32(500));
	Run(Cmd(ID_RCON_GAME, 8).U8(4).U8(1).U32(22).U32(500));
	for (uint8_t slot = 0; slot < AMMU_WEAPON_SLOTS; ++slot)
		EXPECT_EQ(pShop->GetWeapon(slot), 0u);
	// Slot 1 gets weapon 22 at cost 500, and sub 3 enables it; shop changes send nothing to the
	// clients.
	Run(Cmd(ID_RCON_GAME, 8).U8(3).U8(1).U32(22).U32(500));
	Run(Cmd(ID_RCON_GAME, 3).U8(3).U8(1).Bit(true));
	EXPECT_EQ(pShop->GetWeapon(1), 22u);
	EXPECT_EQ(pShop->GetWeaponCost(1), 500u);
	EXPECT_TRUE(pShop->GetWeaponEnabled(1));
	EXPECT_TRUE(fake.sent.empty());
}

TEST_F(RconCommandsTest, RatesAndGameSettings)
{
	// The interval arrives in seconds and is stored in milliseconds, so 60 becomes 60000.
	Run(Cmd(ID_RCON_GAME, 6).Plain32(60));
	Run(Cmd(ID_RCON_GAME, 5).U8(9));
	EXPECT_EQ(CConfigLoader::GetWeatherRate(), 60000u);
	EXPECT_EQ(CConfigLoader::GetTimeRate(), 9);
	EXPECT_TRUE(fake.sent.empty());
	// Seconds that do not fit 32-bit milliseconds saturate, as WeatherRate in server.conf does.
	const std::pair<uint32_t, uint32_t> rates[] = {
		{0, 0}, {4294967, 4294967000u}, {4294968, UINT32_MAX}, {4294969, UINT32_MAX}, {UINT32_MAX, UINT32_MAX}};
	// 4294967 × 1000 = 4294967000 still fits in 32 bits, while 4294968 × 1000 = 4294968000 exceeds
	// 4294967295 and is stored as UINT32_MAX.
	for (auto [seconds, ms] : rates) {
		Run(Cmd(ID_RCON_GAME, 6).Plain32(seconds));
		EXPECT_EQ(CConfigLoader::GetWeatherRate(), ms) << seconds;
	}

	// Gravity, game speed and water level each send their own GameSettings message.
	Run(Cmd(ID_RCON_GAME, 9).Float(0.02f));
	Run(Cmd(ID_RCON_GAME, 10).Float(2.0f));
	Run(Cmd(ID_RCON_GAME, 11).Float(-3.0f));
	EXPECT_EQ(CConfigLoader::GetGravity(), 0.02f);
	// The record is packed: its fields are read by value.
	float speed = pGameSettings.fGameSpeed, water = pGameSettings.fWaterLevel;
	EXPECT_EQ(speed, 2.0f);
	EXPECT_EQ(water, -3.0f);
	EXPECT_EQ(GameNames(), (Strings{"GameSettings", "GameSettings", "GameSettings"}));

	Forget();
	// Sub 2 places marker 4 for every player. Sub 7 places marker 5 for player 2 only, so Ben gets
	// one text more than Ann.
	Run(Cmd(ID_RCON_GAME, 12).Bit(true));
	Run(Cmd(ID_RCON_GAME, 13).Bit(true));
	Run(Cmd(ID_RCON_GAME, 2).U8(4).Vec(1, 2, 3));
	Run(Cmd(ID_RCON_GAME, 7).U8(2).U8(5).Vec(1, 2, 3));
	EXPECT_TRUE(CConfigLoader::GetStuntBike());
	EXPECT_TRUE(CConfigLoader::GetShootInAir());
	ASSERT_EQ(Texts(2).size(), 4u);
	EXPECT_EQ(Texts(1).size(), 3u) << "the player's own marker goes to that player only";
}

// ------------------------------------------------------------ family 92

struct PlayerCase {
	// name labels failures, command is the message that is run, stored checks Ann's record
	// afterwards, and an empty texts list skips the check of what Ann receives.
	const char* name;
	Cmd command;
	std::function<bool(const CPlayerPool*)> stored;
	Strings texts;  // what every player (or the player alone) receives
};

TEST_F(RconCommandsTest, PlayerCommandsStoreAsReceivedThenTell)
{
	const PlayerCase cases[] = {
		{"health", Cmd(ID_RCON_PLAYER, 16).U8(1).U8(250), [](auto p) { return p->GetHealth() == 250; }, {"10 1 250"}},
		{"armour", Cmd(ID_RCON_PLAYER, 17).U8(1).U8(9), [](auto p) { return p->GetArmour() == 9; }, {"12 1 9"}},
		{"frozen", Cmd(ID_RCON_PLAYER, 18).U8(1).Bit(true), [](auto p) { return p->GetFrozen(); }, {"6 1 1"}},
		{"cash", Cmd(ID_RCON_PLAYER, 20).U8(1).I32(-7), [](auto p) { return p->GetCash() == -7; }, {"4 1 -7"}},
		{"skin", Cmd(ID_RCON_PLAYER, 27).U8(1).U8(44), [](auto p) { return p->GetSkin() == 44; }, {"28 1 44"}},
		{"score", Cmd(ID_RCON_PLAYER, 24).U8(1).I32(5), [](auto p) { return p->GetScore() == 5; }, {}},
		{"mute", Cmd(ID_RCON_PLAYER, 31).U8(1).Bit(true), [](auto p) { return p->GetMuted(); }, {}},
		{"weapon sync", Cmd(ID_RCON_PLAYER, 33).U8(1).Bit(true), [](auto p) { return p->GetWeaponSyncBlocked(); }, {}},
		{"ignores itself", Cmd(ID_RCON_PLAYER, 32).U8(1).U8(1).Bit(true), [](auto p) { return p->GetIgnored(1); }, {}},
		{"weapon", Cmd(ID_RCON_PLAYER, 19).U8(1).U8(24).U32(300), [](auto p) { return p->GetWeapon() == 24; }, {}},
		{"green", Cmd(ID_RCON_PLAYER, 41).U8(1).Bit(true), [](auto p) { return p->GetGreenScanLines(); }, {"24 1 1"}},
		{"wanted", Cmd(ID_RCON_PLAYER, 44).U8(1).U8(4), [](auto p) { return p->GetWantedLevel() == 4; }, {}},
		{"stunt", Cmd(ID_RCON_PLAYER, 45).U8(1).Bit(true), [](auto p) { return p->GetStuntBike(); }, {}},
	};
	// Each case starts from a cleared trace and must never produce a console answer.
	for (const PlayerCase& c : cases) {
		Forget();
		Run(c.command);
		CPlayerPool* pAnn = CPlayerPoolManager::Find(1u);
		EXPECT_TRUE(c.stored(pAnn)) << c.name;
		if (!c.texts.empty()) {
			EXPECT_EQ(Texts(1), c.texts) << c.name;
		}
		EXPECT_TRUE(console.sent.empty()) << c.name;
	}
	// The cases left Ann's score at 5, and two sub-25 commands and one sub-26 command bring it to
	// 6.
	Run(Cmd(ID_RCON_PLAYER, 25).U8(1));
	Run(Cmd(ID_RCON_PLAYER, 25).U8(1));
	Run(Cmd(ID_RCON_PLAYER, 26).U8(1));
	EXPECT_EQ(CPlayerPoolManager::Find(1u)->GetScore(), 6);
	// A missing player: fields read, nothing done.
	Forget();
	// Player 9 is absent, and none of these three commands may send anything to the clients.
	Run(Cmd(ID_RCON_PLAYER, 16).U8(9).U8(1));
	Run(Cmd(ID_RCON_PLAYER, 28).U8(1));
	Run(Cmd(ID_RCON_PLAYER, 30).U8(1));
	EXPECT_TRUE(fake.sent.empty());
}

TEST_F(RconCommandsTest, APlayerMovedWhileDrivingStaysInTheVehicle)
{
	CVehiclePool* pCar = AddVehicle();
	// Ann is made driver of the car before the move.
	Run(Cmd(ID_RCON_PLAYER, 22).U8(1).U8(pCar->GetID()));
	ASSERT_EQ(pCar->GetDriver(), 1);
	Forget();
	// The move keeps Ann as the car's driver, and Ben is told once with a text beginning "1 1 ". X
	// is compared within a tolerance rather than exactly.
	Run(Cmd(ID_RCON_PLAYER, 15).U8(1).Vec(100, 200, 30).U8(2));
	CPlayerPool* pAnn = CPlayerPoolManager::Find(1u);
	EXPECT_NEAR(pAnn->GetX(), 100.0f, 0.05f);
	EXPECT_EQ(pCar->GetDriver(), 1);
	ASSERT_EQ(Texts(2).size(), 1u);
	EXPECT_EQ(Texts(2)[0].substr(0, 4), "1 1 ");
}

TEST_F(RconCommandsTest, PuttingInAVehicleAnotherDrivesIsRefusedAndTheOldSeatIsFreed)
{
	CVehiclePool* pFirst = AddVehicle();
	CVehiclePool* pSecond = AddVehicle();
	// Ben drives the second car and Ann the first.
	Run(Cmd(ID_RCON_PLAYER, 22).U8(2).U8(pSecond->GetID()));
	Run(Cmd(ID_RCON_PLAYER, 22).U8(1).U8(pFirst->GetID()));
	Forget();
	// Putting Ann into Ben's car is refused: nothing is sent, and Ann keeps the first car.
	Run(Cmd(ID_RCON_PLAYER, 22).U8(1).U8(pSecond->GetID()));
	EXPECT_EQ(pSecond->GetDriver(), 2);
	EXPECT_EQ(pFirst->GetDriver(), 1);
	EXPECT_TRUE(fake.sent.empty());

	Run(Cmd(ID_RCON_PLAYER, 22).U8(2).U8(pFirst->GetID()));
	EXPECT_EQ(pFirst->GetDriver(), 1) << "Ann still drives it";
	CVehiclePool* pThird = AddVehicle();
	// A free car is accepted. The first car's driver then reads 255, and only this entry is
	// traced.
	Run(Cmd(ID_RCON_PLAYER, 22).U8(1).U8(pThird->GetID()));
	EXPECT_EQ(pThird->GetDriver(), 1);
	EXPECT_EQ(pFirst->GetDriver(), 255);
	EXPECT_EQ(TraceOf("rcon EnterVehicle"), (Strings{"rcon EnterVehicle 1 " + std::to_string(pThird->GetID())}));
}

TEST_F(RconCommandsTest, PuttingInAVehicleRaisesTheEntryThenTellsEveryPlayer)
{
	CVehiclePool* pCar = AddVehicle();
	std::string strCar = std::to_string(pCar->GetID());
	Forget();
	Run(Cmd(ID_RCON_PLAYER, 22).U8(1).U8(pCar->GetID()));
	// For entering a car the order is rcon notice, script event, plugin callback, and then the
	// game send; Ben sees "9 1" followed by the car id.
	EXPECT_EQ(Steps(), (Strings{"rcon EnterVehicle 1 " + strCar, "script onPlayerEnterVehicle false",
	                            "plugin PlayerEnterVehicle 1 " + strCar + " false", "send Set"}));
	EXPECT_EQ(Texts(2), (Strings{"9 1 " + strCar}));
}

TEST_F(RconCommandsTest, PickupRespawnForOnePlayerIsOneMessageBothWays)
{
	CPickupPool* p = CPickupPoolManager::New(4);
	p->SetModel(1240);
	// The player-family command and the pickup-family command produce byte-identical PickupSpawn
	// messages, each sent only to Ben.
	Run(Cmd(ID_RCON_PLAYER, 29).U8(2).Plain32(4));
	std::vector<SentMessage> first = To(2, "PickupSpawn");
	Forget();
	Run(Cmd(ID_RCON_PICKUP, 6).U8(2).Plain32(4));
	std::vector<SentMessage> second = To(2, "PickupSpawn");
	ASSERT_EQ(first.size(), 1u);
	ASSERT_EQ(second.size(), 1u);
	EXPECT_EQ(first[0].bytes, second[0].bytes);
	EXPECT_EQ(fake.sent.size(), 1u);
}

// ------------------------------------------------------------ family 93

TEST_F(RconCommandsTest, RespawnAtLeavesTheSpawnPoseForALaterRespawn)
{
	// The car is given a spawn pose that differs from where it stands.
	CVehiclePool* pCar = AddVehicle(130, 5, 5);
	pCar->SetSpawnX(1);
	pCar->SetSpawnY(2);
	pCar->SetSpawnZ(3);
	pCar->SetSpawnRotation(90);
	pCar->SetHealth(200);
	pCar->SetBeenUsed(true);
	uint8_t id = pCar->GetID();
	// Respawning at a given place sets position and rotation, restores health to 1000, clears the
	// used flag, and spawns the car for every player; the stored spawn pose is left unchanged.
	Run(Cmd(ID_RCON_VEHICLE, 6).U8(id).Vec(50, 60, 70).Float(45));
	EXPECT_NEAR(pCar->GetX(), 50.0f, 0.05f);
	EXPECT_EQ(pCar->GetRotation(), 45.0f);
	EXPECT_EQ(pCar->GetHealth(), 1000.0f);
	EXPECT_FALSE(pCar->GetBeenUsed());
	EXPECT_EQ(To(1, "VehicleSpawn").size(), 1u);
	EXPECT_EQ(To(2, "VehicleSpawn").size(), 1u);
	EXPECT_EQ(Steps(), (Strings{"send VehicleSpawn", "plugin VehicleRespawn " + std::to_string(id),
	                            "script onVehicleRespawn"}));

	// A plain respawn goes back to that spawn pose: X 1 and rotation 90.
	Run(Cmd(ID_RCON_VEHICLE, 5).U8(id));
	EXPECT_EQ(pCar->GetX(), 1.0f);
	EXPECT_EQ(pCar->GetRotation(), 90.0f);
}

TEST_F(RconCommandsTest, RespawnAsChangesTheModelCountsAndRefusesUnknownModels)
{
	CVehiclePool* pCar = AddVehicle(130);
	uint8_t before130 = CVehiclePoolManager::GetModelCount(130);
	// Model 237 is refused: the model, position and sends all stay as they were.
	Run(Cmd(ID_RCON_VEHICLE, 7).U8(pCar->GetID()).U8(237).Vec(9, 9, 9).Float(0));
	EXPECT_EQ(pCar->GetModel(), 130);
	EXPECT_NE(pCar->GetX(), 9.0f);
	EXPECT_TRUE(fake.sent.empty());
	// Model 150 is accepted, and the per-model counts move by one from 130 to 150.
	Run(Cmd(ID_RCON_VEHICLE, 7).U8(pCar->GetID()).U8(150).Vec(9, 9, 9).Float(0));
	EXPECT_EQ(pCar->GetModel(), 150);
	EXPECT_EQ(CVehiclePoolManager::GetModelCount(130), before130 - 1);
	EXPECT_EQ(CVehiclePoolManager::GetModelCount(150), 1);
}

TEST_F(RconCommandsTest, VehicleLockHealthEngineAndPlace)
{
	CVehiclePool* pCar = AddVehicle();
	uint8_t id = pCar->GetID();
	Run(Cmd(ID_RCON_VEHICLE, 1).U8(id).Bit(true));
	Run(Cmd(ID_RCON_VEHICLE, 3).U8(id).Float(321.5f));
	Run(Cmd(ID_RCON_VEHICLE, 2).U8(id));
	Run(Cmd(ID_RCON_VEHICLE, 0).U8(id).Vec(10, 0, 0));
	// Vehicle 99 does not exist, so this health change is ignored. Ann therefore receives four
	// texts: lock, health, sub 2 and move.
	Run(Cmd(ID_RCON_VEHICLE, 3).U8(99).Float(1.0f));
	EXPECT_TRUE(pCar->GetLocked());
	EXPECT_EQ(pCar->GetHealth(), 321.5f);
	EXPECT_NEAR(pCar->GetX(), 10.0f, 0.01f);
	Strings texts = Texts(1);
	ASSERT_EQ(texts.size(), 4u);
	EXPECT_EQ(texts[0].substr(0, 4), "3 " + std::to_string(id) + " ");
	EXPECT_EQ(texts[2], "18 " + std::to_string(id));
}

// ------------------------------------------------------------ family 94

TEST_F(RconCommandsTest, CreatedPickupsAreSpawnedForPlayersAndAnnouncedToConsoles)
{
	Run(Cmd(ID_RCON_PICKUP, 0).Plain32(1240).Vec(1, 2, 3));
	ASSERT_EQ(CPickupPoolManager::Count(), 1u);
	ASSERT_EQ(Keys(), (Strings{"94/0"}));
	CRconReader in = Notices()[0].Reader();
	// The notice carries the new id and then the model, both as plain 32-bit values.
	uint32_t id = in.PlainU32();
	EXPECT_EQ(in.PlainU32(), 1240u);
	EXPECT_EQ(To(1, "PickupSpawn").size(), 1u);
	EXPECT_EQ(To(2, "PickupSpawn").size(), 1u);

	Forget();
	// Sub 4 stores 255 seconds as 255000 ms, and sub 5 sets the global respawn time, 7 giving 7000
	// ms.
	Run(Cmd(ID_RCON_PICKUP, 3).Plain32(id).Bit(true));
	Run(Cmd(ID_RCON_PICKUP, 4).Plain32(id).U8(255));
	Run(Cmd(ID_RCON_PICKUP, 5).U8(7));
	CPickupPool* p = CPickupPoolManager::Find(id);
	EXPECT_TRUE(p->GetOneTime());
	EXPECT_EQ(p->GetRespawnTime(), 255000u);
	EXPECT_EQ(CConfigLoader::GetPickupRespawnTime(), 7000u);
	Run(Cmd(ID_RCON_PICKUP, 1).Plain32(id));
	EXPECT_EQ(To(1, "PickupSpawn").size(), 1u);
	EXPECT_EQ(To(2, "PickupSpawn").size(), 1u);

	Forget();
	// Removing a pickup sends PickedUp to the clients but answers no console and raises no
	// callback or event.
	Run(Cmd(ID_RCON_PICKUP, 2).Plain32(id));
	EXPECT_EQ(CPickupPoolManager::Find(id), nullptr);
	EXPECT_EQ(GameNames(), (Strings{"PickedUp"}));
	EXPECT_TRUE(console.sent.empty());
	EXPECT_TRUE(TraceOf("plugin").empty()) << "no callback";
	EXPECT_TRUE(TraceOf("script").empty()) << "no event";
}

TEST_F(RconCommandsTest, AFullPickupTableMakesNothing)
{
	// New() is called until it returns null, which fills every slot of the pickup table.
	while (CPickupPoolManager::New())
		;
	Forget();
	Run(Cmd(ID_RCON_PICKUP, 0).Plain32(1240).Vec(1, 2, 3));
	EXPECT_TRUE(fake.sent.empty());
	EXPECT_TRUE(console.sent.empty());
}

// ------------------------------------------------------------ hostile input

TEST_F(RconCommandsTest, HostileMessagesAreDroppedWithoutHarm)
{
	// This copies the used bytes of a stream, so that a message can be fed as raw bytes or cut
	// short.
	auto bytes = [](const netkit::BitStream& bs) {
		return std::vector<unsigned char>(bs.GetData(), bs.GetData() + bs.GetNumberOfBytesUsed());
	};
	// These cover an unknown family, a sub-id with no handler, an out-of-range sub-id, and a
	// sub-id cut off after its first bit.
	std::vector<std::vector<unsigned char>> messages = {
		{95},                                   // no such family
		bytes(RconPacket(ID_RCON_GAME, 4)),     // a sub-id without a handler
		bytes(RconPacket(ID_RCON_PLAYER, 200)),
		{ID_RCON_MISC, 0x80},                   // a sub-id cut short: sub-id 0, none
	};
	for (const auto& m : messages) {
		Forget();
		FeedConsole(0, m.data(), m.size());
		EXPECT_TRUE(fake.sent.empty());
		EXPECT_TRUE(console.sent.empty());
	}

	// A text that cannot be read whole reads as the empty text: never as the bits
	// that happen to follow.
	netkit::BitStream huge = RconPacket(ID_RCON_MISC, 10);  // a chat text of 65535 bits
	// The header claims 65535 bits of text but supplies only 32 bits.
	huge.WriteCompressed(uint16_t{0xFFFF});
	huge.Write(uint32_t{0x41414141});
	netkit::BitStream cut = RconPacket(ID_RCON_MISC, 10);
	WriteText(cut, "a text long enough to be cut in two", RCON_TEXT_SIZE);
	std::vector<unsigned char> half = bytes(cut);
	// Halving the bytes cuts the text in the middle.
	half.resize(half.size() / 2);
	for (const auto& m : {bytes(huge), half}) {
		Forget();
		FeedConsole(0, m.data(), m.size());
		// The echo is still sent, with its first byte 0 and an empty text.
		ASSERT_EQ(Keys(), (Strings{"90/10"}));
		CRconReader echo = Notices()[0].Reader();
		EXPECT_EQ(echo.U8(), 0);
		char text[RCON_TEXT_SIZE];
		echo.Text(text, sizeof(text));
		EXPECT_STREQ(text, "");
	}

	// Every sub-id of every family with no fields at all.
	for (uint8_t family = ID_RCON_MISC; family <= ID_RCON_PICKUP; ++family)
		for (int sub = 0; sub < 64; ++sub)
			Send(0, RconPacket(family, static_cast<uint8_t>(sub)));
	// The console is still in its pool after all these empty commands.
	EXPECT_NE(CRconPoolManager::Find(0u), nullptr);
}

TEST_F(RconCommandsTest, NonFiniteNumbersChangeNothing)
{
	CVehiclePool* pCar = AddVehicle(130, 5, 5);
	float gravity = CConfigLoader::GetGravity();
	// A vector whose magnitude is NaN: the reader would give NaN components.
	auto nanVector = [](Cmd& cmd) { cmd.Float(NAN).Plain16(1).Plain16(2).Plain16(3); };
	// Three commands carry non-finite values: Ann is moved by a NaN vector, the car is respawned
	// with an infinite rotation, and a pickup is created at a NaN vector.
	Cmd move(ID_RCON_PLAYER, 15);
	move.U8(1);
	nanVector(move);
	Cmd respawn(ID_RCON_VEHICLE, 6);
	respawn.U8(pCar->GetID()).Vec(1, 2, 3).Float(INFINITY);
	Cmd pickup(ID_RCON_PICKUP, 0);
	pickup.Plain32(1240);
	nanVector(pickup);
	Forget();
	for (const Cmd* cmd : {&move, &respawn, &pickup})
		Run(*cmd);
	// NaN gravity and negative infinite health are also sent. Afterwards gravity, the car's place
	// and health, the pickup count and Ann's X are all unchanged, and nothing is sent.
	Run(Cmd(ID_RCON_GAME, 9).Float(NAN));
	Run(Cmd(ID_RCON_VEHICLE, 3).U8(pCar->GetID()).Float(-INFINITY));
	EXPECT_EQ(CConfigLoader::GetGravity(), gravity);
	EXPECT_EQ(pCar->GetX(), 5.0f);
	EXPECT_EQ(pCar->GetHealth(), 1000.0f);
	EXPECT_EQ(CPickupPoolManager::Count(), 0u);
	EXPECT_EQ(CPlayerPoolManager::Find(1u)->GetX(), 0.0f);
	EXPECT_TRUE(fake.sent.empty());
}

} // namespace
