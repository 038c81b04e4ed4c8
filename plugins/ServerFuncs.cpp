// The server function table: its filling, and slots 0-61 (server settings, console printers,
// messages, kick and ban, clock, weather, markers, game settings).
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ConfigLoader.h"
#include "Console.h"
#include "Net.h"
#include "PlayerPool.h"
#include "Scripting.h"
#include "ScriptWatch.h"
#include "Server.h"
#include "ServerFuncsKit.h"
#include "Utils.h"
#include "World.h"

namespace {

// Written and read under the world lock.
std::atomic<bool> bTableOpen{true};

// The console printers, slots 15 to 19, keep printing once the table is closed: a Shutdown may
// still say goodbye.
constexpr bool ClosesWithTable(int iSlot)
{
	return iSlot < 15 || iSlot > 19;
}

// Calls Fn with the world lock held, so that a plug-in may call any slot from its own thread; a
// closed table gives the value-initialised result (null) and writes nothing.
template <auto Fn, bool bCloses>
struct Locked;

template <class R, class... Args, R (*Fn)(Args...), bool bCloses>
struct Locked<Fn, bCloses> {
	static R Call(Args... args)
	{
		ScopedLock lock(CScripting::GetMutex());
		if (bCloses && !bTableOpen.load(std::memory_order_relaxed))
			return R();
		return Fn(args...);
	}
};

// Text bounds of the settings, terminator included.
constexpr size_t kListenIPSize = 16;
constexpr size_t kServerNameSize = 128;
constexpr size_t kPasswordSize = 32;
constexpr size_t kGamemodeSize = 64;
constexpr size_t kMapNameSize = 64;

// The console printers bound a formatted text to these many characters.
constexpr size_t kPrintMax = 254;
constexpr size_t kTaggedMax = 253;

void Format(char* szBuffer, size_t size, const char* szFormat, va_list args)
{
	szBuffer[0] = '\0';
	if (szFormat)
		vsnprintf(szBuffer, size, szFormat, args);
}

} // namespace

void CServerFuncs::FillTable(ServerFuncTable& table)
{
#define FILL_LOCKED(slot, result, name, params) table.name = &Locked<&CServerFuncs::name, ClosesWithTable(slot)>::Call;
#define FILL_DIRECT(slot, result, name, params) table.name = &CServerFuncs::name;
	PLUGIN_SERVER_FUNCS(FILL_LOCKED, FILL_DIRECT)
#undef FILL_LOCKED
#undef FILL_DIRECT
}

void CServerFuncs::SetOpen(bool bOpen)
{
	ScopedLock lock(CScripting::GetMutex());
	bTableOpen.store(bOpen, std::memory_order_relaxed);
}

// Server settings.

void CServerFuncs::Shutdown()
{
	bRunning = false;
	CScriptWatch::BeginStop();
}

void CServerFuncs::GetListenPort(uint16_t* pPort)
{
	Put(pPort, CConfigLoader::GetListenPort());
}

void CServerFuncs::GetListenIP(char* szBuffer)
{
	if (szBuffer)
		CUtils::Strcpy(szBuffer, CConfigLoader::GetListenIP(), kListenIPSize);
}

void CServerFuncs::GetServerName(char* szBuffer)
{
	if (szBuffer)
		CUtils::Strcpy(szBuffer, CConfigLoader::GetServerName(), kServerNameSize);
}

// A name over 128 characters is ignored, as the script function refuses it. A name of 128 is
// cut to what the advertised field holds, and the configuration keeps the same cut text, so the
// name length byte always matches the name.
void CServerFuncs::SetServerName(const char* szName)
{
	CWorld::SetServerName(szName, false);
}

void CServerFuncs::GetPassword(char* szBuffer)
{
	if (szBuffer)
		CUtils::Strcpy(szBuffer, CConfigLoader::GetPassword(), kPasswordSize);
}

// A password longer than the field is ignored, so clients never have to type a prefix of it.
void CServerFuncs::SetPassword(const char* szPassword)
{
	CNet::SetPassword(szPassword);
}

void CServerFuncs::GetGamemodeName(char* szBuffer)
{
	if (szBuffer)
		CUtils::Strcpy(szBuffer, CConfigLoader::GetGamemodeName(), kGamemodeSize);
}

void CServerFuncs::SetGamemodeName(const char* szName)
{
	CWorld::SetGamemodeName(szName);
}

void CServerFuncs::GetMapName(char* szBuffer)
{
	if (!szBuffer)
		return;
	char szMap[SERVER_INFO_MAP_SIZE];
	CWorld::GetMapName(szMap);
	CUtils::Strcpy(szBuffer, szMap, kMapNameSize);
}

void CServerFuncs::SetMapName(const char* szName)
{
	CWorld::SetMapName(szName);
}

void CServerFuncs::GetRconEnabled(uint8_t* pEnabled)
{
	Put(pEnabled, CConfigLoader::GetRconEnabled());
}

void CServerFuncs::GetRconPort(uint16_t* pPort)
{
	Put(pPort, CConfigLoader::GetRconPort());
}

void CServerFuncs::GetRconPassword(char* szBuffer)
{
	if (szBuffer)
		CUtils::Strcpy(szBuffer, CConfigLoader::GetRconPassword(), kPasswordSize);
}

void CServerFuncs::GetRconMaxUsers(uint16_t* pCount)
{
	Put(pCount, CConfigLoader::GetRconMaxUsers());
}

// Console printers: the same output as the console's own, formatted here because a format and
// its arguments cannot be handed on. The typed banner formats and types without the world lock:
// it sleeps between characters, and the network thread must not wait for it.

void CServerFuncs::Print(const char* szFormat, int iColour, ...)
{
	char szText[kPrintMax + 1];
	va_list args;
	va_start(args, iColour);
	Format(szText, sizeof(szText), szFormat, args);
	va_end(args);
	ScopedLock lock(CScripting::GetMutex());
	CConsole::Print("%s", iColour, szText);
}

void CServerFuncs::Print2(const char* szText, int iColour)
{
	CConsole::Print2(szText, iColour);
}

void CServerFuncs::PrintC(const char* szTag, int iColour, const char* szFormat, ...)
{
	char szText[kTaggedMax + 1];
	va_list args;
	va_start(args, szFormat);
	Format(szText, sizeof(szText), szFormat, args);
	va_end(args);
	ScopedLock lock(CScripting::GetMutex());
	CConsole::PrintC(szTag, iColour, "%s", szText);
}

void CServerFuncs::PrintC2(const char* szTag, int iColour, const char* szText)
{
	CConsole::PrintC2(szTag, iColour, szText);
}

void CServerFuncs::PrintTime(const char* szFormat, int iColour, uint32_t uiDelay, ...)
{
	char szText[kPrintMax + 1];
	va_list args;
	va_start(args, uiDelay);
	Format(szText, sizeof(szText), szFormat, args);
	va_end(args);
	CConsole::PrintTime("%s", iColour, uiDelay, szText);
}

// Messages, kick and ban.

void CServerFuncs::Message(const char* szText)
{
	if (HasText(szText))
		CNetSends::AdminChat(szText);
}

void CServerFuncs::MessagePlayer(void* pHandle, const char* szText)
{
	CPlayerPool* pPlayer = CPluginHandles::Player(pHandle);
	if (pPlayer && HasText(szText))
		CNetSends::AdminChatToPlayer(pPlayer->GetPlayerID(), szText);
}

void CServerFuncs::MessageAllExcept(void* pHandle, const char* szText)
{
	CPlayerPool* pPlayer = CPluginHandles::Player(pHandle);
	if (pPlayer && HasText(szText))
		CNetSends::AdminChatAllExcept(pPlayer->GetPlayerID(), szText);
}

void CServerFuncs::PrivMessage(void* pHandle, const char* szText)
{
	CPlayerPool* pPlayer = CPluginHandles::Player(pHandle);
	if (pPlayer && HasText(szText))
		CNetSends::AdminMsg(pPlayer->GetID(), szText);
}

void CServerFuncs::ClientMessage(void* pHandle, const char* szText, uint8_t ucRed, uint8_t ucGreen, uint8_t ucBlue)
{
	CPlayerPool* pPlayer = CPluginHandles::Player(pHandle);
	if (pPlayer && HasText(szText))
		CNetSends::ClientMessage(pPlayer->GetID(), szText, CUtils::RGBToDWORD(ucRed, ucGreen, ucBlue));
}

void CServerFuncs::ClientMessageToAll(const char* szText, uint8_t ucRed, uint8_t ucGreen, uint8_t ucBlue)
{
	if (HasText(szText))
		CNetSends::ClientMessageToAll(szText, CUtils::RGBToDWORD(ucRed, ucGreen, ucBlue));
}

void CServerFuncs::Announce(void* pHandle, const char* szText)
{
	CPlayerPool* pPlayer = CPluginHandles::Player(pHandle);
	if (pPlayer && HasText(szText))
		CNetSends::Announce(pPlayer, szText);
}

void CServerFuncs::Announce2(void* pHandle, const char* szText)
{
	CPlayerPool* pPlayer = CPluginHandles::Player(pHandle);
	if (pPlayer && HasText(szText))
		CNetSends::Announce2(pPlayer, szText);
}

void CServerFuncs::SendPlayerMessage(void* pFromHandle, void* pToHandle, const char* szText)
{
	CPlayerPool* pFrom = CPluginHandles::Player(pFromHandle);
	CPlayerPool* pTo = CPluginHandles::Player(pToHandle);
	if (pFrom && pTo && HasText(szText))
		CNetSends::ChatToPlayer(pTo, pFrom, szText);
}

void CServerFuncs::KickPlayer(void* pHandle)
{
	if (CPlayerPool* pPlayer = CPluginHandles::Player(pHandle))
		CNetSends::KickPlayer(pPlayer->GetID());
}

void CServerFuncs::BanPlayer(void* pHandle)
{
	if (CPlayerPool* pPlayer = CPluginHandles::Player(pHandle))
		CNetSends::BanPlayer(pPlayer->GetID());
}

// Clock, weather and markers. No range checks: an hour of 30 is stored and sent.

void CServerFuncs::GetTime(uint8_t* pHour, uint8_t* pMinute)
{
	Put(pHour, CConfigLoader::GetHour());
	Put(pMinute, CConfigLoader::GetMinute());
}

void CServerFuncs::SetTime(uint8_t ucHour, uint8_t ucMinute)
{
	CWorld::SetHour(ucHour);
	CWorld::SetMinute(ucMinute);
}

void CServerFuncs::GetWeather(uint8_t* pWeather)
{
	Put(pWeather, CConfigLoader::GetWeather());
}

void CServerFuncs::SetWeather(uint8_t ucWeather)
{
	CWorld::SetWeather(ucWeather);
}

void CServerFuncs::GetTimeRate(uint8_t* pRate)
{
	Put(pRate, CConfigLoader::GetTimeRate());
}

void CServerFuncs::SetTimeRate(uint8_t ucRate)
{
	CConfigLoader::SetTimeRate(ucRate);
}

void CServerFuncs::GetWeatherRate(uint32_t* pMs)
{
	Put(pMs, CConfigLoader::GetWeatherRate());
}

void CServerFuncs::SetWeatherRate(uint32_t uiMs)
{
	CConfigLoader::SetWeatherRate(uiMs);
}

void CServerFuncs::GetFriendlyFire(uint8_t* pOn)
{
	Put(pOn, CConfigLoader::GetFriendlyFire());
}

void CServerFuncs::CreateMarker(uint8_t ucMarker, float fX, float fY, float fZ)
{
	CNetSends::SetMarker(ucMarker, fX, fY, fZ);
}

void CServerFuncs::CreateMarkerForPlayer(void* pHandle, uint8_t ucMarker, float fX, float fY, float fZ)
{
	if (CPlayerPool* pPlayer = CPluginHandles::Player(pHandle))
		CNetSends::SetMarkerForPlayer(pPlayer->GetID(), ucMarker, fX, fY, fZ);
}

// Game settings: the configuration keeps the value (a flag as on or off), the game-settings
// record gets it as given (a flag byte of 2 stays 2), and every player gets the whole record.

#define FLOAT_GAME_SETTING(name, config, field)          \
	void CServerFuncs::Get##name(float* pValue)          \
	{                                                    \
		Put(pValue, CConfigLoader::Get##config());       \
	}                                                    \
	void CServerFuncs::Set##name(float fValue)           \
	{                                                    \
		CWorld::Set##name(fValue);                       \
	}

#define FLAG_GAME_SETTING(name, config, field)           \
	void CServerFuncs::Get##name(uint8_t* pOn)           \
	{                                                    \
		Put(pOn, CConfigLoader::Get##config());          \
	}                                                    \
	void CServerFuncs::Set##name(uint8_t ucOn)           \
	{                                                    \
		CWorld::Set##name(ucOn);                         \
	}

WORLD_FLOAT_SETTINGS(FLOAT_GAME_SETTING)
WORLD_FLAG_SETTINGS(FLAG_GAME_SETTING)
