// server.conf: the settings table with its clamps and absent values, the console lines
// it prints, the world loaders, and the advertised records byte for byte.
#include <cstring>

#include "ConfigTestKit.h"
#include <netkit/netkit.h>

namespace {

// A Settings element with every child that prints a line when absent; extra comes
// first, so that its children win over these.
std::string Settings(const std::string& strExtra)
{
	// PlayerPos sets z to 3, which the table's last row reads back; the empty CamPos, CamLook and
	// WorldBoundaries count as present, so they print no "not found" line.
	return "<Settings>" + strExtra +
	       "<ServerName>S</ServerName><AdminPassword>pw</AdminPassword><GameModeName>G</GameModeName>"
	       "<PlayerPos x=\"1\" y=\"2\" z=\"3\"/><CamPos/><CamLook/><WorldBoundaries/></Settings>";
}

using ConfigLoaderTest = ConfigTest;

TEST_F(ConfigLoaderTest, SettingsTable)
{
	using C = CConfigLoader;
	// One row of the table: the children to add, the getter to read, and the value expected once
	// they are loaded.
	struct Case {
		const char* szChildren;
		// Every getter is read as a double, so integer, float and flag settings share one column;
		// float literals such as 0.01f are widened the same way as the getter's float.
		std::function<double()> get;
		double expected;
	};
	// Whole-number fields take plain digits only: "+5" and "5 0" leave MaxPlayers at 50, and
	// MaxPlayers above 50 stops at 50. Times in seconds become milliseconds: WeatherRate 4294967
	// gives 4294967000, which fits, but 4294968 would give 4294968000, above 4294967295, so it
	// saturates. ScriptFileLimitKiB 262145 stops at 262144 KiB, which is 256 MiB, and 0 rises to 1
	// KiB. HourDefault 24 and MinuteDefault 60 fall back to 0.
	const Case cases[] = {
		{"<MaxPlayers>20</MaxPlayers>", [] { return C::GetMaxPlayers(); }, 20},
		{"<MaxPlayers>60</MaxPlayers>", [] { return C::GetMaxPlayers(); }, 50},
		{"<MaxPlayers>300</MaxPlayers>", [] { return C::GetMaxPlayers(); }, 50},
		{"<MaxPlayers>+5</MaxPlayers>", [] { return C::GetMaxPlayers(); }, 50},
		{"<MaxPlayers>5 0</MaxPlayers>", [] { return C::GetMaxPlayers(); }, 50},
		{"<MaxPlayers>99999999999999999999999999</MaxPlayers>", [] { return C::GetMaxPlayers(); }, 50},
		{"", [] { return C::GetListenPort(); }, 5192},
		{"<ListenPort>7777</ListenPort>", [] { return C::GetListenPort(); }, 7777},
		// A port above 65535 is refused for the default, never cut to its low 16 bits; 0 lets
		// the system pick one.
		{"<ListenPort>70000</ListenPort>", [] { return C::GetListenPort(); }, 5192},
		{"<ListenPort>65536</ListenPort>", [] { return C::GetListenPort(); }, 5192},
		{"<ListenPort>99999999999999999999999999</ListenPort>", [] { return C::GetListenPort(); }, 5192},
		{"<ListenPort>65535</ListenPort>", [] { return C::GetListenPort(); }, 65535},
		{"<ListenPort>0</ListenPort>", [] { return C::GetListenPort(); }, 0},
		{"<ListenPort>port</ListenPort>", [] { return C::GetListenPort(); }, 5192},
		{"<Map>2</Map>", [] { return C::GetMap(); }, 2},
		{"<ShowOnRadar>0</ShowOnRadar>", [] { return C::GetShowOnRadar(); }, 0},
		{"<RconPort>6000</RconPort>", [] { return C::GetRconPort(); }, 6000},
		{"<RconPort>65536</RconPort>", [] { return C::GetRconPort(); }, 5315},
		{"<RconPort>0</RconPort>", [] { return C::GetRconPort(); }, 0},
		{"<RconMaxUsers>99</RconMaxUsers>", [] { return C::GetRconMaxUsers(); }, 50},
		{"<RconMaxUsers>7</RconMaxUsers>", [] { return C::GetRconMaxUsers(); }, 7},
		{"", [] { return C::GetRconMaxUsers(); }, 5},
		{"<WeatherDefault>2</WeatherDefault>", [] { return C::GetWeather(); }, 2},
		{"<HourDefault>23</HourDefault>", [] { return C::GetHour(); }, 23},
		{"<HourDefault>24</HourDefault>", [] { return C::GetHour(); }, 0},
		{"<MinuteDefault>59</MinuteDefault>", [] { return C::GetMinute(); }, 59},
		{"<MinuteDefault>60</MinuteDefault>", [] { return C::GetMinute(); }, 0},
		{"", [] { return C::GetHour() * 100 + C::GetMinute(); }, 1230},
		{"<TimeRate>0</TimeRate>", [] { return C::GetTimeRate(); }, 0},
		// Too large for its field: the largest value, never the low bits (256 would stop the clock).
		{"<TimeRate>256</TimeRate>", [] { return C::GetTimeRate(); }, 255},
		{"<WeatherDefault>260</WeatherDefault>", [] { return C::GetWeather(); }, 255},
		{"<Map>258</Map>", [] { return C::GetMap(); }, 255},
		{"<ShowOnRadar>257</ShowOnRadar>", [] { return C::GetShowOnRadar(); }, 255},
		{"<WeatherRate>0</WeatherRate>", [] { return C::GetWeatherRate(); }, 0},
		{"<WeatherRate>10</WeatherRate>", [] { return C::GetWeatherRate(); }, 10000},
		{"", [] { return C::GetWeatherRate(); }, 300000},
		// Seconds that do not fit in 32-bit milliseconds saturate instead of wrapping.
		{"<WeatherRate>4294968</WeatherRate>", [] { return C::GetWeatherRate(); }, 4294967295.0},
		{"<WeatherRate>4294967</WeatherRate>", [] { return C::GetWeatherRate(); }, 4294967000.0},
		{"<PickupRespawnTime>5</PickupRespawnTime>", [] { return C::GetPickupRespawnTime(); }, 5000},
		{"<PickupRespawnTime>99999999999999999999999</PickupRespawnTime>", [] { return C::GetPickupRespawnTime(); },
		 4294967295.0},
		{"", [] { return C::GetPickupRespawnTime(); }, 60000},
		{"", [] { return C::GetPasswordTries(); }, 5},
		{"<PasswordTries>0</PasswordTries>", [] { return C::GetPasswordTries(); }, 0},
		// 2^32 would wrap to 0, which turns the guard off.
		{"<PasswordTries>4294967296</PasswordTries>", [] { return C::GetPasswordTries(); }, 4294967295.0},
		{"<SyncBudget>4294967296</SyncBudget>", [] { return C::GetSyncBudget(); }, 4294967295.0},
		{"", [] { return C::GetPasswordWindow() + C::GetPasswordHold(); }, 120000},
		{"<PasswordWindow>30</PasswordWindow>", [] { return C::GetPasswordWindow(); }, 30000},
		{"<PasswordHold>5</PasswordHold>", [] { return C::GetPasswordHold(); }, 5000},
		{"", [] { return C::GetPasswordHoldMax(); }, 900000},
		{"<PasswordHoldMax>3600</PasswordHoldMax>", [] { return C::GetPasswordHoldMax(); }, 3600000},
		// EnableDriveby is stored inverted.
		{"<EnableDriveby>true</EnableDriveby>", [] { return C::GetDrivebyEnabled(); }, 0},
		{"<EnableDriveby>no</EnableDriveby>", [] { return C::GetDrivebyEnabled(); }, 1},
		{"", [] { return C::GetDrivebyEnabled(); }, 1},
		{"<EnableDeathmatchScoreboard>false</EnableDeathmatchScoreboard><ConsoleOutput>true</ConsoleOutput>",
		 [] { return C::GetDeathmatchScoreB() * 10 + C::GetOutputConsole(); }, 1},
		{"<Announce>off</Announce>", [] { return C::GetAnnounce(); }, 0},
		{"<Announce></Announce>", [] { return C::GetAnnounce(); }, 1},
		{"<FriendlyFire>Yes</FriendlyFire>", [] { return C::GetFriendlyFire(); }, 1},
		{"<FriendlyFire>10</FriendlyFire>", [] { return C::GetFriendlyFire(); }, 1},
		{"<FriendlyFire>ON</FriendlyFire>", [] { return C::GetFriendlyFire(); }, 1},
		{"<FriendlyFire>truely</FriendlyFire>", [] { return C::GetFriendlyFire(); }, 0},
		{"<DebugScripts>1</DebugScripts>", [] { return C::GetDebugScripts(); }, 1},
		{"", [] { return C::GetScriptFileLimit(); }, 4096 * 1024},
		{"<ScriptFileLimitKiB>64</ScriptFileLimitKiB>", [] { return C::GetScriptFileLimit(); }, 64 * 1024},
		// Always a limit: 0 is the smallest, and a huge one stops at 256 MiB.
		{"<ScriptFileLimitKiB>0</ScriptFileLimitKiB>", [] { return C::GetScriptFileLimit(); }, 1024},
		{"<ScriptFileLimitKiB>262145</ScriptFileLimitKiB>", [] { return C::GetScriptFileLimit(); }, 262144.0 * 1024},
		{"<ScriptFileLimitKiB>99999999999999999999999</ScriptFileLimitKiB>", [] { return C::GetScriptFileLimit(); },
		 262144.0 * 1024},
		{"<ScriptFileLimitKiB>-1</ScriptFileLimitKiB>", [] { return C::GetScriptFileLimit(); }, 4096 * 1024},
		{"", [] { return C::GetScriptTimeLimitMs(); }, 2000},
		{"<ScriptTimeLimitMs>250</ScriptTimeLimitMs>", [] { return C::GetScriptTimeLimitMs(); }, 250},
		{"<ScriptTimeLimitMs>0</ScriptTimeLimitMs>", [] { return C::GetScriptTimeLimitMs(); }, 0},
		{"<ScriptTimeLimitMs>99999999999</ScriptTimeLimitMs>", [] { return C::GetScriptTimeLimitMs(); }, 4294967295.0},
		{"<EnableFall>0</EnableFall>", [] { return C::GetFallEnabled(); }, 0},
		{"<SyncFrameLimiter>0</SyncFrameLimiter>", [] { return C::GetSyncFrameLimiter(); }, 0},
		{"<FrameLimiterOn>0</FrameLimiterOn>", [] { return C::GetFrameLimiter(); }, 0},
		{"<TaxiBoostJump>1</TaxiBoostJump>", [] { return C::GetTaxiBoostJump(); }, 1},
		{"<DriveOnWater>1</DriveOnWater>", [] { return C::GetDriveOnWater(); }, 1},
		{"<FastSwitch>1</FastSwitch>", [] { return C::GetFastSwitch(); }, 1},
		{"<DisableDriveBy>1</DisableDriveBy>", [] { return C::GetDrivebyDisabled(); }, 1},
		{"<PerfectHandling>1</PerfectHandling>", [] { return C::GetPerfectHandling(); }, 1},
		{"<FlyingCars>1</FlyingCars>", [] { return C::GetFlyingCars(); }, 1},
		{"<JumpSwitch>0</JumpSwitch>", [] { return C::GetJumpSwitch(); }, 0},
		{"<StuntMode>1</StuntMode>", [] { return C::GetStuntBike(); }, 1},
		{"<ShootInAir>1</ShootInAir>", [] { return C::GetShootInAir(); }, 1},
		{"<DeathMessages>0</DeathMessages>", [] { return C::GetDeathMessages(); }, 0},
		{"<Gravity>0.01</Gravity>", [] { return C::GetGravity(); }, 0.01f},
		{"<Gravity>abc</Gravity>", [] { return C::GetGravity(); }, 0},
		{"<Gravity>1e999</Gravity>", [] { return C::GetGravity(); }, 0},
		{"", [] { return C::GetGravity(); }, 0.008f},
		{"<GameSpeed>2.5x</GameSpeed>", [] { return C::GetGameSpeed(); }, 2.5},
		{"<WaterLevel>-3</WaterLevel>", [] { return C::GetWaterLevel(); }, -3},
		{"", [] { return C::GetWaterLevel(); }, 6},
		{"<CamPos x=\"4\" y=\"5\" z=\"6\"/>", [] { return C::GetInitCameraPos().y; }, 5},
		{"<CamLook x=\"7\" z=\"9\"/>", [] { return C::GetInitCameraLook().y; }, 0},
		{"", [] { return C::GetInitPlayerPos().z; }, 3},
	};
	for (const Case& c : cases) {
		// Each row starts from a fresh world, so a setting from one row cannot leak into the next.
		ResetWorld();
		LoadSettingsFrom(Settings(c.szChildren));
		// Other rows: a float takes its leading number ("2.5x" gives 2.5), while "abc" and the
		// out-of-range "1e999" give gravity 0. A missing CamLook y reads 0. FriendlyFire accepts
		// Yes, ON and 10 but not "truely".
		EXPECT_DOUBLE_EQ(c.get(), c.expected) << c.szChildren;
	}
}

// Text fields are cut to their buffers: a 200-character ServerName keeps 127, and ListenIP keeps
// 15 characters, "10.0.0.1.2.3.4.".
TEST_F(ConfigLoaderTest, TextSettings)
{
	std::string longName(200, 'n');
	LoadSettingsFrom(Settings("<ServerName>" + longName + "</ServerName><ListenIP>10.0.0.1.2.3.4.5</ListenIP>"
	                          "<Password>secret</Password><GameModeName>Race</GameModeName>"));
	EXPECT_EQ(std::string(CConfigLoader::GetServerName()), longName.substr(0, 127));
	EXPECT_STREQ(CConfigLoader::GetListenIP(), "10.0.0.1.2.3.4.");
	EXPECT_STREQ(CConfigLoader::GetPassword(), "secret");
	EXPECT_STREQ(CConfigLoader::GetGamemodeName(), "Race");

	ResetWorld();
	// Empty elements behave differently: ListenIP and both host names become "", while Password
	// becomes "none".
	LoadSettingsFrom(Settings("<ListenIP></ListenIP><Password/><ListingReportHost/>"));
	EXPECT_STREQ(CConfigLoader::GetListenIP(), "");
	EXPECT_STREQ(CConfigLoader::GetPassword(), "none");
	EXPECT_STREQ(CConfigLoader::GetMasterListHost(), "");
	EXPECT_STREQ(CConfigLoader::GetListingReportHost(), "");

	ResetWorld();
	LoadSettingsFrom(Settings("<MasterListHost>list.example.org</MasterListHost>"
	                          "<ListingReportHost>127.0.0.1:8080</ListingReportHost>"));
	EXPECT_STREQ(CConfigLoader::GetMasterListHost(), "list.example.org");
	EXPECT_STREQ(CConfigLoader::GetListingReportHost(), "127.0.0.1:8080");

	// The setters keep their bounds too.
	CConfigLoader::SetGamemodeName(longName.c_str());
	// SetGamemodeName keeps at most 63 characters and SetPassword at most 31, the same limits as
	// loading.
	EXPECT_EQ(strlen(CConfigLoader::GetGamemodeName()), 63u);
	CConfigLoader::SetPassword(longName.c_str());
	EXPECT_EQ(strlen(CConfigLoader::GetPassword()), 31u);
}

TEST_F(ConfigLoaderTest, AbsentSettingsPrintTheirLinesInOrder)
{
	// ServerName is present but empty, and it still gets a "not found" line and the name "Unknown
	// Server"; the lines follow the order of the settings, and only AdminPassword names a value.
	auto lines = LoadSettingsFrom("<Settings><ServerName></ServerName></Settings>");
	const std::string& path = m_strConfig;
	ASSERT_EQ(lines.size(), 7u);
	EXPECT_EQ(lines[0], "Error: 'ServerName' not found in " + path);
	EXPECT_EQ(lines[1].rfind("Error: 'AdminPassword' not found in " + path + " - Setting to ", 0), 0u);
	EXPECT_EQ(lines[2], "Error: 'GameModeName' not found in " + path);
	EXPECT_EQ(lines[3], "Error: 'PlayerPos' not found in " + path);
	EXPECT_EQ(lines[4], "Error: 'CamPos' not found in " + path);
	EXPECT_EQ(lines[5], "Error: 'CamLook' not found in " + path);
	EXPECT_EQ(lines[6], "Error: 'WorldBoundaries' not found in " + path);
	EXPECT_STREQ(CConfigLoader::GetServerName(), "Unknown Server");
	EXPECT_STREQ(CConfigLoader::GetGamemodeName(), "Default");
}

TEST_F(ConfigLoaderTest, APortAboveTheRangeIsRefusedWithALine)
{
	// Each refused port gets a line naming the value, the file and the default put in its place.
	auto lines = LoadSettingsFrom(Settings("<ListenPort>65536</ListenPort><RconPort>70000</RconPort>"));
	std::vector<std::string> expected = {
		"Error: 'ListenPort' 65536 in " + m_strConfig + " is not a port (0 to 65535) - Using 5192",
		"Error: 'RconPort' 70000 in " + m_strConfig + " is not a port (0 to 65535) - Using 5315"};
	EXPECT_EQ(lines, expected);
	EXPECT_EQ(CConfigLoader::GetListenPort(), 5192);
	EXPECT_EQ(CConfigLoader::GetRconPort(), 5315);
}

// A limit that is not a number would silently be another limit: the operator is told.
TEST_F(ConfigLoaderTest, AScriptTimeLimitThatIsNotANumberIsToldAndTheDefaultStands)
{
	// Only plain digits count as milliseconds: a unit, a sign, a fraction or a word each bring the
	// line and leave 2000.
	for (const char* szValue : {"2s", "-1", "1.5", "off"}) {
		ResetWorld();
		auto lines = LoadSettingsFrom(Settings(std::string("<ScriptTimeLimitMs>") + szValue + "</ScriptTimeLimitMs>"));
		std::vector<std::string> expected = {"Error: 'ScriptTimeLimitMs' " + std::string(szValue) + " in " +
		                                     m_strConfig + " is not a number of milliseconds - Using 2000"};
		EXPECT_EQ(lines, expected) << szValue;
		EXPECT_EQ(CConfigLoader::GetScriptTimeLimitMs(), 2000u) << szValue;
	}
}

TEST_F(ConfigLoaderTest, GeneratedAdminPasswordIsStrongAndPrintedOnce)
{
	// "<Setting/>" is not a Settings element, so the section itself is missing; the only other
	// line is the generated password, printed once.
	auto lines = LoadSettingsFrom("<Setting/>");
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_EQ(lines[0], "Error: 'Settings' section not found in " + m_strConfig);
	std::string password = CConfigLoader::GetRconPassword();
	EXPECT_EQ(lines[1], "Error: 'AdminPassword' not found in " + m_strConfig + " - Setting to " + password);
	EXPECT_EQ(password.size(), 20u);
	for (char c : password)
		EXPECT_TRUE(isalnum(static_cast<unsigned char>(c))) << password;

	ResetWorld();
	LoadSettingsFrom("<Setting/>");
	// A new password is made on each load, not one fixed value.
	EXPECT_NE(password, CConfigLoader::GetRconPassword());

	// A configured password is kept (31 characters at most) and not printed.
	ResetWorld();
	std::string given(40, 'p');
	lines = LoadSettingsFrom(Settings("<AdminPassword>" + given + "</AdminPassword>"));
	EXPECT_EQ(std::string(CConfigLoader::GetRconPassword()), given.substr(0, 31));
	EXPECT_TRUE(lines.empty());
}

TEST_F(ConfigLoaderTest, MissingFileGivesDefaults)
{
	m_strConfig = m_strDir + "/absent.conf";
	std::vector<std::string> lines = Lines([&] {
		// Initialize reports the missing file, yet every loader after it still runs on the
		// defaults.
		EXPECT_FALSE(CConfigLoader::Initialize(m_strConfig.c_str()));
		CConfigLoader::LoadSettings();
		CConfigLoader::LoadClasses();
		CConfigLoader::LoadVehicles();
		CConfigLoader::LoadPickups();
		CConfigLoader::LoadAmmunations();
		CConfigLoader::LoadSquirrelScripts();
		CConfigLoader::LoadWeaponSyncData();
	});
	// Only the generated password is told; the missing file is start-up's warning.
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0].rfind("Error: 'AdminPassword' not found in " + m_strConfig + " - Setting to ", 0), 0u);
	EXPECT_EQ(strlen(CConfigLoader::GetRconPassword()), 20u);
	EXPECT_EQ(CConfigLoader::GetListenPort(), 5192);
	EXPECT_STREQ(CConfigLoader::GetServerName(), "Unknown Server");
	EXPECT_EQ(CSpawnPoolManager::Count(), 0);
	// With no weaponsync entries, weapon 36 is enabled.
	EXPECT_TRUE(CConfigLoader::GetWeaponEnabled(36));
}

TEST_F(ConfigLoaderTest, BrokenFileGivesOneErrorLineAndDefaults)
{
	// The end tag on row 3 does not match its start tag, so the whole document is refused.
	auto lines = LoadSettingsFrom("<Settings>\n<MaxPlayers>10</MaxPlayers>\n<ListenPort>1</Listen>\n</Settings>\n"
	                              "<Class team=\"1\"/>\n");
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_EQ(lines[0].rfind("Error: Could not parse " + m_strConfig + " (row 3, column ", 0), 0u) << lines[0];
	EXPECT_NE(lines[0].find("): Error reading end tag."), std::string::npos) << lines[0];
	EXPECT_EQ(lines[1].rfind("Error: 'AdminPassword' not found in ", 0), 0u);
	// MaxPlayers 10 comes before the error yet is not kept: a document that fails to parse gives
	// every setting its default, and no classes.
	EXPECT_EQ(CConfigLoader::GetMaxPlayers(), 50);
	CConfigLoader::LoadClasses();
	EXPECT_EQ(CSpawnPoolManager::Count(), 0);
}

// WorldBounds fills slots 0 to 3 from x1, y1, x2 and y2 in that order; WorldBoundaries fills them
// from x1, x2, y1 and y2, so 1, 2, 3, 4 lands as 1, 3, 2, 4. When both appear, WorldBounds wins
// and brings its warning.
TEST_F(ConfigLoaderTest, WorldBoundsAgainstWorldBoundaries)
{
	struct Case {
		const char* szElements;
		float slots[4];
		bool bWarning;
	};
	const Case cases[] = {
		{"<WorldBounds x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\"/>", {1, 2, 3, 4}, true},
		{"<WorldBoundaries x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\"/>", {1, 3, 2, 4}, false},
		{"<WorldBoundaries x1=\"9\" y1=\"9\" x2=\"9\" y2=\"9\"/><WorldBounds x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\"/>",
		 {1, 2, 3, 4}, true},
	};
	for (const Case& c : cases) {
		ResetWorld();
		auto lines = LoadSettingsFrom(Settings(c.szElements));
		for (uint8_t i = 0; i < 4; ++i)
			EXPECT_FLOAT_EQ(CConfigLoader::GetWorldBounds(i), c.slots[i]) << c.szElements << " slot " << int(i);
		std::vector<std::string> expected;
		if (c.bWarning)
			expected.push_back("Warning: 'WorldBounds' is depreciated use 'WorldBoundaries' where possible.");
		EXPECT_EQ(lines, expected) << c.szElements;
	}
	// Slot 4 is past the four bounds and reads 0.
	EXPECT_FLOAT_EQ(CConfigLoader::GetWorldBounds(4), 0.0f);
}

TEST_F(ConfigLoaderTest, FirstSettingsElementOnlyAndRconBanner)
{
	// Only the first Settings element is read: the second one's MaxPlayers 9 is ignored, and
	// RconEnabled false prints a banner.
	auto lines = LoadSettingsFrom(Settings("<MaxPlayers>8</MaxPlayers><RconEnabled>false</RconEnabled>") +
	                              "<Settings><MaxPlayers>9</MaxPlayers></Settings>");
	EXPECT_EQ(CConfigLoader::GetMaxPlayers(), 8);
	EXPECT_FALSE(CConfigLoader::GetRconEnabled());
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0], "*** Remote Console disabled ***");
}

TEST_F(ConfigLoaderTest, ClassesPickupsShopsAndWeaponSync)
{
	uint32_t now = 4242;
	// A manual clock makes the pickup's picked-up time exactly 4242.
	netkit::SetManualTime(now);
	std::string body = Settings("<PickupRespawnTime>30</PickupRespawnTime>") +
	                   "<Class team=\"0\" skin=\"7\" x=\"1.5\" y=\"2\" z=\"3\" angle=\"90\" weapon1=\"22\" ammo1=\"500\"/>"
	                   "<Class team=\"1\" skin=\"30\" weapon3=\"31\" ammo3=\"-5\"/>"
	                   "<Class team=\"2\" skin=\"300\"/>" // no skin: skipped, never skin 44
	                   "<Class team=\"256\" skin=\"1\"/>"
	                   "<Class team=\"3\" skin=\"2\" weapon1=\"99999999999999\" ammo1=\"4294967296\"/>"
	                   "<Pickup model=\"1240\" x=\"10\" y=\"20\" z=\"30\"/>"
	                   "<Ammunation shopid=\"3\" x=\"1\" y=\"2\" z=\"3\" camanglex=\"4\" camposz=\"9\"/>"
	                   "<Ammunation shopid=\"3\" x=\"100\"/>"
	                   "<Ammunation shopid=\"10\"/>"
	                   "<A_Weapon shopid=\"3\" x=\"7\" weapon1=\"22\" cost1=\"100\" weapon4=\"31\" cost4=\"900\"/>"
	                   "<A_Weapon shopid=\"5\" weapon1=\"1\"/>"
	                   "<weaponsync id=\"5\" enabled=\"false\"/><weaponsync id=\"6\"/>"
	                   "<weaponsync id=\"40\" enabled=\"0\"/><weaponsync id=\"7\" enabled=\"yes\"/>";
	m_strConfig = Write("server.conf", body);
	std::vector<std::string> lines = Lines([&] {
		CConfigLoader::Initialize(m_strConfig.c_str());
		CConfigLoader::LoadSettings();
		CConfigLoader::LoadClasses();
		CConfigLoader::LoadPickups();
		CConfigLoader::LoadAmmunations();
		CConfigLoader::LoadWeaponSyncData();
	});
	// Real time is restored before any assertion, so a failing ASSERT that returns early cannot
	// leave the clock fixed.
	netkit::UseRealTime();

	// Five classes are listed: skin 300 and team 256 are skipped with a warning each, leaving
	// three, and no class has team 2.
	ASSERT_EQ(CSpawnPoolManager::Count(), 3);
	CSpawnPool* c0 = CSpawnPoolManager::Find(0);
	EXPECT_EQ(c0->GetSkin(), 7);
	EXPECT_FLOAT_EQ(c0->GetX(), 1.5f);
	EXPECT_FLOAT_EQ(c0->GetAngle(), 90.0f);
	EXPECT_EQ(c0->GetWeapon(0), 22u);
	EXPECT_EQ(c0->GetWeaponAmmo(0), 500u);
	CSpawnPool* c1 = CSpawnPoolManager::Find(1);
	EXPECT_EQ(c1->GetTeam(), 1);
	EXPECT_EQ(c1->GetSkin(), 30);
	EXPECT_EQ(c1->GetWeapon(2), 31u);
	EXPECT_EQ(c1->GetWeaponAmmo(2), 0u); // not a digit text
	EXPECT_EQ(CSpawnPoolManager::FindTeam(1), c1);
	EXPECT_EQ(CSpawnPoolManager::FindTeam(2), nullptr);
	EXPECT_EQ(CSpawnPoolManager::FindTeam(0), c0);
	// 32-bit numbers saturate.
	CSpawnPool* c2 = CSpawnPoolManager::Find(2);
	EXPECT_EQ(c2->GetTeam(), 3);
	// The weapon 99999999999999 and the ammo 4294967296 both stop at 4294967295, never the low
	// bits.
	EXPECT_EQ(c2->GetWeapon(0), 4294967295u);
	EXPECT_EQ(c2->GetWeaponAmmo(0), 4294967295u);

	CPickupPool* p = CPickupPoolManager::Find(1);
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(p->GetModel(), 1240u);
	EXPECT_FLOAT_EQ(p->GetZ(), 30.0f);
	EXPECT_FALSE(p->GetSpawned());
	// PickupRespawnTime 30 seconds becomes 30000 ms, and the pickup starts unspawned.
	EXPECT_EQ(p->GetRespawnTime(), 30000u);
	EXPECT_EQ(p->GetPickedUpTime(), now);

	// The repeated shop id keeps the first shop and says so; id 10 is refused quietly.
	ASSERT_EQ(CAmmuPoolManager::Count(), 1);
	CAmmuPool* a = CAmmuPoolManager::Find(3);
	EXPECT_FLOAT_EQ(a->GetX(), 1.0f);
	EXPECT_FLOAT_EQ(a->GetCameraAngleX(), 4.0f);
	EXPECT_FLOAT_EQ(a->GetCameraZ(), 9.0f);
	// The A_Weapon entry for shop 3 supplies the weapon position and slots; the entry for shop 5
	// has no shop and adds nothing.
	EXPECT_FLOAT_EQ(a->GetWeaponX(), 7.0f);
	EXPECT_EQ(a->GetWeapon(0), 22u);
	EXPECT_EQ(a->GetWeaponCost(3), 900u);
	for (uint8_t slot = 0; slot < 4; ++slot)
		EXPECT_TRUE(a->GetWeaponEnabled(slot));
	std::vector<std::string> expected = {
		"WARNING: <Class> with skin=\"300\" in " + m_strConfig + " skipped: skin is 0 to 255",
		"WARNING: <Class> with team=\"256\" in " + m_strConfig + " skipped: team is 0 to 255",
		"WARNING: Ammunation shopid 3 is listed twice in " + m_strConfig + "; the second one is skipped."};
	EXPECT_EQ(lines, expected);

	EXPECT_FALSE(CConfigLoader::GetWeaponEnabled(5));
	// id 7 with "yes" is enabled; id 40 is out of range, and ids 37 to 255 all read as disabled.
	EXPECT_FALSE(CConfigLoader::GetWeaponEnabled(6)); // no enabled attribute
	EXPECT_TRUE(CConfigLoader::GetWeaponEnabled(7));
	EXPECT_TRUE(CConfigLoader::GetWeaponEnabled(36));
	for (int id = 37; id < 256; ++id)
		EXPECT_FALSE(CConfigLoader::GetWeaponEnabled(static_cast<uint8_t>(id)));
	CConfigLoader::SetWeaponEnabled(200, true);
	// Setting id 200 enabled has no effect: it still reads disabled.
	EXPECT_FALSE(CConfigLoader::GetWeaponEnabled(200));
}

TEST_F(ConfigLoaderTest, ScriptAndPluginNamesStopAtTheFirstEmpty)
{
	m_strConfig = Write("server.conf", "<script>a.nut</script><script>b.nut</script><script></script>"
	                                   "<script>c.nut</script><plugin>p1</plugin><plugin/><plugin>p2</plugin>");
	CConfigLoader::Initialize(m_strConfig.c_str());
	CConfigLoader::LoadSquirrelScripts();
	CConfigLoader::LoadPlugins();
	// Reading stops at the first empty element, so c.nut and p2 after it are never listed.
	EXPECT_EQ(CConfigLoader::GetScripts(), (std::vector<std::string>{"a.nut", "b.nut"}));
	EXPECT_EQ(CConfigLoader::GetPlugins(), (std::vector<std::string>{"p1"}));
	// A reload reads the same kept document again.
	CConfigLoader::LoadSquirrelScripts();
	// Loading again replaces the list instead of appending, so it still holds two scripts.
	EXPECT_EQ(CConfigLoader::GetScripts().size(), 2u);
}

TEST_F(ConfigLoaderTest, TableLimitWarnings)
{
	std::string body;
	for (int i = 0; i < 180; ++i)
		body += "<Vehicle model=\"150\"/>";
	for (int i = 0; i < 499; ++i)
		body += "<Pickup model=\"1\"/>";
	m_strConfig = Write("server.conf", body);
	std::vector<std::string> lines = Lines([&] {
		CConfigLoader::Initialize(m_strConfig.c_str());
		CConfigLoader::LoadVehicles();
		CConfigLoader::LoadPickups();
	});
	// 179 of the 180 vehicles are kept, with the vehicle warning; all 499 pickups are kept and the
	// pickup warning still comes, once each.
	EXPECT_EQ(CVehiclePoolManager::Count(), 179);
	EXPECT_EQ(CPickupPoolManager::Count(), 499u);
	std::vector<std::string> expected = {
		"WARNING: The maximum vehicle limit has been reached. Some vehicles may not spawn.",
		"WARNING: The maximum pickup limit has been reached. Some pickups may not spawn.",
	};
	EXPECT_EQ(lines, expected);
}

// The shipped sample starts a working world and names no administrator password.
TEST_F(ConfigLoaderTest, SampleConfigurationLoadsCleanly)
{
	// SAMPLE_DIR is set by the build and points at the shipped sample files.
	const std::string dir = SAMPLE_DIR;
	m_strConfig = dir + "/server.conf";
	std::vector<std::string> lines = Lines([&] {
		ASSERT_TRUE(CConfigLoader::Initialize(m_strConfig.c_str()));
		CConfigLoader::LoadSettings();
		CConfigLoader::LoadClasses();
		CConfigLoader::LoadVehicleColours((dir + "/carcols.conf").c_str());
		CConfigLoader::LoadVehicles();
		CConfigLoader::LoadPickups();
		CConfigLoader::LoadAmmunations();
		CConfigLoader::LoadWeaponSyncData();
	});
	// The only line is the generated administrator password: the sample sets none.
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0].rfind("Error: 'AdminPassword' not found in ", 0), 0u);
	EXPECT_GE(CSpawnPoolManager::Count(), 2);
	EXPECT_NE(CSpawnPoolManager::FindTeam(0), nullptr);
	EXPECT_NE(CSpawnPoolManager::FindTeam(1), nullptr);
	EXPECT_GE(CVehiclePoolManager::Count(), 3);
	EXPECT_GE(CPickupPoolManager::Count(), 2u);
	EXPECT_EQ(CAmmuPoolManager::Count(), 1);
	// The sample's single shop has id 0 and slot 3 enabled.
	EXPECT_TRUE(CAmmuPoolManager::Find(0)->GetWeaponEnabled(3));
	EXPECT_GT(CCarColManager::Count(), 0);
	bool bRandomColour = false;
	CVehiclePoolManager::ForEach([&](CVehiclePool* v) { bRandomColour |= v->GetRandomColour1(); });
	EXPECT_TRUE(bRandomColour);
	// The sample leaves weapon 31 disabled.
	EXPECT_FALSE(CConfigLoader::GetWeaponEnabled(31));
}

// The advertised records, compared with layouts written out by hand.
class AdvertisedRecordsTest : public ConfigTest {
protected:
	void SetUp() override
	{
		ConfigTest::SetUp();
		// Both records are global; clearing them makes a test compare only the bytes it wrote.
		memset(pServerInfo, 0, sizeof(pServerInfo));
		memset(&pGameSettings, 0, sizeof(pGameSettings));
	}
	// The expected server record: byte 12 is the player limit, byte 13 the name length, the name
	// starts at 15, the mode at 143 and the map at 207, and every other byte is zero.
	static std::vector<unsigned char> Expected(uint8_t ucMaxPlayers, const std::string& name, const std::string& mode,
	                                           const std::string& map)
	{
		std::vector<unsigned char> bytes(SERVER_INFO_SIZE, 0);
		bytes[12] = ucMaxPlayers;
		bytes[13] = static_cast<unsigned char>(name.size());
		memcpy(&bytes[15], name.data(), name.size());
		memcpy(&bytes[143], mode.data(), mode.size());
		memcpy(&bytes[207], map.data(), map.size());
		return bytes;
	}
	static std::vector<unsigned char> Actual() { return {pServerInfo, pServerInfo + SERVER_INFO_SIZE}; }
};

TEST_F(AdvertisedRecordsTest, ServerInfoByteForByte)
{
	CConfigLoader::SetServerName("My Server");
	CConfigLoader::SetGamemodeName("Deathmatch");
	CConfigLoader::SetMaxPlayers(32);
	CConfigLoader::BuildAdvertisedRecords("");
	// Map 0 is advertised as "Tarn-City" and an empty suffix adds nothing.
	EXPECT_EQ(Actual(), Expected(32, "My Server", "Deathmatch", "Tarn-City"));

	LoadSettingsFrom(Settings("<Map>2</Map><ServerName>Other</ServerName>"));
	CConfigLoader::BuildAdvertisedRecords("[EU]");
	// Loading the settings resets the player limit to 50 and Map 2 names "Quenmoor-City"; the
	// suffix is joined with a space.
	EXPECT_EQ(Actual(), Expected(50, "Other [EU]", "G", "Quenmoor-City"));
}

TEST_F(AdvertisedRecordsTest, SuffixCutsTheName)
{
	std::string name(127, 'n');
	std::string suffix(31, 's');
	CConfigLoader::SetServerName(name.c_str());
	CConfigLoader::BuildAdvertisedRecords(suffix.c_str());
	// Name plus space plus suffix may fill 126 bytes: 127 + 1 + 31 = 159 is too long, so the name
	// is cut to 126 - 1 - 31 = 94.
	std::string advertised = std::string(94, 'n') + " " + suffix;
	EXPECT_EQ(Actual(), Expected(50, advertised, "Default", "Tarn-City"));
	EXPECT_EQ(pServerInfo[13], 126);

	// A longer suffix is cut to 31 characters; a short name is kept whole.
	CConfigLoader::WriteAdvertisedName("abc", (suffix + "xyz").c_str());
	// 3 + 1 + 31 = 35: the suffix is cut to 31 while the short name stays whole.
	EXPECT_EQ(pServerInfo[13], 35);
	EXPECT_EQ(std::string(reinterpret_cast<char*>(pServerInfo + 15)), "abc " + suffix);
	CConfigLoader::WriteAdvertisedName(name.c_str(), nullptr);
	// With no suffix the whole 127-character name fits, and byte 15 + 127 = 142 holds its
	// terminator.
	EXPECT_EQ(pServerInfo[13], 127);
	EXPECT_EQ(pServerInfo[142], 0);
}

TEST_F(AdvertisedRecordsTest, GameSettingsByteForByte)
{
	LoadSettingsFrom(Settings("<SyncFrameLimiter>0</SyncFrameLimiter><TaxiBoostJump>1</TaxiBoostJump>"
	                          "<FlyingCars>1</FlyingCars><Gravity>0.5</Gravity><GameSpeed>2</GameSpeed>"
	                          "<WaterLevel>-1.25</WaterLevel>"));
	CConfigLoader::BuildAdvertisedRecords(nullptr);
	unsigned char bytes[21];
	// The expected bytes put the gravity float at offset 2, so the record is taken as 21 bytes
	// with no padding between its fields.
	memcpy(bytes, &pGameSettings, sizeof(bytes));
	// 0.5f = 0x3F000000, 2.0f = 0x40000000, -1.25f = 0xBFA00000, little-endian.
	const unsigned char expected[21] = {0, 1, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x40, 1,
	                                    0, 0, 0,    0,    1,    1,    0x00, 0x00, 0xA0, 0xBF};
	EXPECT_EQ(memcmp(bytes, expected, sizeof(bytes)), 0);
}

} // namespace
