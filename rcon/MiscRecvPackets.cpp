// Console commands of family 90: the join, chat and messages to players, the join
// password and player limit, kicks and bans, names, script commands and reload.
#include <cstdio>
#include <cstring>
#include <string>

#include "BanList.h"
#include "ConfigLoader.h"
#include "Console.h"
#include "MiscSendPackets.h"
#include "Net.h"
#include "NetSends.h"
#include "PlayerPool.h"
#include "RconPool.h"
#include "RecvPackets.h"
#include "Scripting.h"
#include "Server.h"
#include "Utils.h"
#include "World.h"

namespace {

constexpr size_t kMaxNick = 16;

struct Text {
	char sz[RCON_TEXT_SIZE];
};

// The tagged console line of a chat command, built whole, cut to 255 characters,
// with the outside text made printable.
void ChatLine(const char* szTag, const char* szLine)
{
	if (!CConfigLoader::GetOutputConsole())
		return;
	char szPrintable[RCON_TEXT_SIZE];
	CUtils::MakePrintable(szPrintable, szLine, sizeof(szPrintable));
	CConsole::PrintC2(szTag, COLOUR_YELLOW, szPrintable);
}

void ToPlayerLine(const char* szTag, const CRconPool* pUser, const CPlayerPool* pPlayer, const char* szText)
{
	char szLine[RCON_TEXT_SIZE];
	snprintf(szLine, sizeof(szLine), "%s: To: %s Message: %s", pUser->GetNick(), pPlayer->GetNick(), szText);
	ChatLine(szTag, szLine);
}

CPlayerPool* ReadPlayer(CRconCommand& c)
{
	return CPlayerPoolManager::Find(c.in.U8());
}

void RconJoin(CRconCommand& c)
{
	if (c.in.PlainU16() != RCON_VERSION) {
		CMiscSendPackets::VersionReject(c.ucUser, RCON_REJECT_VERSION);
		return;
	}
	char szNick[RCON_NICK_SIZE];
	c.in.Text(szNick, sizeof(szNick));
	size_t length = strlen(szNick);
	if (length == 0 || length > kMaxNick) {
		CMiscSendPackets::VersionReject(c.ucUser, RCON_REJECT_NICK);
		return;
	}
	c.pUser->SetNick(szNick);
	CMiscSendPackets::ServerData(c.ucUser);
	CMiscSendPackets::RconList(c.ucUser);
	CMiscSendPackets::PlayerList(c.ucUser);
	CMiscSendPackets::VehicleList(c.ucUser);
	CMiscSendPackets::PickupList(c.ucUser);
	CMiscSendPackets::AmmuList(c.ucUser);
}

void AdminChat(CRconCommand& c)
{
	Text text;
	c.in.Text(text.sz, sizeof(text.sz));
	char szLine[RCON_TEXT_SIZE];
	snprintf(szLine, sizeof(szLine), "%s: %s", c.pUser->GetNick(), text.sz);
	ChatLine("RCON CHAT", szLine);
	CMiscSendPackets::AdminChat(c.ucUser, text.sz);
	CNetSends::AdminChat(text.sz);
}

void AdminPM(CRconCommand& c)
{
	CPlayerPool* pPlayer = ReadPlayer(c);
	Text text;
	c.in.Text(text.sz, sizeof(text.sz));
	if (!pPlayer)
		return;
	ToPlayerLine("RCON PM", c.pUser, pPlayer, text.sz);
	CMiscSendPackets::AdminPM(c.ucUser, pPlayer->GetID(), text.sz);
	CNetSends::AdminMsg(pPlayer->GetID(), text.sz);
}

void Announce(CRconCommand& c)
{
	CPlayerPool* pPlayer = ReadPlayer(c);
	Text text;
	c.in.Text(text.sz, sizeof(text.sz));
	if (!pPlayer)
		return;
	ToPlayerLine("RCON ANNOUNCE", c.pUser, pPlayer, text.sz);
	CMiscSendPackets::Announce(c.ucUser, pPlayer->GetID(), text.sz);
	CNetSends::Announce(pPlayer, text.sz);
}

void AnnounceAll(CRconCommand& c)
{
	Text text;
	c.in.Text(text.sz, sizeof(text.sz));
	CMiscSendPackets::AnnounceAll(c.ucUser, text.sz);
	CPlayerPoolManager::ForEach([&](CPlayerPool* pPlayer) { CNetSends::Announce(pPlayer, text.sz); });
}

// A password too long for the field is refused, as from scripts and plug-ins: cut, it
// would be another password than the one the administrator gave.
void SetPassword(CRconCommand& c)
{
	char szPassword[RCON_PASSWORD_SIZE];
	if (c.in.WholeText(szPassword, sizeof(szPassword)))
		CNet::SetPassword(szPassword);
}

void SetMaxPlayers(CRconCommand& c)
{
	CWorld::SetMaxPlayers(c.in.U8());
}

void SetScoreBoard(CRconCommand& c)
{
	CConfigLoader::SetDeathmatchScoreB(c.in.Bit(true));
}

void SetDriveBy(CRconCommand& c)
{
	CConfigLoader::SetDrivebyEnabled(c.in.Bit(true));
}

void KickPlayer(CRconCommand& c)
{
	if (CPlayerPool* pPlayer = ReadPlayer(c))
		CNetSends::KickPlayer(pPlayer->GetID());
}

void BanPlayer(CRconCommand& c)
{
	if (CPlayerPool* pPlayer = ReadPlayer(c))
		CNetSends::BanPlayer(pPlayer->GetID());
}

// An address longer than the field is refused here, never cut to another one; the ban
// list checks the rest before it bans or unbans anything.
void BanIP(CRconCommand& c)
{
	char szAddress[RCON_IP_SIZE];
	if (c.in.WholeText(szAddress, sizeof(szAddress)))
		CBanList::AddToBanList(szAddress);
}

void Unban(CRconCommand& c)
{
	char szAddress[RCON_IP_SIZE];
	if (c.in.WholeText(szAddress, sizeof(szAddress)))
		CBanList::RemoveFromBanList(szAddress);
}

// Administrator chat addressed by the player's connection.
template <void (*Send)(const netkit::PlayerID&, const char*)>
void AdminChatBy(CRconCommand& c)
{
	CPlayerPool* pPlayer = ReadPlayer(c);
	Text text;
	c.in.Text(text.sz, sizeof(text.sz));
	if (pPlayer)
		Send(pPlayer->GetPlayerID(), text.sz);
}

void SendPlayerMessage(CRconCommand& c)
{
	CPlayerPool* pTo = ReadPlayer(c);
	CPlayerPool* pFrom = ReadPlayer(c);
	Text text;
	c.in.Text(text.sz, sizeof(text.sz));
	if (pTo && pFrom)
		CNetSends::ChatToPlayer(pTo, pFrom, text.sz);
}

void SetServerName(CRconCommand& c)
{
	char szName[RCON_NAME_SIZE];
	c.in.Text(szName, sizeof(szName));
	CWorld::SetServerName(szName, true);
}

void SetGamemodeName(CRconCommand& c)
{
	char szName[RCON_GAMEMODE_SIZE];
	c.in.Text(szName, sizeof(szName));
	CWorld::SetGamemodeName(szName);
}

uint32_t ReadColour(CRconCommand& c)
{
	uint8_t ucRed = c.in.U8();
	uint8_t ucGreen = c.in.U8();
	uint8_t ucBlue = c.in.U8();
	return CUtils::RGBToDWORD(ucRed, ucGreen, ucBlue);
}

void ClientMessage(CRconCommand& c)
{
	CPlayerPool* pPlayer = ReadPlayer(c);
	uint32_t uiColour = ReadColour(c);
	Text text;
	c.in.Text(text.sz, sizeof(text.sz));
	if (pPlayer)
		CNetSends::ClientMessage(pPlayer->GetID(), text.sz, uiColour);
}

void ClientMessageAll(CRconCommand& c)
{
	uint32_t uiColour = ReadColour(c);
	Text text;
	c.in.Text(text.sz, sizeof(text.sz));
	CNetSends::ClientMessageToAll(text.sz, uiColour);
}

// Only functions that a script itself defines can be called this way. Neither the name
// nor the text is cut: a cut name calls another function, a cut text hands the script
// another name or address to act on.
void RconCommand(CRconCommand& c)
{
	char szFunction[RCON_NAME_SIZE];
	Text text;
	if (!c.in.WholeText(szFunction, sizeof(szFunction)) || !c.in.WholeText(text.sz, sizeof(text.sz)))
		return;
	CScripting::PushScriptFunction(szFunction);
	CScripting::PushInteger(c.ucUser);
	CScripting::PushString(text.sz);
	CScripting::CallFunction();
	char szPrintableFunction[RCON_NAME_SIZE];
	Text printable;
	CUtils::MakePrintable(szPrintableFunction, szFunction, sizeof(szPrintableFunction));
	CUtils::MakePrintable(printable.sz, text.sz, sizeof(printable.sz));
	std::string line = "RCON " + std::to_string(c.ucUser) + " " + szPrintableFunction + " " + printable.sz + "\n";
	CConsole::PrintRaw(line.c_str());
}

void Reload(CRconCommand&)
{
	ReloadScripts();
}

const RconHandlerRow kRows[] = {
	{3, RconJoin},
	{10, AdminChat},
	{11, AdminPM},
	{12, Announce},
	{13, AnnounceAll},
	{14, SetPassword},
	{16, SetMaxPlayers},
	{17, SetScoreBoard},
	{18, SetDriveBy},
	{19, KickPlayer},
	{20, BanPlayer},
	{21, BanIP},
	{22, Unban},
	{23, AdminChatBy<&CNetSends::AdminChatAllExcept>},
	{24, AdminChatBy<&CNetSends::AdminChatToPlayer>},
	{25, SendPlayerMessage},
	{26, SetServerName},
	{27, SetGamemodeName},
	{28, ClientMessage},
	{29, ClientMessageAll},
	{30, RconCommand},
	{31, Reload},
};

} // namespace

void CMiscRecvPackets::Parse(const netkit::Packet* pPacket)
{
	ParseRconCommand(pPacket, kRows, std::size(kRows));
}
