// Stand-in for the configuration reader: start values only.
#include "ConfigLoader.h"

#include "Utils.h"

unsigned char pServerInfo[SERVER_INFO_SIZE];
_GAME_SETTINGS pGameSettings;

uint8_t CConfigLoader::m_ucMaxPlayers = 50;
uint16_t CConfigLoader::m_usListenPort = 5192;
char CConfigLoader::m_szListenIP[16] = "";
bool CConfigLoader::m_bRconEnabled = true;
bool CConfigLoader::m_bOutputConsole = true;

bool CConfigLoader::Initialize(const char*) { return false; }
void CConfigLoader::LoadSettings() {}
void CConfigLoader::LoadClasses() {}
void CConfigLoader::LoadVehicleColours() {}
void CConfigLoader::LoadVehicles() {}
void CConfigLoader::LoadPickups() {}
void CConfigLoader::LoadAmmunations() {}
void CConfigLoader::LoadSquirrelScripts() {}
void CConfigLoader::LoadWeaponSyncData() {}
void CConfigLoader::LoadPlugins() {}
void CConfigLoader::LoadBans() {}
void CConfigLoader::Destroy() {}
void CConfigLoader::BuildAdvertisedRecords(const char*) {}

uint8_t CConfigLoader::GetMaxPlayers() { return m_ucMaxPlayers; }
void CConfigLoader::SetMaxPlayers(uint32_t uiMaxPlayers) { m_ucMaxPlayers = static_cast<uint8_t>(uiMaxPlayers); }
uint16_t CConfigLoader::GetListenPort() { return m_usListenPort; }
void CConfigLoader::SetListenPort(uint16_t usPort) { m_usListenPort = usPort; }
const char* CConfigLoader::GetListenIP() { return m_szListenIP; }
void CConfigLoader::SetListenIP(const char* szIP) { CUtils::Strcpy(m_szListenIP, szIP, sizeof(m_szListenIP)); }
bool CConfigLoader::GetRconEnabled() { return m_bRconEnabled; }
bool CConfigLoader::GetOutputConsole() { return m_bOutputConsole; }
