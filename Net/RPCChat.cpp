// The chat client calls: public chat, actions, private and team messages (each
// first put to the plug-ins), and typed commands with their word and arguments.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Callbacks.h"
#include "ConfigLoader.h"
#include "Console.h"
#include "Events.h"
#include "NetRPC.h"
#include "NetSends.h"
#include "PlayerPool.h"
#include "PlayerRef.h"
#include "PlayerSendPackets.h"
#include "SpawnPool.h"
#include "Utils.h"

namespace {

constexpr size_t TEXT_BUFFER = 256;
constexpr size_t COMMAND_WORD_BUFFER = 32;
constexpr uint8_t NO_TEAM = 255;

// A received text: cleared, then n bytes after the leading fields; a payload
// shorter than n leaves it empty.
struct CChatText {
	char szText[TEXT_BUFFER] = {};

	void Read(CPayload& in)
	{
		// Nothing to read for an empty text (an empty payload has no bytes to copy from).
		if (uint8_t ucLength = in.Read<uint8_t>())
			in.ReadBytes(szText, ucLength);
	}
};

// The console line of a chat handler: the pieces joined, outside text made
// printable, cut at 255 characters; printed only while ConsoleOutput is on.
void PrintChatLine(const char* szTag, std::initializer_list<const char*> pieces)
{
	if (!CConfigLoader::GetOutputConsole())
		return;
	char szLine[TEXT_BUFFER] = {};
	for (const char* szPiece : pieces) {
		size_t uiUsed = strlen(szLine);
		CUtils::MakePrintable(szLine + uiUsed, szPiece, sizeof(szLine) - uiUsed);
	}
	CConsole::PrintC2(szTag, COLOUR_YELLOW, szLine);
}

void RaiseText(const char* szEvent, CPlayerPool* pPlayer, const char* szText)
{
	RaiseEvent(szEvent, {pPlayer, szText});
}

// Chat and actions differ only in their verdict, line, relay, notice and event.
struct CLineKind {
	bool (*pfnVerdict)(CPlayerPool*, const char*);
	const char* szTag;
	const char* szBeforeNick;
	const char* szAfterNick;
	void (*pfnRelay)(CPlayerPool*, const char*);
	void (*pfnNotice)(CPlayerPool*, const char*);
	const char* szEvent;
};

const CLineKind CHAT_LINE{&CCallbacks::PlayerChat, "CHAT", "", ": ", &CNetSends::Chat, &CPlayerSendPackets::Chat,
                          "onPlayerChat"};
const CLineKind ACTION_LINE{&CCallbacks::PlayerAction,
                            "ACTION",
                            "* ",
                            " ",
                            &CNetSends::Action,
                            [](CPlayerPool* pPlayer, const char* szText) {
	                            CPlayerSendPackets::Action(pPlayer->GetID(), szText);
                            },
                            "onPlayerAction"};

void PlayerLine(RPCParameters* rpcParams, const CLineKind& kind)
{
	CPayload in(rpcParams);
	CChatText text;
	text.Read(in);
	CPlayerPool* pPlayer = FindSender(rpcParams);
	if (!pPlayer)
		return;
	CPlayerRef ref(pPlayer);
	if (!kind.pfnVerdict(pPlayer, text.szText) || ref.Gone())
		return;
	PrintChatLine(kind.szTag, {kind.szBeforeNick, pPlayer->GetNick(), kind.szAfterNick, text.szText});
	kind.pfnRelay(pPlayer, text.szText);
	kind.pfnNotice(pPlayer, text.szText);
	RaiseText(kind.szEvent, pPlayer, text.szText);
}

} // namespace

void Chat(RPCParameters* rpcParams)
{
	PlayerLine(rpcParams, CHAT_LINE);
}

void ME(RPCParameters* rpcParams)
{
	PlayerLine(rpcParams, ACTION_LINE);
}

void MsgChat(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	uint8_t ucTarget = in.Read<uint8_t>();
	CChatText text;
	text.Read(in);
	CPlayerPool* pPlayer = FindSender(rpcParams);
	if (!pPlayer)
		return;
	CPlayerRef ref(pPlayer);
	uint8_t ucID = ref.ID();

	if (CPlayerPool* pTarget = CPlayerPoolManager::Find(ucTarget)) {
		CPlayerRef target(pTarget);
		if (!CCallbacks::PlayerPM(pPlayer, pTarget, text.szText) || ref.Gone() || target.Gone())
			return;
		PrintChatLine("PM", {pPlayer->GetNick(), " -> ", pTarget->GetNick(), ": ", text.szText});
		CNetSends::PM(ucID, ucTarget, text.szText);
		CPlayerSendPackets::PM(0, ucID, ucTarget, text.szText);
		RaiseEvent("onPlayerPM", {pPlayer, pTarget, text.szText});
		return;
	}

	char szTarget[4];
	snprintf(szTarget, sizeof(szTarget), "%u", ucTarget);
	PrintChatLine("FAILED PM", {pPlayer->GetNick(), " -> ", szTarget, ": ", text.szText});
	CPlayerSendPackets::PM(1, ucID, ucTarget, text.szText);
	// Only a notification: a message to nobody cannot be refused.
	CCallbacks::PlayerFailedPM(pPlayer, ucTarget, text.szText);
	if (ref.Gone())
		return;
	RaiseEvent("onPlayerFailedPM", {pPlayer, ucTarget, text.szText});
}

void TeamChat(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	uint8_t ucTeam = in.Read<uint8_t>();
	CChatText text;
	text.Read(in);
	CPlayerPool* pPlayer = FindSender(rpcParams);
	if (!pPlayer)
		return;
	if (ucTeam != NO_TEAM && !CSpawnPoolManager::FindTeam(ucTeam))
		return;
	CPlayerRef ref(pPlayer);
	if (!CCallbacks::PlayerTeamChat(pPlayer, ucTeam, text.szText) || ref.Gone())
		return;
	char szPrefix[8];
	snprintf(szPrefix, sizeof(szPrefix), "[%i] ", ucTeam);
	PrintChatLine("TEAMCHAT", {szPrefix, pPlayer->GetNick(), ": ", text.szText});
	CNetSends::TeamChat(ref.ID(), ucTeam, text.szText);
	CPlayerSendPackets::TeamChat(ref.ID(), ucTeam, text.szText);
	RaiseEvent("onPlayerTeamChat", {pPlayer, ucTeam, text.szText});
}

// A command text split into its word and its arguments.
struct CCommandSplit {
	char szWord[COMMAND_WORD_BUFFER] = {};
	char szArguments[TEXT_BUFFER] = {};

	// False when the text holds nothing but blanks.
	bool Split(const char* szText)
	{
		const char* pWord = szText + strspn(szText, " ");
		if (!*pWord)
			return false;
		size_t uiWordLength = strcspn(pWord, " ");
		CUtils::Strcpy(szWord, pWord, std::min(uiWordLength + 1, sizeof(szWord)));
		if (CUtils::NumTok(szText, ' ') < 2)
			return true;
		// After the one blank that ends the word: leading newlines skipped, then up
		// to the next newline; further blanks stay.
		const char* pArguments = pWord + uiWordLength + 1;
		pArguments += strspn(pArguments, "\n");
		CUtils::Strcpy(szArguments, pArguments, std::min(strcspn(pArguments, "\n") + 1, sizeof(szArguments)));
		return true;
	}
};

void Commanda(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	CChatText text;
	uint8_t ucLength = in.Read<uint8_t>();
	if (ucLength == 0)
		return;
	in.ReadBytes(text.szText, ucLength);
	CPlayerPool* pPlayer = FindSender(rpcParams);
	if (!pPlayer)
		return;
	PrintChatLine("COMMAND", {pPlayer->GetNick(), ": ", text.szText});
	CCommandSplit command;
	if (!command.Split(text.szText))
		return;
	CPlayerRef ref(pPlayer);
	// The script hears the command before the plug-ins, and nobody can stop it.
	RaiseEvent("onPlayerCommand", {pPlayer, command.szWord, command.szArguments});
	if (ref.Gone())
		return;
	CCallbacks::PlayerCommand(pPlayer, command.szWord, command.szArguments);
	if (ref.Gone())
		return;
	CPlayerSendPackets::Command(ref.ID(), text.szText);
}
