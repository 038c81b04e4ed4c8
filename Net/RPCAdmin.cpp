// The administration calls: the in-game administrator login ("Admin"), kicks, bans,
// address bans, the clock, weather and time rate, and the numbered text commands
// ("Set", "SetA"). Every call but the login needs the administrator flag; a refusal
// is "NotAdmin" with the sender's id to every player.
#include <sodium.h>

#include <cstring>
#include <string>

#include "BanList.h"
#include "Callbacks.h"
#include "ConfigLoader.h"
#include "Console.h"
#include "Events.h"
#include "GameSendPackets.h"
#include "NetRPC.h"
#include "NetSends.h"
#include "PasswordGuard.h"
#include "PlayerPool.h"
#include "PlayerRef.h"
#include "Utils.h"

namespace {

// The password and address fields hold at most this much text.
constexpr int32_t kMaxShortText = 31;

// Reads an int32 length and that many bytes into a zeroed 32-byte field; a length
// outside 1-31 reads nothing and gives false.
bool ReadShortText(CPayload& in, char (&szText)[kMaxShortText + 1])
{
	int32_t iLength = in.Read<int32_t>();
	if (iLength < 1 || iLength > kMaxShortText)
		return false;
	in.ReadBytes(szText, static_cast<size_t>(iLength));
	return true;
}

// Compares in constant time over the whole field, so the time taken tells nothing
// of how much of a guess was right. An empty password never matches.
bool IsAdminPassword(const char* szTyped)
{
	const char* szPassword = CConfigLoader::GetRconPassword();
	if (!szPassword[0])
		return false;
	unsigned char typed[kMaxShortText + 1] = {};
	unsigned char wanted[kMaxShortText + 1] = {};
	memcpy(typed, szTyped, strnlen(szTyped, kMaxShortText));
	memcpy(wanted, szPassword, strnlen(szPassword, kMaxShortText));
	bool bEqual = sodium_memcmp(typed, wanted, sizeof(typed)) == 0;
	sodium_memzero(typed, sizeof(typed));
	sodium_memzero(wanted, sizeof(wanted));
	return bEqual;
}

// True when the sender is no administrator: it has then been refused.
bool Refused(CPlayerPool* pPlayer)
{
	if (pPlayer->IsAdmin())
		return false;
	CNetSends::NotAdmin(pPlayer);
	return true;
}

void LoggedIn(CPlayerPool* pPlayer)
{
	CPlayerRef ref(pPlayer);
	if (CConfigLoader::GetOutputConsole()) {
		char szNick[64];
		CUtils::MakePrintable(szNick, pPlayer->GetNick(), sizeof(szNick));
		CConsole::PrintC("ADMIN", COLOUR_GREEN, "%s (IP=%s) Logged In.", szNick, pPlayer->GetIP());
	}
	pPlayer->SetAdmin(true);
	CCallbacks::PlayerRconLogin(pPlayer);
	if (ref.Gone())
		return;
	RaisePlayerEvent("onPlayerRconLogin", pPlayer);
	if (ref.Gone())
		return;
	CNetSends::SetAdmin(pPlayer);
}

// The typed text goes to the plug-ins and scripts only, never to the console.
void LoginFailed(CPlayerPool* pPlayer, const char* szTyped)
{
	CPlayerRef ref(pPlayer);
	CCallbacks::PlayerRconLoginAttempt(pPlayer, szTyped);
	if (ref.Gone())
		return;
	RaiseEvent("onPlayerRconLoginAttempt", {pPlayer, szTyped});
	if (ref.Gone())
		return;
	if (CConfigLoader::GetOutputConsole()) {
		char szNick[64];
		CUtils::MakePrintable(szNick, pPlayer->GetNick(), sizeof(szNick));
		std::string line = std::string(szNick) + " (IP=" + pPlayer->GetIP() + ") failed to login.";
		CConsole::PrintC2("ADMIN", COLOUR_RED, line.c_str());
	}
	CNetSends::NotAdmin(pPlayer);
}

// "KickPlayer" and "Ban": an administrator names a player.
void AdminRemoval(RPCParameters* rpcParams, bool (*pfnRemove)(uint8_t))
{
	CPayload in(rpcParams);
	uint8_t ucTarget = in.Read<uint8_t>();
	CPlayerPool* pPlayer = FindSender(rpcParams);
	if (!pPlayer || Refused(pPlayer))
		return;
	if (CPlayerPoolManager::Find(ucTarget))
		pfnRemove(ucTarget);
}

// "SetHr", "SetMin", "SetWeather", "SetTimeRate": one byte for an administrator.
void AdminByte(RPCParameters* rpcParams, void (*pfnApply)(uint8_t))
{
	CPayload in(rpcParams);
	uint8_t ucValue = in.Read<uint8_t>();
	CPlayerPool* pPlayer = FindSender(rpcParams);
	if (pPlayer && !Refused(pPlayer))
		pfnApply(ucValue);
}

// "Set" and "SetA": a numbered text command relayed to every player unread.
void AdminCommandText(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	uint8_t ucLength = in.Read<uint8_t>();
	char szText[256] = {};
	in.ReadBytes(szText, ucLength);
	CPlayerPool* pPlayer = FindSender(rpcParams);
	if (pPlayer && !Refused(pPlayer))
		CNetSends::Set(szText);
}

} // namespace

void Admin(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	char szTyped[kMaxShortText + 1] = {};
	bool bRead = ReadShortText(in, szTyped);
	CPlayerPool* pPlayer = FindSender(rpcParams);
	if (pPlayer) {
		// An address held back for guessing fails here unchecked, with the events of a wrong password.
		if (CPasswordGuard::Attempt(PasswordKind::Admin, rpcParams->sender.binaryAddress,
		                            [&] { return bRead && IsAdminPassword(szTyped); }))
			LoggedIn(pPlayer);
		else
			LoginFailed(pPlayer, szTyped);
	}
	sodium_memzero(szTyped, sizeof(szTyped));
}

void KickPlayer(RPCParameters* rpcParams)
{
	AdminRemoval(rpcParams, &CNetSends::KickPlayer);
}

void Ban(RPCParameters* rpcParams)
{
	AdminRemoval(rpcParams, &CNetSends::BanPlayer);
}

void BanIPAddress(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	char szAddress[kMaxShortText + 1] = {};
	bool bRead = ReadShortText(in, szAddress);
	CPlayerPool* pPlayer = FindSender(rpcParams);
	if (!pPlayer || Refused(pPlayer))
		return;
	if (!bRead) {
		CNetSends::NotAdmin(pPlayer);
		return;
	}
	if (CBanList::AddToBanList(szAddress) && CConfigLoader::GetOutputConsole()) {
		char szNick[64];
		CUtils::MakePrintable(szNick, pPlayer->GetNick(), sizeof(szNick));
		CConsole::PrintC("ADMIN", COLOUR_RED, "%s Banned IP: %s", szNick, szAddress);
	}
}

void SetHr(RPCParameters* rpcParams)
{
	// Clients only: the server's clock puts them right at its next step.
	AdminByte(rpcParams, &CNetSends::SetHour);
}

void SetMin(RPCParameters* rpcParams)
{
	AdminByte(rpcParams, &CNetSends::SetMinute);
}

void SetWeather(RPCParameters* rpcParams)
{
	AdminByte(rpcParams, [](uint8_t ucWeather) {
		CConfigLoader::SetWeather(ucWeather);
		CNetSends::SetWeather(ucWeather);
	});
}

void SetTimeRate(RPCParameters* rpcParams)
{
	AdminByte(rpcParams, [](uint8_t ucRate) {
		CConfigLoader::SetTimeRate(ucRate);
		CGameSendPackets::UpdateTimeRate(ucRate);
	});
}

void Set(RPCParameters* rpcParams)
{
	AdminCommandText(rpcParams);
}

void SetA(RPCParameters* rpcParams)
{
	AdminCommandText(rpcParams);
}
