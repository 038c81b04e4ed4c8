// The shared world changes: clock, weather, game settings, advertised names and player limit.
#include "World.h"

#include <cstring>

#include "Callbacks.h"
#include "ConfigLoader.h"
#include "Events.h"
#include "GameEndpoint.h"
#include "GameSendPackets.h"
#include "NetSends.h"
#include "Server.h"
#include "Utils.h"

namespace {

// Points into the advertised record pServerInfo at a byte offset. Callers keep the offset plus the
// bytes they touch inside the record.
char* InfoText(unsigned uiOffset)
{
	return reinterpret_cast<char*>(pServerInfo + uiOffset);
}

// A field of the advertised record, zeroed first so that no tail of a longer old text stays.
void WriteInfoText(unsigned uiOffset, unsigned uiSize, const char* szText)
{
	memset(InfoText(uiOffset), 0, uiSize);
	CUtils::Strcpy(InfoText(uiOffset), szText, uiSize);
}

} // namespace

// Stores to the configuration first, then sends to the players. The hour is not range-checked
// here; callers check it.
void CWorld::SetHour(uint8_t ucHour)
{
	CConfigLoader::SetHour(ucHour);
	CNetSends::SetHour(ucHour);
}

void CWorld::SetMinute(uint8_t ucMinute)
{
	CConfigLoader::SetMinute(ucMinute);
	CNetSends::SetMinute(ucMinute);
}

void CWorld::SetWeather(uint8_t ucWeather)
{
	CConfigLoader::SetWeather(ucWeather);
	CNetSends::SetWeather(ucWeather);
}

void CWorld::RaiseTimeChange(uint8_t ucHour, uint8_t ucMinute)
{
	CCallbacks::TimeChange(ucHour, ucMinute);
	RaiseEvent("onTimeChange", {ucHour, ucMinute});
}

// The order is events, then storing and sending to players, then the console notice. Handlers
// therefore run while the configuration still holds ucOld.
void CWorld::ChangeWeatherTo(uint8_t ucNew, uint8_t ucUser)
{
	uint8_t ucOld = CConfigLoader::GetWeather();
	// The handlers still read the old weather from the configuration.
	RaiseWeatherChange(ucOld, ucNew);
	SetWeather(ucNew);
	// ucUser is passed through unchanged; 255 stands for the server.
	CGameSendPackets::SetWeather(ucUser, ucNew);
}

void CWorld::RaiseWeatherChange(uint8_t ucOld, uint8_t ucNew)
{
	CCallbacks::WeatherChange(ucOld, ucNew);
	RaiseEvent("onWeatherChange", {ucOld, ucNew});
}

// Expands once per WORLD_FLOAT_SETTINGS row. For example, X(Gravity, Gravity, fGravity) becomes
// CWorld::SetGravity, which calls CConfigLoader::SetGravity and writes pGameSettings.fGravity. It
// then resends the whole record rather than only the changed field.
#define WORLD_DEFINE_FLOAT_SETTING(name, config, field) \
	void CWorld::Set##name(float fValue)                \
	{                                                   \
		CConfigLoader::Set##config(fValue);             \
		pGameSettings.field = fValue;                   \
		CNetSends::GameSettings(255);                   \
	}
// The configuration gets a bool, while the record gets the raw byte. For example, 2 is stored as
// true and sent as 2.
#define WORLD_DEFINE_FLAG_SETTING(name, config, field) \
	void CWorld::Set##name(uint8_t ucValue)            \
	{                                                  \
		CConfigLoader::Set##config(ucValue != 0);      \
		pGameSettings.field = ucValue;                 \
		CNetSends::GameSettings(255);                  \
	}
// Adding a row to either list in World.h adds both the declaration and this definition.
WORLD_FLOAT_SETTINGS(WORLD_DEFINE_FLOAT_SETTING)
WORLD_FLAG_SETTINGS(WORLD_DEFINE_FLAG_SETTING)
#undef WORLD_DEFINE_FLOAT_SETTING
#undef WORLD_DEFINE_FLAG_SETTING

bool CWorld::SetServerName(const char* szName, bool bAppendName)
{
	// strnlen scans at most limit+1 bytes. A 129-character name returns 129, which is over 128, so
	// it is refused without reading further.
	if (!szName || strnlen(szName, WORLD_SERVER_NAME_LIMIT + 1) > WORLD_SERVER_NAME_LIMIT)
		return false;
	char szCut[SERVER_INFO_NAME_SIZE];
	// A name that fits the limit can still be longer than the field. Strcpy's size bound cuts it
	// to the buffer.
	CUtils::Strcpy(szCut, szName, sizeof(szCut));
	CConfigLoader::WriteAdvertisedName(szCut, bAppendName ? forcedOptions.szAppendName : nullptr);
	CConfigLoader::SetServerName(szCut);
	return true;
}

bool CWorld::SetGamemodeName(const char* szName)
{
	if (!szName || strnlen(szName, WORLD_GAMEMODE_LIMIT + 1) > WORLD_GAMEMODE_LIMIT)
		return false;
	WriteInfoText(SERVER_INFO_GAMEMODE, SERVER_INFO_GAMEMODE_SIZE, szName);
	CConfigLoader::SetGamemodeName(szName);
	return true;
}

void CWorld::GetMapName(char (&szMap)[SERVER_INFO_MAP_SIZE])
{
	// The field ends the record: never read past it, even when it holds no terminator.
	memcpy(szMap, InfoText(SERVER_INFO_MAP), SERVER_INFO_MAP_SIZE);
	// When all SERVER_INFO_MAP_SIZE bytes hold text, the last one is dropped.
	szMap[SERVER_INFO_MAP_SIZE - 1] = '\0';
}

bool CWorld::SetMapName(const char* szName)
{
	// Up to 64 characters are accepted, though the field holds fewer. WriteInfoText clears the
	// whole field and writes within its size.
	if (!szName || strnlen(szName, WORLD_MAP_NAME_LIMIT + 1) > WORLD_MAP_NAME_LIMIT)
		return false;
	WriteInfoText(SERVER_INFO_MAP, SERVER_INFO_MAP_SIZE, szName);
	return true;
}

uint8_t CWorld::SetMaxPlayers(uint32_t uiLimit)
{
	// The clamps apply in order. For example, 200 with a forced 32 becomes 50, then 32. The result
	// is at most 50, so the narrowing cast keeps it.
	if (uiLimit > WORLD_MAX_PLAYERS)
		uiLimit = WORLD_MAX_PLAYERS;
	if (uiLimit > forcedOptions.ucMaxPlayers)
		uiLimit = forcedOptions.ucMaxPlayers;
	uint8_t ucLimit = static_cast<uint8_t>(uiLimit);
	pServerInfo[SERVER_INFO_MAXPLAYERS] = ucLimit;
	CConfigLoader::SetMaxPlayers(ucLimit);
	// With no endpoint yet, only the record and the configuration change.
	if (netkit::ServerEndpoint* pEndpoint = CGameEndpoint::Get())
		pEndpoint->SetAllowedPlayers(ucLimit);
	return ucLimit;
}
