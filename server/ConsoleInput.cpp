// Console commands: the built-in table, and the fallback that hands any other line
// to the scripts and the plug-ins.
#include "ConsoleInput.h"

#include <cstring>

#include "Callbacks.h"
#include "Scripting.h"
#include "Server.h"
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

void CmdQuit(const char*)
{
	bRunning = false;
}

struct ConsoleCommand {
	const char* szName;
	void (*pfnRun)(const char* szArguments);
};

// Tested in this order, compared exactly. The operator's commands join this table.
const ConsoleCommand kCommands[] = {
	{"quit", CmdQuit},
};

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

void ProcessConsoleInput(char* szLine)
{
	if (!szLine || strcmp(szLine, "\n") == 0)
		return;
	char szCommand[kCommandSize];
	char szArguments[kArgumentsSize];
	SplitConsoleLine(szLine, szCommand, sizeof(szCommand), szArguments, sizeof(szArguments));

	for (const ConsoleCommand& command : kCommands) {
		if (strcmp(szCommand, command.szName) == 0) {
			command.pfnRun(szArguments);
			return;
		}
	}
	RaiseConsoleInput(szCommand, szArguments);
}
