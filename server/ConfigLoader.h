// CConfigLoader: the whole server configuration read from server.conf, the world it
// lists (classes, vehicles, pickups, weapon shops, weapon-sync table), the scripts and
// plug-ins it names, and the two records built from it: pServerInfo and pGameSettings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TiXmlDocument;

// Sent raw to every joining client: packed, little-endian, no padding.
#pragma pack(push, 1)
struct _GAME_SETTINGS {
	uint8_t bSyncFrameLimiter;
	uint8_t bFrameLimiter;
	float fGravity;
	float fGameSpeed;
	uint8_t bTaxiBoostJump;
	uint8_t bDriveOnWater;
	uint8_t bFastSwitch;
	uint8_t bDisableDriveby;
	uint8_t bPerfectHandling;
	uint8_t bFlyingCars;
	uint8_t bJumpSwitch;
	float fWaterLevel;
};
#pragma pack(pop)
static_assert(sizeof(_GAME_SETTINGS) == 21);
static_assert(offsetof(_GAME_SETTINGS, fGravity) == 2);
static_assert(offsetof(_GAME_SETTINGS, fGameSpeed) == 6);
static_assert(offsetof(_GAME_SETTINGS, bTaxiBoostJump) == 10);
static_assert(offsetof(_GAME_SETTINGS, bJumpSwitch) == 16);
static_assert(offsetof(_GAME_SETTINGS, fWaterLevel) == 17);

// The advertised server-info record read by the server-query responder.
constexpr unsigned SERVER_INFO_SIZE = 239;
constexpr unsigned SERVER_INFO_MAXPLAYERS = 12;  // uint8
constexpr unsigned SERVER_INFO_NAMELEN = 13;     // uint8
constexpr unsigned SERVER_INFO_PASSWORD = 14;    // uint8, 1 = join password set
constexpr unsigned SERVER_INFO_NAME = 15;        // char[128]
constexpr unsigned SERVER_INFO_NAME_SIZE = 128;
constexpr unsigned SERVER_INFO_GAMEMODE = 143;   // char[64]
constexpr unsigned SERVER_INFO_GAMEMODE_SIZE = 64;
constexpr unsigned SERVER_INFO_MAP = 207;        // char[32]
constexpr unsigned SERVER_INFO_MAP_SIZE = 32;
static_assert(SERVER_INFO_MAP + SERVER_INFO_MAP_SIZE == SERVER_INFO_SIZE);

extern unsigned char pServerInfo[SERVER_INFO_SIZE];
extern _GAME_SETTINGS pGameSettings;

constexpr uint8_t WEAPON_SYNC_IDS = 37; // weapon ids 0-36

// ScriptFileLimitKiB: 4 MiB unless configured; above 256 MiB it is 256 MiB.
constexpr uint32_t kScriptFileLimitDefaultKiB = 4096;
constexpr uint32_t kScriptFileLimitMaxKiB = 262144;
// ScriptTimeLimitMs: well below the 5 s after which ENet gives up on a peer it hears nothing from.
constexpr uint32_t kScriptTimeLimitDefaultMs = 2000;

struct ConfigVector {
	float x;
	float y;
	float z;
};

class CConfigLoader {
public:
	// Keeps the path and parses the file; a file that does not parse prints one error
	// line (file, row, column, reason) and leaves the document null. False without a
	// document.
	static bool Initialize(const char* szPath);
	static void LoadSettings();
	static void LoadClasses();
	// Reads the car colour lists; its own document, whether or not server.conf loaded.
	static void LoadVehicleColours(const char* szPath = "carcols.conf");
	static void LoadVehicles();
	static void LoadPickups();
	static void LoadAmmunations();
	// Records the configured script names (GetScripts); called again on every reload.
	static void LoadSquirrelScripts();
	static void LoadWeaponSyncData();
	// Records the configured plug-in names (GetPlugins).
	static void LoadPlugins();
	// Applies every line of bans.lst to the game endpoint (CBanList::Parse); nothing
	// when the file is missing.
	static void LoadBans();
	static void Destroy();

	// File order, up to the first element without text.
	static const std::vector<std::string>& GetScripts() { return m_vecScripts; }
	static const std::vector<std::string>& GetPlugins() { return m_vecPlugins; }
	static const char* GetConfigPath() { return m_szConfig; }

	// Fills pServerInfo (player limit, advertised name, game mode, map) and
	// pGameSettings from the settings; start-up calls it after the overrides.
	static void BuildAdvertisedRecords(const char* szNameSuffix);
	// Writes the advertised name: the server name, or, with a suffix (at most 31
	// characters), the first 125 - length characters of it, a blank and the suffix.
	static void WriteAdvertisedName(const char* szServerName, const char* szNameSuffix);
	// pGameSettings from the getters, each flag as 0 or 1.
	static void FillGameSettings();

	static uint8_t GetMaxPlayers() { return m_Settings.m_ucMaxPlayers; }
	static void SetMaxPlayers(uint32_t ui) { m_Settings.m_ucMaxPlayers = static_cast<uint8_t>(ui); }
	static uint16_t GetListenPort() { return m_Settings.m_usListenPort; }
	static void SetListenPort(uint16_t us) { m_Settings.m_usListenPort = us; }
	static const char* GetListenIP() { return m_Settings.m_szListenIP; }
	static void SetListenIP(const char* szIP);
	static bool GetAnnounce() { return m_Settings.m_bAnnounce; }
	// The listing hosts of the announcer, each a host name with an optional ":port".
	static const char* GetMasterListHost() { return m_Settings.m_szMasterListHost; }
	static const char* GetListingReportHost() { return m_Settings.m_szListingReportHost; }
	static const char* GetServerName() { return m_Settings.m_szServerName; }
	static void SetServerName(const char* szName);
	static uint8_t GetMap() { return m_Settings.m_ucMap; }
	static const char* GetPassword() { return m_Settings.m_szPassword; }
	static void SetPassword(const char* szPassword);
	static const char* GetRconPassword() { return m_Settings.m_szAdminPassword; }
	static const char* GetGamemodeName() { return m_Settings.m_szGamemode; }
	static void SetGamemodeName(const char* szName);
	static bool GetFriendlyFire() { return m_Settings.m_bFriendlyFire; }
	static uint8_t GetShowOnRadar() { return m_Settings.m_ucShowOnRadar; }
	static uint16_t GetRconPort() { return m_Settings.m_usRconPort; }
	static void SetRconPort(uint16_t us) { m_Settings.m_usRconPort = us; }
	static uint16_t GetRconMaxUsers() { return m_Settings.m_usRconMaxUsers; }
	static bool GetRconEnabled() { return m_Settings.m_bRconEnabled; }
	static uint8_t GetWeather() { return m_Settings.m_ucWeather; }
	static void SetWeather(uint8_t uc) { m_Settings.m_ucWeather = uc; }
	static uint32_t GetWeatherRate() { return m_Settings.m_uiWeatherRate; }
	static void SetWeatherRate(uint32_t ui) { m_Settings.m_uiWeatherRate = ui; }
	static uint8_t GetHour() { return m_Settings.m_ucHour; }
	static void SetHour(uint8_t uc) { m_Settings.m_ucHour = uc; }
	static uint8_t GetMinute() { return m_Settings.m_ucMinute; }
	static void SetMinute(uint8_t uc) { m_Settings.m_ucMinute = uc; }
	static uint8_t GetTimeRate() { return m_Settings.m_ucRate; }
	static void SetTimeRate(uint8_t uc) { m_Settings.m_ucRate = uc; }
	static uint32_t GetPickupRespawnTime() { return m_Settings.m_uiPickupRespawnTime; }
	static void SetPickupRespawnTime(uint32_t ui) { m_Settings.m_uiPickupRespawnTime = ui; }
	static bool GetOutputConsole() { return m_Settings.m_bOutputConsole; }
	static bool GetDeathmatchScoreB() { return m_Settings.m_bScore; }
	static void SetDeathmatchScoreB(bool b) { m_Settings.m_bScore = b; }
	static bool GetDrivebyEnabled() { return m_Settings.m_bDriveby; }
	static void SetDrivebyEnabled(bool b) { m_Settings.m_bDriveby = b; }
	static bool GetDebugScripts() { return m_Settings.m_bDebugScripts; }
	// The largest file a script may load (a key-value store, an XML document): 1 KiB to
	// 256 MiB, so that a limit is always in force (0 reads as 1). A larger file is refused
	// before it is read: loading costs a multiple of its size and stalls the game meanwhile.
	static uint32_t GetScriptFileLimitKiB()
	{
		return m_Settings.m_uiScriptFileLimitKiB ? m_Settings.m_uiScriptFileLimitKiB : 1;
	}
	static uint64_t GetScriptFileLimit() { return uint64_t{GetScriptFileLimitKiB()} * 1024; }
	// The longest a script call may run, in ms; 0: no limit.
	static uint32_t GetScriptTimeLimitMs() { return m_Settings.m_uiScriptTimeLimitMs; }
	static bool GetFallEnabled() { return m_Settings.m_bFall; }
	static void SetFallEnabled(bool b) { m_Settings.m_bFall = b; }
	static bool GetSyncFrameLimiter() { return m_Settings.m_bSyncFrameLimiter; }
	static bool GetFrameLimiter() { return m_Settings.m_bFrameLimiter; }
	static bool GetTaxiBoostJump() { return m_Settings.m_bTaxiBoostJump; }
	static void SetTaxiBoostJump(bool b) { m_Settings.m_bTaxiBoostJump = b; }
	static bool GetDriveOnWater() { return m_Settings.m_bDriveOnWater; }
	static void SetDriveOnWater(bool b) { m_Settings.m_bDriveOnWater = b; }
	static bool GetFastSwitch() { return m_Settings.m_bFastSwitch; }
	static void SetFastSwitch(bool b) { m_Settings.m_bFastSwitch = b; }
	static bool GetDrivebyDisabled() { return m_Settings.m_bDisableDriveby; }
	static void SetDrivebyDisabled(bool b) { m_Settings.m_bDisableDriveby = b; }
	static bool GetPerfectHandling() { return m_Settings.m_bPerfectHandling; }
	static void SetPerfectHandling(bool b) { m_Settings.m_bPerfectHandling = b; }
	static bool GetFlyingCars() { return m_Settings.m_bFlyingCars; }
	static void SetFlyingCars(bool b) { m_Settings.m_bFlyingCars = b; }
	static bool GetJumpSwitch() { return m_Settings.m_bJumpSwitch; }
	static void SetJumpSwitch(bool b) { m_Settings.m_bJumpSwitch = b; }
	static float GetGravity() { return m_Settings.m_fGravity; }
	static void SetGravity(float f) { m_Settings.m_fGravity = f; }
	static float GetGameSpeed() { return m_Settings.m_fGameSpeed; }
	static void SetGameSpeed(float f) { m_Settings.m_fGameSpeed = f; }
	static float GetWaterLevel() { return m_Settings.m_fWaterLevel; }
	static void SetWaterLevel(float f) { m_Settings.m_fWaterLevel = f; }
	static bool GetStuntBike() { return m_Settings.m_bStuntBike; }
	static void SetStuntBike(bool b) { m_Settings.m_bStuntBike = b; }
	static bool GetShootInAir() { return m_Settings.m_bShootInAir; }
	static void SetShootInAir(bool b) { m_Settings.m_bShootInAir = b; }
	static bool GetDeathMessages() { return m_Settings.m_bDeathMessages; }
	static void SetDeathMessages(bool b) { m_Settings.m_bDeathMessages = b; }
	// Messages a connection may send per second: sync reports, and every other call.
	static uint32_t GetSyncBudget() { return m_Settings.m_uiSyncBudget; }
	static uint32_t GetCallBudget() { return m_Settings.m_uiCallBudget; }
	// Connections from one address that may wait in the handshake at once.
	static uint32_t GetHalfOpenPerAddress() { return m_Settings.m_uiHalfOpenPerAddress; }
	// Password guessing: this many wrong passwords from one address within the window
	// hold it back for the hold, doubling while it goes on up to the maximum (times in ms).
	static uint32_t GetPasswordTries() { return m_Settings.m_uiPasswordTries; }
	static uint32_t GetPasswordWindow() { return m_Settings.m_uiPasswordWindow; }
	static uint32_t GetPasswordHold() { return m_Settings.m_uiPasswordHold; }
	static uint32_t GetPasswordHoldMax() { return m_Settings.m_uiPasswordHoldMax; }
	static ConfigVector GetInitPlayerPos() { return m_Settings.m_vecInitPlayerPos; }
	static ConfigVector GetInitCameraPos() { return m_Settings.m_vecInitCameraPos; }
	static ConfigVector GetInitCameraLook() { return m_Settings.m_vecInitCameraLook; }
	// Slots 0-3; any other index reads 0.
	static float GetWorldBounds(uint8_t ucIndex) { return ucIndex < 4 ? m_Settings.m_WorldBounds[ucIndex] : 0.0f; }
	// False for a weapon id above 36 (the table holds 0-36).
	static bool GetWeaponEnabled(uint8_t ucWeapon) { return ucWeapon < WEAPON_SYNC_IDS && m_Settings.m_bWeaponEnabled[ucWeapon]; }
	// Ids above 36 are ignored.
	static void SetWeaponEnabled(uint8_t ucWeapon, bool b)
	{
		if (ucWeapon < WEAPON_SYNC_IDS)
			m_Settings.m_bWeaponEnabled[ucWeapon] = b;
	}

	// Every setting back to its start value, the document and the lists dropped.
	static void ResetToStartValues();
	// The name of every child of <Settings> that LoadSettings reads.
	static std::vector<const char*> SettingNames();

private:
	struct SettingRule;
	struct VectorRule;
	static char* m_szConfig;
	static TiXmlDocument* m_xmlDoc;
	static std::vector<std::string> m_vecScripts;
	static std::vector<std::string> m_vecPlugins;

	// Every setting with its start value, so that a reset is one assignment.
	struct Settings {
		uint8_t m_ucMaxPlayers = 50;
		uint16_t m_usListenPort = 5192;
		char m_szListenIP[16] = "";
		bool m_bAnnounce = true;
		char m_szMasterListHost[128] = "";
		char m_szListingReportHost[128] = "";
		char m_szServerName[128] = "Unknown Server";
		uint8_t m_ucMap = 1;
		char m_szPassword[32] = "none";
		char m_szAdminPassword[32] = "";
		char m_szGamemode[64] = "Default";
		bool m_bFriendlyFire = false;
		uint8_t m_ucShowOnRadar = 1;
		uint16_t m_usRconPort = 5315;
		uint16_t m_usRconMaxUsers = 5;
		bool m_bRconEnabled = true;
		uint8_t m_ucWeather = 4;
		uint32_t m_uiWeatherRate = 300000;
		uint8_t m_ucHour = 12;
		uint8_t m_ucMinute = 30;
		uint8_t m_ucRate = 4;
		uint32_t m_uiPickupRespawnTime = 60000;
		bool m_bOutputConsole = true;
		bool m_bScore = true;
		bool m_bDriveby = true;
		bool m_bDebugScripts = false;
		uint32_t m_uiScriptFileLimitKiB = kScriptFileLimitDefaultKiB;
		uint32_t m_uiScriptTimeLimitMs = kScriptTimeLimitDefaultMs;
		bool m_bFall = true;
		bool m_bSyncFrameLimiter = true;
		bool m_bFrameLimiter = true;
		bool m_bTaxiBoostJump = false;
		bool m_bDriveOnWater = false;
		bool m_bFastSwitch = false;
		bool m_bDisableDriveby = false;
		bool m_bPerfectHandling = false;
		bool m_bFlyingCars = false;
		bool m_bJumpSwitch = true;
		float m_fGravity = 0.008f;
		float m_fGameSpeed = 1.0f;
		float m_fWaterLevel = 6.0f;
		bool m_bStuntBike = false;
		bool m_bShootInAir = false;
		bool m_bDeathMessages = true;
		uint32_t m_uiSyncBudget = 200;
		uint32_t m_uiCallBudget = 50;
		uint32_t m_uiHalfOpenPerAddress = 4;
		uint32_t m_uiPasswordTries = 5;
		uint32_t m_uiPasswordWindow = 60000;
		uint32_t m_uiPasswordHold = 60000;
		uint32_t m_uiPasswordHoldMax = 900000;
		ConfigVector m_vecInitPlayerPos = {};
		ConfigVector m_vecInitCameraPos = {};
		ConfigVector m_vecInitCameraLook = {};
		float m_WorldBounds[4] = {};
		bool m_bWeaponEnabled[WEAPON_SYNC_IDS] = {
			true, true, true, true, true, true, true, true, true, true, true, true, true,
			true, true, true, true, true, true, true, true, true, true, true, true, true,
			true, true, true, true, true, true, true, true, true, true, true};
	};
	static Settings m_Settings;

	static std::vector<SettingRule> SettingRules(Settings& s);
	static std::vector<VectorRule> VectorRules(Settings& s);
};
