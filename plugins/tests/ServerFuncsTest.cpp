// The server function table as a plug-in sees it: settings, messages, kick and ban, players,
// vehicles and pickups, read at the game endpoint's sends; and the rule that only a handle naming
// a live record counts.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include <netkit/netkit.h>

#include "ConfigLoader.h"
#include "Feed.h"
#include "PickupPool.h"
#include "PlayerPool.h"
#include "PluginFixture.h"
#include "PluginManager.h"
#include "PluginTestHooks.h"
#include "Protocol.h"
#include "Server.h"
#include "VehiclePool.h"

namespace {

using Lines = std::vector<std::string>;

// Fixture shared by these tests. Each test starts with a zeroed server-info buffer and a
// game-settings record refilled from the configuration. S is the plug-in table, reached after
// InitPlugins has opened it.
class ServerFuncsTest : public PluginFixture {
protected:
	// The base SetUp runs first. Only then are both globals zeroed and the settings refilled, so
	// values stored by an earlier test are gone before this one reads them.
	void SetUp() override
	{
		PluginFixture::SetUp();
		memset(pServerInfo, 0, sizeof(pServerInfo));
		memset(&pGameSettings, 0, sizeof(pGameSettings));
		CConfigLoader::FillGameSettings();
	}

	// Reads the name field of pServerInfo as a C string. After the memset in SetUp, any shorter
	// text is followed by zero bytes.
	static std::string InfoName() { return reinterpret_cast<const char*>(pServerInfo + SERVER_INFO_NAME); }
	static std::string InfoMap() { return reinterpret_cast<const char*>(pServerInfo + SERVER_INFO_MAP); }
	// One slot call and the sends it must make, in order; {} when it must send nothing.
	struct SendCase {
		// Label passed to SCOPED_TRACE, so a failing expectation names its case.
		const char* name;
		std::function<void()> call;
		Lines sent;
	};
	// Cases run in order against shared state. The sent log is cleared before each call, so a
	// case's expectation covers only its own sends. A later case still sees what an earlier one
	// stored: SetPlayerHealth 40 follows 150, and the read-back finds 40.
	void ExpectSends(const std::vector<SendCase>& cases)
	{
		for (const SendCase& c : cases) {
			SCOPED_TRACE(c.name);
			ClearSent();
			c.call();
			EXPECT_EQ(Sent(), c.sent);
		}
	}

	// InitPlugins opens the table before pServer is dereferenced. A test that closes the table
	// reopens it by calling InitPlugins again.
	static ServerFuncTable& Table()
	{
		CPluginManager::InitPlugins();
		return *pServer;
	}

	// A member initializer runs while the fixture is constructed, before SetUp. So InitPlugins
	// runs ahead of PluginFixture::SetUp in every test.
	ServerFuncTable& S = Table();
};

TEST_F(ServerFuncsTest, ServerNameIsCutToItsFieldEverywhereAndALongerOneIgnored)
{
	// A three-character name lands in three places: the length byte, the info name field and the
	// configuration.
	S.SetServerName("abc");
	EXPECT_EQ(pServerInfo[SERVER_INFO_NAMELEN], 3);
	EXPECT_EQ(InfoName(), "abc");
	EXPECT_STREQ(CConfigLoader::GetServerName(), "abc");

	// A 128-character name is accepted but kept to 127 characters. The 129-character one that
	// follows is refused outright, so the 127 n's remain.
	const std::string longName(128, 'n');
	S.SetServerName(longName.c_str());
	const std::string cut(127, 'n');
	// Over 128 characters: ignored.
	S.SetServerName(std::string(129, 'x').c_str());
	EXPECT_EQ(pServerInfo[SERVER_INFO_NAMELEN], 127);
	EXPECT_EQ(InfoName(), cut);
	EXPECT_EQ(CConfigLoader::GetServerName(), cut);
	// 128 bytes hold the 127 kept characters plus the terminator.
	char szName[128];
	S.GetServerName(szName);
	EXPECT_EQ(szName, cut);
}

// The endpoint's password as the joining clients meet it: none after "none" or an empty text;
// a password longer than the field changes nothing.
TEST_F(ServerFuncsTest, PasswordReachesTheEndpointAndTheAdvertisedFlag)
{
	// The fields are the text given, the advertised password byte, the configuration's text and
	// the endpoint's password. std::nullopt means the endpoint has none.
	struct Case {
		std::string given;
		uint8_t flag;
		std::string stored;
		std::optional<std::string> endpoint;
	} cases[] = {
		{"secret", 1, "secret", "secret"},
		{"", 0, "none", std::nullopt},
		{"None", 1, "None", "None"},
		{"none", 0, "none", std::nullopt},
		{std::string(31, 'p'), 1, std::string(31, 'p'), std::string(31, 'p')},
		{std::string(32, 'q'), 1, std::string(31, 'p'), std::string(31, 'p')}, // ignored
	};
	// Rows depend on their order: the 32-character row expects the 31 p's stored by the row before
	// it. Only the lowercase "none" and the empty text clear the password; "None" is kept as a
	// real password.
	for (const Case& c : cases) {
		SCOPED_TRACE(c.given);
		S.SetPassword(c.given.c_str());
		EXPECT_EQ(pServerInfo[SERVER_INFO_PASSWORD], c.flag);
		EXPECT_EQ(CConfigLoader::GetPassword(), c.stored);
		EXPECT_EQ(m_fake.password, c.endpoint);
		char szPassword[32];
		S.GetPassword(szPassword);
		EXPECT_EQ(szPassword, c.stored);
	}
	// A null text leaves the last accepted password on the endpoint. Setting passwords sends
	// nothing to players.
	S.SetPassword(nullptr);
	EXPECT_EQ(m_fake.password, std::string(31, 'p'));
	EXPECT_EQ(Sent(), Lines{});
}

TEST_F(ServerFuncsTest, GamemodeAndMapNamesOverTheirLimitChangeNothing)
{
	S.SetGamemodeName("Race");
	S.SetMapName("Harbour");
	// 65-character texts are refused for both the gamemode and the map, so "Race" and "Harbour"
	// stay.
	S.SetGamemodeName(std::string(65, 'g').c_str());
	S.SetMapName(std::string(65, 'm').c_str());
	char szText[64];
	S.GetGamemodeName(szText);
	EXPECT_STREQ(szText, "Race");
	EXPECT_STREQ(reinterpret_cast<const char*>(pServerInfo + SERVER_INFO_GAMEMODE), "Race");
	S.GetMapName(szText);
	EXPECT_STREQ(szText, "Harbour");

	// The map field keeps 31 characters; the configuration's map number stays.
	const uint8_t ucMap = CConfigLoader::GetMap();
	// 40 characters are not refused but cut to 31, both in the getter and in the info map field.
	S.SetMapName(std::string(40, 'm').c_str());
	S.GetMapName(szText);
	EXPECT_EQ(std::string(szText), std::string(31, 'm'));
	EXPECT_EQ(InfoMap(), std::string(31, 'm'));
	EXPECT_EQ(CConfigLoader::GetMap(), ucMap);
}

TEST_F(ServerFuncsTest, SettingsGettersAndShutdown)
{
	CConfigLoader::SetListenPort(6000);
	CConfigLoader::SetListenIP("10.0.0.1");
	uint16_t usPort = 0, usRconPort = 0, usUsers = 0;
	// Preset to 7 so that a getter writing nothing is told apart from one writing 0.
	uint8_t ucRcon = 7, ucFriendlyFire = 7;
	char szIP[16];
	S.GetListenPort(&usPort);
	S.GetListenIP(szIP);
	S.GetRconPort(&usRconPort);
	S.GetRconMaxUsers(&usUsers);
	S.GetRconEnabled(&ucRcon);
	S.GetFriendlyFire(&ucFriendlyFire);
	EXPECT_EQ(usPort, 6000);
	EXPECT_STREQ(szIP, "10.0.0.1");
	EXPECT_EQ(usRconPort, CConfigLoader::GetRconPort());
	EXPECT_EQ(usUsers, CConfigLoader::GetRconMaxUsers());
	EXPECT_EQ(ucRcon, CConfigLoader::GetRconEnabled() ? 1 : 0);
	EXPECT_EQ(ucFriendlyFire, 0);
	// Only checks that a null out-pointer does not crash; there is nothing to compare.
	S.GetListenPort(nullptr); // a null out-pointer is skipped

	// bRunning is global, so its value is saved and restored to keep Shutdown's effect out of
	// later tests.
	const bool bWasRunning = bRunning;
	bRunning = true;
	S.Shutdown();
	EXPECT_FALSE(bRunning);
	bRunning = bWasRunning;
}

TEST_F(ServerFuncsTest, MessagesReachTheirRecipients)
{
	// Two players: id 1 is the sender or announce target, id 2 the recipient.
	CPlayerPool* pFrom = NewPlayer(1);
	CPlayerPool* pTo = NewPlayer(2);
	// Empty or null texts send nothing. ClientMessage packs the colour as hex followed by 00, so
	// 255, 0, 128 reads ff008000. Announce reaches only its player, while Announce2 goes to
	// everyone with the player's id.
	ExpectSends({
		{"Message", [&] { S.Message("hello"); }, {"AdminChat all: hello"}},
		{"Message empty", [&] { S.Message(""); }, {}},
		{"Message null", [&] { S.Message(nullptr); }, {}},
		{"MessagePlayer", [&] { S.MessagePlayer(H(pTo), "you"); }, {"AdminChat to 2: you"}},
		{"MessageAllExcept", [&] { S.MessageAllExcept(H(pTo), "not you"); }, {"AdminChat but 2: not you"}},
		{"PrivMessage", [&] { S.PrivMessage(H(pTo), "pm"); }, {"MsgChat to 2: 200 2 PMpm"}},
		{"ClientMessage", [&] { S.ClientMessage(H(pTo), "red", 255, 0, 128); }, {"ClientMessage to 2: ff008000 red"}},
		{"ClientMessage empty", [&] { S.ClientMessage(H(pTo), "", 1, 2, 3); }, {}},
		{"ClientMessageToAll", [&] { S.ClientMessageToAll("all", 1, 2, 3); }, {"ClientMessage all: 01020300 all"}},
		{"Announce", [&] { S.Announce(H(pFrom), "small"); }, {"Set to 1: 13 1 small"}},
		{"Announce2", [&] { S.Announce2(H(pFrom), "big"); }, {"Set all: 14 1 big"}},
		{"SendPlayerMessage", [&] { S.SendPlayerMessage(H(pFrom), H(pTo), "psst"); }, {"Chat to 2: 1 psst"}},
		{"SendPlayerMessage no sender", [&] { S.SendPlayerMessage(nullptr, H(pTo), "x"); }, {}},
		{"SendPlayerMessage no recipient", [&] { S.SendPlayerMessage(H(pFrom), nullptr, "x"); }, {}},
	});
}

TEST_F(ServerFuncsTest, KickAndBanRunTheServersSequence)
{
	// recorder_a logs callbacks such as PlayerPart with prefix "a".
	ASSERT_TRUE(CPluginManager::RequestLoad("recorder_a"));
	CPlayerPool* pKicked = NewPlayer(5);
	CPlayerPool* pBanned = NewPlayer(6);
	// The argument texts and the IP are taken now, because both records are removed by the kick
	// and the ban.
	const std::string kicked = ArgText(pKicked);
	const std::string banned = ArgText(pBanned);
	const std::string strBannedIP = pBanned->GetIP();
	// Sends are logged next to callbacks, so the expectation fixes their order.
	LogSends();
	Log().clear();

	// Each removal runs the same sequence: a notice, ServerQuit with reason 2, then PlayerPart.
	// The reason is 2 after a kick and 3 after a ban.
	S.KickPlayer(H(pKicked));
	S.BanPlayer(H(pBanned));
	EXPECT_EQ(Log(), (Lines{"sent Kicked all: 5", "sent ServerQuit all: 5 2", "a PlayerPart " + kicked + " 2",
	                        "sent Banned all: 6", "sent ServerQuit all: 6 2", "a PlayerPart " + banned + " 3"}));
	// The endpoint closed both connections in call order, and neither record can be found
	// afterwards.
	EXPECT_EQ(m_fake.closed, (std::vector<netkit::PlayerID>{AddressOf(5), AddressOf(6)}));
	EXPECT_EQ(CPlayerPoolManager::Find(5), nullptr);
	EXPECT_EQ(CPlayerPoolManager::Find(6), nullptr);
	// bans.lst holds only the banned player's IP and a newline; the kick wrote nothing to it.
	std::ifstream bans("bans.lst");
	std::stringstream content;
	content << bans.rdbuf();
	EXPECT_EQ(content.str(), strBannedIP + "\n");
}

// At exit, once the world is released, the table is closed: a plug-in thread's last calls and its
// Shutdown's reach nothing, and only the console printers still print.
TEST_F(ServerFuncsTest, AClosedTableDoesNothingButPrint)
{
	CPlayerPool* p = NewPlayer(3);
	CPluginManager::CloseTable();
	// Each out-value starts as 77 so that a closed-table getter can be seen to write nothing.
	uint8_t ucCount = 77, ucHealth = 77;
	char szName[24] = "untouched";
	S.GetPlayerCount(&ucCount);
	S.GetPlayerHealth(H(p), &ucHealth);
	S.GetPlayerName(H(p), szName);
	EXPECT_EQ(ucCount, 77);
	EXPECT_EQ(ucHealth, 77);
	EXPECT_STREQ(szName, "untouched");
	EXPECT_EQ(S.FindPlayer(3), nullptr);
	EXPECT_EQ(S.CreatePickup(366, 1, 2, 3), nullptr);
	S.SetWeather(4);
	S.KickPlayer(H(p));
	EXPECT_EQ(Sent(), Lines{});
	// The player is still in the pool, the kick did nothing, and CreatePickup added no pickup.
	EXPECT_EQ(CPlayerPoolManager::Find(3), p);
	EXPECT_EQ(CPickupPoolManager::Count(), 0u);

	// Standard output is captured to show all four printers still write while the table is closed.
	testing::internal::CaptureStdout();
	S.Print("%s", 3, "one");
	S.Print2("two", 3);
	S.PrintC("TAG", 3, "%s", "three");
	S.PrintC2("TAG", 3, "four");
	const std::string printed = testing::internal::GetCapturedStdout();
	for (const char* szText : {"one", "two", "three", "four"})
		EXPECT_NE(printed.find(szText), std::string::npos) << szText << " in " << printed;

	// After reopening, the count reads 1 again: closing the table left player 3 in place.
	CPluginManager::InitPlugins(); // opens it again
	S.GetPlayerCount(&ucCount);
	EXPECT_EQ(ucCount, 1);
}

TEST_F(ServerFuncsTest, ClockWeatherAndRatesWithoutRangeChecksOrEvents)
{
	ASSERT_TRUE(CPluginManager::RequestLoad("recorder_a"));
	Log().clear();
	// 30 and 99 are kept as given, with no range check. The change goes out as two sends, hour
	// then minute.
	S.SetTime(30, 99);
	uint8_t ucHour = 0, ucMinute = 0;
	S.GetTime(&ucHour, &ucMinute);
	EXPECT_EQ(ucHour, 30);
	EXPECT_EQ(ucMinute, 99);
	EXPECT_EQ(Sent(), (Lines{"SetHour all: 30", "SetMinute all: 99"}));

	ClearSent();
	S.SetWeather(4);
	uint8_t ucWeather = 0;
	S.GetWeather(&ucWeather);
	EXPECT_EQ(ucWeather, 4);
	EXPECT_EQ(Sent(), Lines{"SetWeather all: 4"});

	ClearSent();
	// Both rates are stored in the configuration only; neither is sent.
	S.SetTimeRate(9);
	S.SetWeatherRate(0);
	EXPECT_EQ(Sent(), Lines{});
	// A rate of 0 is stored as 0, not replaced.
	EXPECT_EQ(CConfigLoader::GetTimeRate(), 9);
	EXPECT_EQ(CConfigLoader::GetWeatherRate(), 0u);
	// No TimeChange or WeatherChange callback follows a change made through the table.
	EXPECT_EQ(Log(), Lines{});
}

TEST_F(ServerFuncsTest, MarkersForEveryoneAndForOne)
{
	CPlayerPool* p = NewPlayer(3);
	CPlayerPool* pRecipient = NewPlayer(4);
	// Global markers go to all, and the ForPlayer and Local forms go to recipient 4 only. Player
	// markers carry the marked player's id, 3, then the colour 5. A null recipient sends nothing.
	ExpectSends({
		{"CreateMarker", [&] { S.CreateMarker(2, 1, 2.5f, -3); }, {"Set all: 16 2 1.000000 2.500000 -3.000000"}},
		{"CreateMarkerForPlayer", [&] { S.CreateMarkerForPlayer(H(pRecipient), 2, 0, 0, 0); },
		 {"Set to 4: 16 2 0.000000 0.000000 0.000000"}},
		{"SetPlayerMarker", [&] { S.SetPlayerMarker(H(p), 5); }, {"Set all: 11 3 5"}},
		{"RemovePlayerMarker", [&] { S.RemovePlayerMarker(H(p)); }, {"Set all: 7 3"}},
		{"SetPlayerLocalMarker", [&] { S.SetPlayerLocalMarker(H(p), H(pRecipient), 5); }, {"Set to 4: 11 3 5"}},
		{"RemovePlayerLocalMarker", [&] { S.RemovePlayerLocalMarker(H(p), H(pRecipient)); }, {"Set to 4: 7 3"}},
		{"SetPlayerLocalMarker no recipient", [&] { S.SetPlayerLocalMarker(H(p), nullptr, 5); }, {}},
	});
}

TEST_F(ServerFuncsTest, GameSettingsStoreTheFlagCopyTheByteAndSendTheRecord)
{
	// Each row pairs the table's setter and getter with the configuration getter and the flag's
	// byte inside pGameSettings.
	struct Flag {
		const char* name;
		void (*set)(uint8_t);
		void (*get)(uint8_t*);
		bool (*config)();
		const uint8_t* field;
	} flags[] = {
		{"TaxiBoostJump", S.SetTaxiBoostJump, S.GetTaxiBoostJump, CConfigLoader::GetTaxiBoostJump, &pGameSettings.bTaxiBoostJump},
		{"DriveOnWater", S.SetDriveOnWater, S.GetDriveOnWater, CConfigLoader::GetDriveOnWater, &pGameSettings.bDriveOnWater},
		{"FastSwitch", S.SetFastSwitch, S.GetFastSwitch, CConfigLoader::GetFastSwitch, &pGameSettings.bFastSwitch},
		{"JumpSwitch", S.SetJumpSwitch, S.GetJumpSwitch, CConfigLoader::GetJumpSwitch, &pGameSettings.bJumpSwitch},
		{"DisableDriveby", S.SetDisableDriveby, S.GetDisableDriveby, CConfigLoader::GetDrivebyDisabled, &pGameSettings.bDisableDriveby},
		{"PerfectHandling", S.SetPerfectHandling, S.GetPerfectHandling, CConfigLoader::GetPerfectHandling, &pGameSettings.bPerfectHandling},
		{"FlyingCars", S.SetFlyingCars, S.GetFlyingCars, CConfigLoader::GetFlyingCars, &pGameSettings.bFlyingCars},
	};
	// Byte view of the record. It is used to find a flag's offset and to compare with the bytes
	// sent.
	const auto* pRecord = reinterpret_cast<const unsigned char*>(&pGameSettings);
	for (const Flag& f : flags) {
		SCOPED_TRACE(f.name);
		// 2 checks the non-zero case. The record byte keeps 2, while the getter reads 1 and the
		// configuration reads true. The loop ends on 1, so each flag is left on.
		for (uint8_t ucValue : {uint8_t(2), uint8_t(0), uint8_t(1)}) {
			ClearSent();
			// Snapshot taken before the set, so only the one flag's byte may differ afterwards.
			const _GAME_SETTINGS before = pGameSettings;
			f.set(ucValue);
			EXPECT_EQ(f.config(), ucValue != 0);
			EXPECT_EQ(*f.field, ucValue);
			uint8_t ucRead = 7;
			f.get(&ucRead);
			EXPECT_EQ(ucRead, ucValue != 0 ? 1 : 0);
			// No other byte of the record moved, and every player gets the whole record.
			_GAME_SETTINGS expected = before;
			// The offset comes from the field pointer minus the record's start. Only that byte of
			// the expected copy is patched before the whole-record comparison.
			reinterpret_cast<uint8_t*>(&expected)[f.field - pRecord] = ucValue;
			EXPECT_EQ(memcmp(&expected, &pGameSettings, sizeof(expected)), 0);
			EXPECT_EQ(Sent(), Lines{"GameSettings all"});
			// Checked as an assertion so the indexing on the next line never reads past an empty
			// vector.
			ASSERT_EQ(m_fake.sent.size(), 1u);
			EXPECT_EQ(m_fake.sent[0].bytes, std::vector<unsigned char>(pRecord, pRecord + sizeof(pGameSettings)));
		}
	}
	ClearSent();
	// Gravity and water level each send the whole record once, which gives two sends.
	S.SetGravity(0.01f);
	S.SetWaterLevel(-3.5f);
	float fGravity = 0;
	S.GetGravity(&fGravity);
	EXPECT_FLOAT_EQ(fGravity, 0.01f);
	EXPECT_FLOAT_EQ(pGameSettings.fGravity, 0.01f);
	EXPECT_FLOAT_EQ(pGameSettings.fWaterLevel, -3.5f);
	EXPECT_FLOAT_EQ(CConfigLoader::GetWaterLevel(), -3.5f);
	EXPECT_EQ(Sent(), (Lines{"GameSettings all", "GameSettings all"}));
}

TEST_F(ServerFuncsTest, PlayerSettersStoreThenSend)
{
	CPlayerPool* p = NewPlayer(3);
	// Health and armour are capped at 100, so 150 and 101 both go out as 100. Controls send 1 for
	// any non-zero value. The last four cases only store.
	ExpectSends({
		{"SetPlayerHealth over the cap", [&] { S.SetPlayerHealth(H(p), 150); }, {"Set all: 10 3 100"}},
		{"SetPlayerHealth", [&] { S.SetPlayerHealth(H(p), 40); }, {"Set all: 10 3 40"}},
		{"SetPlayerArmour over the cap", [&] { S.SetPlayerArmour(H(p), 101); }, {"Set all: 12 3 100"}},
		{"SetPlayerCash", [&] { S.SetPlayerCash(H(p), -20); }, {"Set all: 4 3 -20"}},
		{"SetPlayerTeam", [&] { S.SetPlayerTeam(H(p), 255); }, {"Set all: 31 3 255"}},
		{"SetPlayerSkin", [&] { S.SetPlayerSkin(H(p), 7); }, {"Set all: 28 3 7"}},
		{"SetPlayerWeapon", [&] { S.SetPlayerWeapon(H(p), 21, 500); }, {"Set all: 5 3 21 500"}},
		{"SetPlayerControls", [&] { S.SetPlayerControls(H(p), 0); }, {"Set all: 6 3 0"}},
		{"SetPlayerControls any non-zero", [&] { S.SetPlayerControls(H(p), 2); }, {"Set all: 6 3 1"}},
		// Store only.
		{"SetPlayerScore", [&] { S.SetPlayerScore(H(p), 12); }, {}},
		{"SetPlayerMuted", [&] { S.SetPlayerMuted(H(p), 9); }, {}},
		{"SetPlayerSyncBlocked", [&] { S.SetPlayerSyncBlocked(H(p), 1); }, {}},
		{"SetPlayerWeaponSyncBlocked", [&] { S.SetPlayerWeaponSyncBlocked(H(p), 1); }, {}},
	});
	// The read-back happens after all cases, so health is 40, the later value. Muted, stored as 9,
	// reads 1.
	uint8_t ucHealth = 0, ucArmour = 0, ucTeam = 0, ucSkin = 0, ucWeapon = 0, ucControls = 0;
	uint8_t ucMuted = 0, ucSyncBlocked = 0, ucWeaponSyncBlocked = 0;
	int32_t iCash = 0, iScore = 0;
	S.GetPlayerHealth(H(p), &ucHealth);
	S.GetPlayerArmour(H(p), &ucArmour);
	S.GetPlayerTeam(H(p), &ucTeam);
	S.GetPlayerSkin(H(p), &ucSkin);
	S.GetPlayerWeapon(H(p), &ucWeapon);
	S.GetPlayerControls(H(p), &ucControls);
	S.GetPlayerCash(H(p), &iCash);
	S.GetPlayerScore(H(p), &iScore);
	S.GetPlayerMuted(H(p), &ucMuted);
	S.GetPlayerSyncBlocked(H(p), &ucSyncBlocked);
	S.GetPlayerWeaponSyncBlocked(H(p), &ucWeaponSyncBlocked);
	EXPECT_EQ(ucHealth, 40);
	EXPECT_EQ(ucArmour, 100);
	EXPECT_EQ(ucTeam, 255);
	EXPECT_EQ(ucSkin, 7);
	EXPECT_EQ(ucWeapon, 21);
	EXPECT_EQ(ucControls, 1);
	EXPECT_EQ(iCash, -20);
	EXPECT_EQ(iScore, 12);
	EXPECT_EQ(ucMuted, 1);
	EXPECT_EQ(ucSyncBlocked, 1);
	EXPECT_EQ(ucWeaponSyncBlocked, 1);
}

TEST_F(ServerFuncsTest, PlayerPositionAndAngle)
{
	CPlayerPool* p = NewPlayer(4);
	// SetPlayerLocalPos goes to player 4 alone, yet it still updates the stored position: the
	// read-back gives 4, 5, 6.
	ExpectSends({
		{"SetPlayerPos", [&] { S.SetPlayerPos(H(p), 1, 2.5f, -3, 2); }, {"Set all: 1 4 1.000000 2.500000 -3.000000 2"}},
		{"SetPlayerLocalPos", [&] { S.SetPlayerLocalPos(H(p), 4, 5, 6, 0); },
		 {"Set to 4: 1 4 4.000000 5.000000 6.000000 0"}},
	});
	float fX = 0, fY = 0, fZ = 0;
	S.GetPlayerPos(H(p), &fX, &fY, &fZ);
	EXPECT_EQ(fX, 4);
	EXPECT_EQ(fY, 5);
	EXPECT_EQ(fZ, 6);

	// The stored rotation is in radians and the getter returns degrees in the range above 0 up to
	// 360. For example, 0 reads 360, not 0, and -pi/2 reads 270.
	const float kPi = 3.1415927f;
	struct Case {
		float rotation, degrees;
	} cases[] = {{0, 360}, {-kPi / 2, 270}, {kPi / 2, 90}, {kPi, 180}};
	for (const Case& c : cases) {
		p->SetRotation(c.rotation);
		float fDegrees = 0;
		S.GetPlayerAngle(H(p), &fDegrees);
		EXPECT_FLOAT_EQ(fDegrees, c.degrees) << c.rotation;
	}
}

// Seats player 4 as driver of a new vehicle from both sides: the player's vehicle and entry kind,
// and the vehicle's driver. Logging starts only after this setup.
class PositionInVehicleTest : public ServerFuncsTest {
protected:
	void SetUp() override
	{
		ServerFuncsTest::SetUp();
		ASSERT_TRUE(CPluginManager::RequestLoad("recorder_a"));
		m_pPlayer = NewPlayer(4);
		m_pVehicle = CVehiclePoolManager::New();
		m_pPlayer->SetVehicle(m_pVehicle->GetID());
		m_pPlayer->SetVehiclePassenger(ENTRY_DRIVER);
		m_pVehicle->SetDriver(4);
		LogSends();
		Log().clear();
	}
	// The exit callback line recorder_a prints for this player and vehicle as a driver.
	std::string ExitLine() const
	{
		return EventLine("a", "PlayerExitVehicle", m_pPlayer, m_pVehicle, false);
	}

	CPlayerPool* m_pPlayer = nullptr;
	CVehiclePool* m_pVehicle = nullptr;
};

TEST_F(PositionInVehicleTest, SetPlayerPosTakesThePlayerOutFirst)
{
	// The player is taken out of the vehicle first. The exit callback is raised, then the position
	// is sent. Afterwards the player holds -1, the driver slot 255, and the vehicle counts as
	// used.
	S.SetPlayerPos(H(m_pPlayer), 1, 2, 3, 0);
	EXPECT_EQ(Log(), (Lines{ExitLine(), "sent Set all: 1 4 1.000000 2.000000 3.000000 0"}));
	EXPECT_EQ(m_pPlayer->GetVehicle(), -1);
	EXPECT_EQ(m_pVehicle->GetDriver(), 255);
	EXPECT_TRUE(m_pVehicle->GetBeenUsed());
}

TEST_F(PositionInVehicleTest, SetPlayerLocalPosLeavesThePlayerInside)
{
	// A local move sends only to player 4 and raises no exit; both seat links stay.
	S.SetPlayerLocalPos(H(m_pPlayer), 1, 2, 3, 0);
	EXPECT_EQ(Log(), Lines{"sent Set to 4: 1 4 1.000000 2.000000 3.000000 0"});
	EXPECT_EQ(m_pPlayer->GetVehicle(), m_pVehicle->GetID());
	EXPECT_EQ(m_pVehicle->GetDriver(), 4);
}

TEST_F(PositionInVehicleTest, APlayerKickedWhileLeavingIsNotMoved)
{
	void* pHandle = H(m_pPlayer);
	// The handle is taken before the move, because the kick inside the exit callback removes the
	// record.
	OnEvent("PlayerExitVehicle", [&] { S.KickPlayer(pHandle); });
	S.SetPlayerPos(H(m_pPlayer), 1, 2, 3, 0);
	EXPECT_EQ(CPlayerPoolManager::Find(4), nullptr);
	// rfind with position 0 tests for the "Set " prefix: no position send may follow the kick.
	for (const std::string& line : Sent())
		EXPECT_EQ(line.rfind("Set ", 0), std::string::npos) << line;
}

TEST_F(ServerFuncsTest, PutPlayerInVehicleOnlyOnFootIntoAFreeDriverSeat)
{
	ASSERT_TRUE(CPluginManager::RequestLoad("recorder_a"));
	CPlayerPool* p = NewPlayer(5);
	CPlayerPool* pDriver = NewPlayer(6);
	CVehiclePool* pFree = CVehiclePoolManager::New();
	CVehiclePool* pTaken = CVehiclePoolManager::New();
	pTaken->SetDriver(pDriver->GetID());
	pDriver->SetVehicle(pTaken->GetID());
	LogSends();
	Log().clear();

	// A vehicle with a driver refuses the player, who stays at -1.
	S.PutPlayerInVehicle(H(p), H(pTaken));
	EXPECT_EQ(p->GetVehicle(), -1);
	S.PutPlayerInVehicle(H(p), H(pFree));
	EXPECT_EQ(p->GetVehicle(), pFree->GetID());
	EXPECT_EQ(pFree->GetDriver(), 5);
	EXPECT_EQ(S.GetPlayerVehicle(H(p)), H(pFree));
	// A third put is refused because the player is already inside. The log therefore holds one
	// entry and one seat send, "9", player 5, then the vehicle id.
	S.PutPlayerInVehicle(H(p), H(pFree)); // already in a vehicle
	// The sender raises the entry, then seats the driver and tells everyone.
	EXPECT_EQ(Log(), (Lines{EventLine("a", "PlayerEnterVehicle", p, pFree, false),
	                        "sent Set all: 9 5 " + std::to_string(pFree->GetID())}));
	EXPECT_EQ(S.GetVehicleDriver(H(pTaken)), H(pDriver));
	// A driver id that names nobody, and a vehicle id that names no vehicle.
	pTaken->SetDriver(40);
	EXPECT_EQ(S.GetVehicleDriver(H(pTaken)), nullptr);
	p->SetVehicle(170);
	EXPECT_EQ(S.GetPlayerVehicle(H(p)), nullptr);
}

TEST_F(ServerFuncsTest, PlayerListsNeedBothHandles)
{
	CPlayerPool* p = NewPlayer(8);
	CPlayerPool* pOther = NewPlayer(9);
	// A null second handle sets nothing; every slot is checked to stay clear.
	S.SetPlayerIgnored(H(p), nullptr, 1);
	for (uint8_t id = 0; id < PLAYER_SLOTS; ++id)
		EXPECT_FALSE(p->GetIgnored(id));
	S.SetPlayerIgnored(H(p), H(pOther), 1);
	// 3 is read back as 1. Ignoring is one-way: p ignores 9, but pOther does not ignore 8.
	S.SetPlayerSyncBlockedTo(H(pOther), H(p), 3);
	EXPECT_TRUE(p->GetIgnored(9));
	EXPECT_FALSE(pOther->GetIgnored(8));
	EXPECT_TRUE(pOther->GetSyncBlockedTo(8));
	uint8_t ucOn = 7;
	S.GetPlayerIgnored(H(pOther), H(p), &ucOn);
	EXPECT_EQ(ucOn, 0);
	S.GetPlayerSyncBlockedTo(H(pOther), H(p), &ucOn);
	EXPECT_EQ(ucOn, 1);
	EXPECT_EQ(Sent(), Lines{});
}

TEST_F(ServerFuncsTest, FindersAndCounts)
{
	CPlayerPool* p = NewPlayer(10);
	p->SetNick("Alice");
	NewPlayer(11)->SetNick("Bob");
	CVehiclePool* pVehicle = CVehiclePoolManager::New();
	EXPECT_EQ(S.FindPlayer(10), H(p));
	EXPECT_EQ(S.FindPlayer(50), nullptr);
	EXPECT_EQ(S.FindPlayer(255), nullptr);
	// "ali" finds "Alice", so the name search ignores case and needs no full name.
	EXPECT_EQ(S.FindPlayerByName("ali"), H(p));
	EXPECT_EQ(S.FindPlayerByName("nobody"), nullptr);
	EXPECT_EQ(S.FindPlayerByName(nullptr), nullptr);
	EXPECT_EQ(S.FindVehicle(pVehicle->GetID()), H(pVehicle));
	// 180 and 255 are ids with no vehicle behind them, the same as 50 and 255 for players.
	EXPECT_EQ(S.FindVehicle(180), nullptr);
	EXPECT_EQ(S.FindVehicle(255), nullptr);
	uint8_t ucPlayers = 0, ucVehicles = 0;
	S.GetPlayerCount(&ucPlayers);
	S.GetVehicleCount(&ucVehicles);
	EXPECT_EQ(ucPlayers, 2);
	EXPECT_EQ(ucVehicles, 1);
	char szName[24], szIP[16];
	S.GetPlayerName(H(p), szName);
	S.GetPlayerIP(H(p), szIP);
	EXPECT_STREQ(szName, "Alice");
	EXPECT_STREQ(szIP, p->GetIP());
	uint8_t ucControls = 0;
	S.GetPlayerControls(H(p), &ucControls);
	// A player who has just joined reads controls 1 without any set.
	EXPECT_EQ(ucControls, 1); // a new player can move
}

TEST_F(ServerFuncsTest, VehicleRespawnAndRespawnData)
{
	ASSERT_TRUE(CPluginManager::RequestLoad("recorder_a"));
	CPlayerPool* p = NewPlayer(12);
	CVehiclePool* v = CVehiclePoolManager::New();
	const std::string id = std::to_string(v->GetID());
	v->SetModel(150);
	v->SetSpawnX(10);
	v->SetSpawnY(20);
	v->SetSpawnZ(30);
	v->SetSpawnRotation(1.5f);
	v->SetX(99);
	v->SetHealth(300);
	v->SetBeenUsed(true);
	Log().clear();
	// The clock is fixed at 123456 so the last-used time can be compared exactly; real time is
	// restored straight after.
	netkit::SetManualTime(123456);
	S.RespawnVehicle(H(v));
	netkit::UseRealTime();
	// Respawn copies the spawn point and angle back, resets health to 1000, and clears the used
	// flag.
	EXPECT_EQ(v->GetX(), 10);
	EXPECT_EQ(v->GetZ(), 30);
	EXPECT_EQ(v->GetRotation(), 1.5f);
	EXPECT_EQ(v->GetHealth(), 1000);
	EXPECT_FALSE(v->GetBeenUsed());
	EXPECT_EQ(v->GetLastUsedTime(), 123456u);
	EXPECT_EQ(Sent(), Lines{"VehicleSpawn all: id " + id + " at 10 20 30 health 1000"});

	ClearSent();
	// The current X is moved to -1, yet the send still carries the spawn point 10, 20, 30.
	v->SetX(-1);
	S.RespawnVehicleForPlayer(H(v), H(p));
	EXPECT_EQ(Sent(), Lines{"VehicleSpawn to 12: id " + id + " at 10 20 30 health 1000"});
	// No VehicleRespawn callback follows a respawn through the table.
	EXPECT_EQ(Log(), Lines{});

	// A model the game does not have changes nothing.
	ClearSent();
	// The arguments are model, x, y, z, angle, colour 1 and colour 2. Model 237 is refused, and
	// the spawn point and colours keep their values.
	S.SetVehicleRespawnData(H(v), 237, 1, 2, 3, 4, 5, 6);
	EXPECT_EQ(v->GetModel(), 150);
	EXPECT_EQ(v->GetSpawnX(), 10);
	EXPECT_EQ(v->GetColour1(), 0);
	// The same model again counts once more.
	const uint8_t ucCount = CVehiclePoolManager::GetModelCount(150);
	S.SetVehicleRespawnData(H(v), 150, 1, 2, 3, 4, 5, 6);
	EXPECT_EQ(CVehiclePoolManager::GetModelCount(150), ucCount + 1);
	float fX = 0, fY = 0, fZ = 0, fAngle = 0;
	S.GetVehicleSpawnPos(H(v), &fX, &fY, &fZ);
	S.GetVehicleSpawnAngle(H(v), &fAngle);
	EXPECT_EQ(fX, 1);
	EXPECT_EQ(fZ, 3);
	EXPECT_EQ(fAngle, 4);
	EXPECT_EQ(v->GetColour1(), 5);
	EXPECT_EQ(v->GetColour2(), 6);
	EXPECT_EQ(Sent(), Lines{});
}

TEST_F(ServerFuncsTest, VehicleSettersStoreThenSend)
{
	CVehiclePool* v = CVehiclePoolManager::New();
	CPlayerPool* p = NewPlayer(12);
	const std::string id = std::to_string(v->GetID());
	// Alarm 5 is sent as 1. Locked 1 is sent as 4 and 0 as 1, and reads back 0 after "off".
	// SetVehicleSpawnPos stores the spawn point 0, 0, 0 but sends the current position, which the
	// local move set to 4, 5, 6. SetVehicleSpawnAngle only stores.
	ExpectSends({
		{"SetVehicleAlarm", [&] { S.SetVehicleAlarm(H(v), 5); }, {"Set all: 32 " + id + " 1"}},
		{"SetVehicleLocked", [&] { S.SetVehicleLocked(H(v), 1); }, {"Set all: 3 " + id + " 4"}},
		{"SetVehicleLocked off", [&] { S.SetVehicleLocked(H(v), 0); }, {"Set all: 3 " + id + " 1"}},
		{"SetVehiclePos", [&] { S.SetVehiclePos(H(v), 1, 2, 3); }, {"Set all: 8 " + id + " 1.000000 2.000000 3.000000"}},
		{"SetVehicleLocalPos", [&] { S.SetVehicleLocalPos(H(v), H(p), 4, 5, 6); },
		 {"Set to 12: 8 " + id + " 4.000000 5.000000 6.000000"}},
		{"SetVehicleLocalPos no player", [&] { S.SetVehicleLocalPos(H(v), nullptr, 7, 8, 9); }, {}},
		// The current position again, which moves nothing.
		{"SetVehicleSpawnPos", [&] { S.SetVehicleSpawnPos(H(v), 0, 0, 0); },
		 {"Set all: 8 " + id + " 4.000000 5.000000 6.000000"}},
		{"SetVehicleAngle", [&] { S.SetVehicleAngle(H(v), 1.5f); }, {"Set all: 26 " + id + " 1.500000"}},
		{"SetVehicleHealth", [&] { S.SetVehicleHealth(H(v), 250); }, {"Set all: 2 " + id + " 250.000000"}},
		{"SetVehicleSpawnAngle", [&] { S.SetVehicleSpawnAngle(H(v), 2); }, {}},
	});
	uint8_t ucAlarm = 0, ucLights = 7, ucLocked = 7;
	S.GetVehicleAlarm(H(v), &ucAlarm);
	S.GetVehicleLights(H(v), &ucLights);
	S.GetVehicleLocked(H(v), &ucLocked);
	EXPECT_EQ(ucAlarm, 1);
	EXPECT_EQ(ucLights, 0); // the alarm is a flag of its own
	EXPECT_EQ(ucLocked, 0);
	// X is 4 from SetVehicleLocalPos, while the spawn X is 0 from SetVehicleSpawnPos.
	EXPECT_EQ(v->GetX(), 4);
	EXPECT_EQ(v->GetSpawnX(), 0);

	ClearSent();
	S.SetVehicleLights(H(v), 1);
	EXPECT_EQ(Sent(), Lines{"Set all: 33 " + id + " 1"});
	S.GetVehicleLights(H(v), &ucLights);
	EXPECT_EQ(ucLights, 1);
}

TEST_F(ServerFuncsTest, PickupsGlobalAndOwned)
{
	CPlayerPool* p = NewPlayer(13);
	// Both pickups get id 1: the global pool and player 13's own pool number separately. A global
	// pickup shows owner 255.
	void* pGlobal = S.CreatePickup(366, 1, 2, 3);
	void* pOwned = S.CreatePickupForPlayer(368, 4, 5, 6, H(p));
	ASSERT_NE(pGlobal, nullptr);
	ASSERT_NE(pOwned, nullptr);
	// Without a player no owned pickup is made, and nothing is sent for it.
	EXPECT_EQ(S.CreatePickupForPlayer(368, 4, 5, 6, nullptr), nullptr);
	EXPECT_EQ(Sent(), (Lines{"PickupSpawn all: id 1 model 366 owner 255 at 1 2 3",
	                         "PickupSpawn to 13: id 1 model 368 owner 13 at 4 5 6"}));
	uint32_t uiCount = 0;
	S.GetPickupCount(&uiCount);
	EXPECT_EQ(uiCount, 1u); // players' own pickups are not counted
	EXPECT_EQ(S.GetPickupOwner(pGlobal), nullptr);
	EXPECT_EQ(S.GetPickupOwner(pOwned), H(p));
	EXPECT_EQ(S.FindPickup(1), pGlobal);
	// An owned pickup is found by its id within its player's pool.
	EXPECT_EQ(S.FindClientPickup(1, H(p)), pOwned);
	uint8_t ucSpawned = 0;
	uint32_t uiModel = 0;
	S.IsPickupSpawned(pOwned, &ucSpawned);
	S.GetPickupModel(pOwned, &uiModel);
	EXPECT_EQ(ucSpawned, 1);
	EXPECT_EQ(uiModel, 368u);

	// A spawned pickup is shown again with its change; an unspawned one only stores it.
	ExpectSends({
		{"SetPickupModel", [&] { S.SetPickupModel(pGlobal, 400); },
		 {"PickedUp all: 1", "PickupSpawn all: id 1 model 400 owner 255 at 1 2 3"}},
		{"SetPickupPos owned", [&] { S.SetPickupPos(pOwned, 7, 8, 9); },
		 {"PickedUp to 13: 1", "PickupSpawn to 13: id 1 model 368 owner 13 at 7 8 9"}},
		{"SetPickupPos unspawned",
		 [&] {
			 // The spawned flag is cleared through the record directly, so the next move takes the
			 // store-only path.
			 CPluginHandles::Pickup(pOwned)->SetSpawned(false);
			 S.SetPickupPos(pOwned, 1, 1, 1);
		 },
		 {}},
		{"SetPickupRespawnTime", [&] { S.SetPickupRespawnTime(pGlobal, 5000); }, {}},
		{"SetPickupOnceOnly", [&] { S.SetPickupOnceOnly(pGlobal, 3); }, {}},
		{"RemovePickup owned", [&] { S.RemovePickup(pOwned); }, {"PickedUp to 13: 1"}},
	});
	// Removing the owned pickup sent PickedUp to its player and emptied that player's pool.
	EXPECT_EQ(CClientPickupPoolManager::Count(13), 0u);
	uint32_t uiRespawn = 0;
	uint8_t ucOnce = 0;
	S.GetPickupRespawnTime(pGlobal, &uiRespawn);
	S.GetPickupOnceOnly(pGlobal, &ucOnce);
	EXPECT_EQ(uiRespawn, 5000u);
	// SetPickupOnceOnly stored 3 but reads back 1.
	EXPECT_EQ(ucOnce, 1);
}

TEST_F(ServerFuncsTest, RemovedPickupLivesOnWhileHeld)
{
	ASSERT_TRUE(CPluginManager::RequestLoad("recorder_a"));
	void* pHandle = S.CreatePickup(366, 0, 0, 0);
	CPickupPool* pPickup = CPluginHandles::Pickup(pHandle);
	ASSERT_NE(pPickup, nullptr);
	Log().clear();
	ClearSent();
	// Grab holds the record alive across the removal; the Drop at the end releases it.
	pPickup->Grab(); // as a script's reference would
	S.RemovePickup(pHandle);
	// The pickup is out of the pool but its fields still read.
	EXPECT_EQ(CPickupPoolManager::Find(pPickup->GetID()), nullptr);
	EXPECT_EQ(pPickup->GetModel(), 366u); // still a whole record
	// The handle no longer names a pooled pickup, so the second removal sends nothing; only one
	// PickedUp is seen.
	S.RemovePickup(pHandle);               // no longer in the table: ignored
	EXPECT_EQ(Sent(), Lines{"PickedUp all: 1"});
	EXPECT_EQ(Log(), Lines{}); // no PickupDestroy
	pPickup->Drop();
}

// Every slot kind with a handle, called with a handle that must be ignored: nothing is written,
// nothing stored, nothing sent, nothing raised. A handle whose record is gone is tried with its
// id free, then with a newcomer on that id, which must not answer to it.
TEST_F(ServerFuncsTest, NullStaleAndWrongKindHandlesAreIgnored)
{
	ASSERT_TRUE(CPluginManager::RequestLoad("recorder_a"));
	CPlayerPool* pLive = NewPlayer(20);
	CVehiclePool* pLiveVehicle = CVehiclePoolManager::New();
	// Each gone record keeps its handle while its record is removed through its own manager.
	void* pGonePlayer = H(NewPlayer(21));
	void* pGoneVehicle = H(CVehiclePoolManager::New());
	void* pGonePickup = S.CreatePickup(1, 0, 0, 0);
	void* pGoneOwned = S.CreatePickupForPlayer(1, 0, 0, 0, H(pLive));
	// The vehicle's id is read before removal, to check later that a new vehicle takes the same
	// id.
	const uint8_t ucGoneVehicleID = CPluginHandles::Vehicle(pGoneVehicle)->GetID();
	CPlayerPoolManager::Remove(CPluginHandles::Player(pGonePlayer));
	CVehiclePoolManager::Remove(CPluginHandles::Vehicle(pGoneVehicle));
	CPickupPoolManager::Remove(CPluginHandles::Pickup(pGonePickup));
	CClientPickupPoolManager::Remove(CPluginHandles::Pickup(pGoneOwned));
	ClearSent();
	Log().clear();

	// 77 and "mark" are sentinels. No call may write to uc, f or sz.
	const uint8_t kMark = 77;
	uint8_t uc = kMark;
	float f = 77.0f;
	char sz[128] = "mark";
	struct Kind {
		const char* name;
		std::vector<void*> handles;
	} kinds[] = {
		{"player", {nullptr, pGonePlayer, H(pLiveVehicle)}},
		{"vehicle", {nullptr, pGoneVehicle, H(pLive)}},
		{"pickup", {nullptr, pGonePickup, pGoneOwned, H(pLive)}},
	};
	using Call = std::function<void(void*)>;
	const std::vector<Call> playerCalls = {
		[&](void* h) { S.GetPlayerHealth(h, &uc); },
		[&](void* h) { S.GetPlayerName(h, sz); },
		[&](void* h) { S.GetPlayerAngle(h, &f); },
		[&](void* h) { S.GetPlayerPos(h, &f, &f, &f); },
		[&](void* h) { S.GetPlayerIgnored(H(pLive), h, &uc); },
		[&](void* h) { S.GetPlayerIgnored(h, H(pLive), &uc); },
		[&](void* h) { S.SetPlayerHealth(h, 5); },
		[&](void* h) { S.SetPlayerTeam(h, 5); },
		[&](void* h) { S.SetPlayerIgnored(H(pLive), h, 1); },
		[&](void* h) { S.SetPlayerPos(h, 1, 1, 1, 0); },
		[&](void* h) { S.SetPlayerLocalMarker(H(pLive), h, 1); },
		[&](void* h) { S.PutPlayerInVehicle(h, H(pLiveVehicle)); },
		[&](void* h) { S.SendPlayerMessage(H(pLive), h, "x"); },
		[&](void* h) { S.SendPlayerMessage(h, H(pLive), "x"); },
		[&](void* h) { S.MessagePlayer(h, "x"); },
		[&](void* h) { S.PrivMessage(h, "x"); },
		[&](void* h) { S.Announce(h, "x"); },
		[&](void* h) { S.KickPlayer(h); },
		[&](void* h) { S.BanPlayer(h); },
		[&](void* h) { S.CreateMarkerForPlayer(h, 1, 0, 0, 0); },
		[&](void* h) { EXPECT_EQ(S.GetPlayerVehicle(h), nullptr); },
		[&](void* h) { EXPECT_EQ(S.CreatePickupForPlayer(1, 0, 0, 0, h), nullptr); },
		[&](void* h) { EXPECT_EQ(S.FindClientPickup(1, h), nullptr); },
		[&](void* h) { S.SetVehicleLocalPos(H(pLiveVehicle), h, 1, 1, 1); },
		[&](void* h) { S.RespawnVehicleForPlayer(H(pLiveVehicle), h); },
	};
	const std::vector<Call> vehicleCalls = {
		[&](void* h) { S.GetVehicleHealth(h, &f); },
		[&](void* h) { S.GetVehicleAlarm(h, &uc); },
		[&](void* h) { S.SetVehicleHealth(h, 1); },
		[&](void* h) { S.SetVehicleLocked(h, 1); },
		[&](void* h) { S.SetVehiclePos(h, 1, 1, 1); },
		[&](void* h) { S.SetVehicleRespawnData(h, 150, 1, 1, 1, 1, 1, 1); },
		[&](void* h) { S.RespawnVehicle(h); },
		[&](void* h) { S.RespawnVehicleForPlayer(h, H(pLive)); },
		[&](void* h) { S.PutPlayerInVehicle(H(pLive), h); },
		[&](void* h) { EXPECT_EQ(S.GetVehicleDriver(h), nullptr); },
	};
	const std::vector<Call> pickupCalls = {
		[&](void* h) { S.IsPickupSpawned(h, &uc); },
		[&](void* h) { S.GetPickupPos(h, &f, &f, &f); },
		[&](void* h) { S.SetPickupModel(h, 2); },
		[&](void* h) { S.SetPickupPos(h, 1, 1, 1); },
		[&](void* h) { S.RemovePickup(h); },
		[&](void* h) { EXPECT_EQ(S.GetPickupOwner(h), nullptr); },
	};
	const std::vector<Call>* calls[] = {&playerCalls, &vehicleCalls, &pickupCalls};
	// Runs every call of a kind with every handle of that kind and checks the sentinels after each
	// one.
	auto callAll = [&] {
		for (size_t k = 0; k < 3; ++k) {
			for (void* pHandle : kinds[k].handles) {
				for (size_t i = 0; i < calls[k]->size(); ++i) {
					SCOPED_TRACE(std::string(kinds[k].name) + " call " + std::to_string(i));
					(*calls[k])[i](pHandle);
					EXPECT_EQ(uc, kMark);
					EXPECT_EQ(f, 77.0f);
					EXPECT_STREQ(sz, "mark");
				}
			}
		}
	};
	callAll();
	EXPECT_EQ(Sent(), Lines{});
	EXPECT_EQ(Log(), Lines{});

	// New records take the freed ids, so the gone handles now name an id that is live again.
	CPlayerPool* pNewcomer = NewPlayer(21);
	CVehiclePool* pNewVehicle = CVehiclePoolManager::New();
	CPickupPool* pNewPickup = CPickupPoolManager::New();
	CPickupPool* pNewOwned = CClientPickupPoolManager::New(20);
	ASSERT_TRUE(pNewcomer && pNewVehicle && pNewPickup && pNewOwned);
	// The same ids as the records that left.
	ASSERT_EQ(pNewVehicle->GetID(), ucGoneVehicleID);
	ASSERT_EQ(pNewPickup->GetID(), 1u);
	ASSERT_EQ(pNewOwned->GetID(), 1u);
	EXPECT_EQ(S.FindPlayer(21), H(pNewcomer));
	// The newcomer answers to its own handle, not to the one left by the departed player.
	EXPECT_NE(S.FindPlayer(21), pGonePlayer);
	callAll();
	EXPECT_EQ(Sent(), Lines{});
	EXPECT_EQ(Log(), Lines{});
	// No connection was closed, so neither KickPlayer nor BanPlayer reached the newcomer or the
	// live player.
	EXPECT_EQ(m_fake.closed, std::vector<netkit::PlayerID>{});
	EXPECT_EQ(CPlayerPoolManager::Find(21), pNewcomer);
	// Health 0 and team 255 show that SetPlayerHealth(5) and SetPlayerTeam(5) on the gone handle
	// missed the newcomer.
	EXPECT_EQ(pNewcomer->GetHealth(), 0);
	EXPECT_EQ(pNewcomer->GetTeam(), 255);
	EXPECT_EQ(pNewVehicle->GetHealth(), 1000.0f);
	EXPECT_EQ(pNewVehicle->GetModel(), 0);
	EXPECT_EQ(CPickupPoolManager::Find(pNewPickup->GetID()), pNewPickup);
	EXPECT_EQ(pNewPickup->GetModel(), 0u);
	EXPECT_EQ(pNewOwned->GetX(), 0.0f);
	// PutPlayerInVehicle with a bad vehicle handle left the live player on foot.
	EXPECT_EQ(pLive->GetVehicle(), -1);
	EXPECT_FALSE(pLive->GetIgnored(21));
	EXPECT_EQ(pLiveVehicle->GetModel(), 0);
	EXPECT_EQ(pLiveVehicle->GetHealth(), 1000.0f);
	// Only the new owned pickup remains for player 20; removing the gone handle did not remove it.
	EXPECT_EQ(CClientPickupPoolManager::Count(20), 1u);
	EXPECT_EQ(CPlayerPoolManager::Find(20), pLive);
}

} // namespace
