// The server configuration (server.conf) and the advertised records built from it.
// Minimal stand-in: every loader does nothing and every setting keeps its start value.
#pragma once

#include <cstdint>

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

constexpr unsigned SERVER_INFO_SIZE = 239;
extern unsigned char pServerInfo[SERVER_INFO_SIZE];
extern _GAME_SETTINGS pGameSettings;

class CConfigLoader {
public:
	static bool Initialize(const char* szPath);
	static void LoadSettings();
	static void LoadClasses();
	static void LoadVehicleColours();
	static void LoadVehicles();
	static void LoadPickups();
	static void LoadAmmunations();
	static void LoadSquirrelScripts();
	static void LoadWeaponSyncData();
	static void LoadPlugins();
	static void LoadBans();
	static void Destroy();

	// Fills pServerInfo and pGameSettings from the settings and the name suffix.
	static void BuildAdvertisedRecords(const char* szNameSuffix);

	static uint8_t GetMaxPlayers();
	static void SetMaxPlayers(uint32_t uiMaxPlayers);
	static uint16_t GetListenPort();
	static void SetListenPort(uint16_t usPort);
	static const char* GetListenIP();
	static void SetListenIP(const char* szIP);
	static bool GetRconEnabled();
	static bool GetOutputConsole();

private:
	static uint8_t m_ucMaxPlayers;
	static uint16_t m_usListenPort;
	static char m_szListenIP[16];
	static bool m_bRconEnabled;
	static bool m_bOutputConsole;
};
