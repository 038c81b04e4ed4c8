// Console commands: the built-in table, and the fallback that hands any other line
// to the scripts and the plug-ins.
#include "ConsoleInput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BanList.h"
#include "Callbacks.h"
#include "ConfigLoader.h"
#include "Console.h"
#include "MiscSendPackets.h"
#include "NetSends.h"
#include "PlayerPool.h"
#include "PluginManager.h"
#include "Scripting.h"
#include "ScriptWatch.h"
#include "Server.h"
#include "Squirrel.h"
#include "SquirrelMain.h"
#include "Utils.h"

namespace {

constexpr size_t kCommandSize = 256;
constexpr size_t kArgumentsSize = 1024;

// Copies at most size-1 characters of szText, stopping before a newline.
void CopyToNewline(char* szDest, const char* szText, size_t size)
{
	size_t length = strcspn(szText, "\n");
	if (length > size - 1)
		length = size - 1;
	memcpy(szDest, szText, length);
	szDest[length] = '\0';
}

constexpr size_t kTextSize = 256;

// The id of a connected player named by szText (all decimal digits), or false.
bool ConnectedPlayer(const char* szText, uint8_t& ucID)
{
	if (!CUtils::IsNum(szText))
		return false;
	unsigned long ulID = strtoul(szText, nullptr, 10);
	if (ulID >= PLAYER_SLOTS || !CPlayerPoolManager::Find(static_cast<uint32_t>(ulID)))
		return false;
	ucID = static_cast<uint8_t>(ulID);
	return true;
}

// Operator text on a console line: control bytes shown as '?'.
void PrintLine(const char* szTag, const char* szFormat, const char* szText)
{
	if (!CConfigLoader::GetOutputConsole())
		return;
	char szPrintable[kArgumentsSize];
	CUtils::MakePrintable(szPrintable, szText, sizeof(szPrintable));
	CConsole::PrintC(szTag, COLOUR_RED, szFormat, szPrintable);
}

void CmdQuit(const char*)
{
	bRunning = false;
	CScriptWatch::BeginStop();
}

void CmdSay(const char* szArguments)
{
	char szMessage[kTextSize];
	snprintf(szMessage, sizeof(szMessage), "Server: %s", szArguments);
	CNetSends::AdminChat(szMessage);
	CMiscSendPackets::AdminChat(255, szArguments);
}

// "msg <id> <text>": a private message from the server to a connected player.
void CmdMsg(const char* szArguments)
{
	char szID[kArgumentsSize];
	size_t idLength = strcspn(szArguments, " ");
	memcpy(szID, szArguments, idLength);
	szID[idLength] = '\0';
	uint8_t ucID;
	if (!ConnectedPlayer(szID, ucID))
		return;
	const char* szText = szArguments + idLength;
	if (*szText == ' ')
		++szText;
	char szMessage[kTextSize];
	CopyToNewline(szMessage, szText, sizeof(szMessage));
	CNetSends::AdminMsg(ucID, szMessage);
}

void CmdUnloadScript(const char* szName)
{
	if (!szName[0])
		return;
	CSquirrel* pScript = CSquirrelManager::Find(szName);
	if (!pScript || !CSquirrelManager::Remove(pScript))
		return;
	PrintLine("SCRIPT UNLOAD", "%s has been unloaded successfully", szName);
}

void CmdLoadScript(const char* szName)
{
	if (!szName[0] || !CUtils::CheckFileFound("Script", szName, szName))
		return;
	ScopedLock lock(CScripting::GetMutex());
	CSquirrel* pScript = CSquirrelManager::New(szName);
	if (!pScript)
		return;
	PrintLine("SCRIPT LOAD", "%s has been loaded successfully", szName);
	if (pScript->PushFunction("onScriptLoad"))
		pScript->CallFunction();
}

void CmdReloadScripts(const char*)
{
	bReloadScripts = true;
}

void CmdClearBans(const char*)
{
	CBanList::Clear();
}

void CmdReloadBans(const char*)
{
	CBanList::Reload();
}

void CmdBanIP(const char* szAddress)
{
	if (!szAddress[0])
		return;
	if (!CBanList::IsValidAddress(szAddress))
		PrintLine("ADMIN", "Not a ban address (digits, dots and '*', at most 15): %s", szAddress);
	else if (CBanList::AddToBanList(szAddress)) // a failed write has printed its own line
		PrintLine("ADMIN", "Server Banned IP: %s", szAddress);
}

void CmdBan(const char* szArguments)
{
	uint8_t ucID;
	if (ConnectedPlayer(szArguments, ucID))
		CNetSends::BanPlayer(ucID);
}

void CmdKick(const char* szArguments)
{
	uint8_t ucID;
	if (ConnectedPlayer(szArguments, ucID))
		CNetSends::KickPlayer(ucID);
}

void CmdLoadPlugin(const char* szName)
{
	if (szName[0])
		CPluginManager::RequestLoad(szName);
}

struct ConsoleCommand {
	const char* szName;
	void (*pfnRun)(const char* szArguments);
	// Takes the world lock itself where it needs it: a plug-in's Initialize and Shutdown run
	// without it.
	bool bOwnLock = false;
};

// Tested in this order, compared exactly.
const ConsoleCommand kCommands[] = {
	// Without the lock: a thread stuck in a script call holds it, and quit is how it ends.
	{"quit", CmdQuit, true},
	{"say", CmdSay},
	{"msg", CmdMsg},
	{"unload_script", CmdUnloadScript},
	{"load_script", CmdLoadScript},
	{"reload_scripts", CmdReloadScripts},
	{"clear_bans", CmdClearBans},
	{"reload_bans", CmdReloadBans},
	{"banip", CmdBanIP},
	{"ban", CmdBan},
	{"kick", CmdKick},
	{"load_plugin", CmdLoadPlugin, true},
};

const ConsoleCommand* FindCommand(const char* szLine, char* szCommand, char* szArguments)
{
	SplitConsoleLine(szLine, szCommand, kCommandSize, szArguments, kArgumentsSize);
	for (const ConsoleCommand& command : kCommands)
		if (strcmp(szCommand, command.szName) == 0)
			return &command;
	return nullptr;
}

void RaiseConsoleInput(const char* szCommand, const char* szArguments)
{
	CScripting::PushFunction("onConsoleInput");
	CScripting::PushString(szCommand);
	CScripting::PushString(szArguments);
	CScripting::CallFunction();
	CCallbacks::ConsoleInput(szCommand, szArguments);
}

} // namespace

void SplitConsoleLine(const char* szLine, char* szCommand, size_t commandSize, char* szArguments,
                      size_t argumentsSize)
{
	szArguments[0] = '\0';
	// The newline counts as an ordinary character: "quit\n" is one token, "quit \n" two.
	if (CUtils::NumTok(szLine, ' ') < 2) {
		CopyToNewline(szCommand, szLine, commandSize);
		return;
	}
	const char* word = szLine + strspn(szLine, " ");
	size_t wordLength = strcspn(word, " ");
	size_t kept = wordLength < commandSize - 1 ? wordLength : commandSize - 1;
	memcpy(szCommand, word, kept);
	szCommand[kept] = '\0';
	const char* rest = word + wordLength;
	if (*rest == ' ')
		CopyToNewline(szArguments, rest + 1, argumentsSize);
}

bool IsQuitLine(const char* szLine)
{
	char szCommand[kCommandSize];
	char szArguments[kArgumentsSize];
	const ConsoleCommand* pCommand = szLine ? FindCommand(szLine, szCommand, szArguments) : nullptr;
	return pCommand && pCommand->pfnRun == CmdQuit;
}

void ProcessConsoleInput(char* szLine)
{
	if (!szLine || strcmp(szLine, "\n") == 0)
		return;
	char szCommand[kCommandSize];
	char szArguments[kArgumentsSize];
	if (const ConsoleCommand* pCommand = FindCommand(szLine, szCommand, szArguments)) {
		if (pCommand->bOwnLock) {
			pCommand->pfnRun(szArguments);
		} else {
			ScopedLock lock(CScripting::GetMutex());
			pCommand->pfnRun(szArguments);
		}
		return;
	}
	ScopedLock lock(CScripting::GetMutex());
	RaiseConsoleInput(szCommand, szArguments);
}
