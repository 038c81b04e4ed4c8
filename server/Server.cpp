// The command line, the flags of the running process and the script reload they ask for.
#include "Server.h"

#include <cstring>

#include "ConfigLoader.h"
#include "Scripting.h"
#include "SquirrelMain.h"
#include "Utils.h"

std::atomic<bool> bRunning{true};
std::atomic<bool> bReloadScripts{false};
bool bNoInput = false;
char szConfigFile[250];
char szInput[256];
ForcedOptions forcedOptions;

namespace {

// Leading decimal digits, anything else ends the number; the caller narrows it.
unsigned long LeadingNumber(const char* szText)
{
	unsigned long value = 0;
	for (const char* p = szText; *p >= '0' && *p <= '9'; ++p)
		value = value * 10 + static_cast<unsigned long>(*p - '0');
	return value;
}

struct Option {
	const char* szName;
	void (*pfnApply)(const char* szValue);
};

const Option kOptions[] = {
	{"-maxplayers", [](const char* v) { forcedOptions.ucMaxPlayers = static_cast<uint8_t>(LeadingNumber(v)); }},
	{"-port", [](const char* v) { forcedOptions.usPort = static_cast<uint16_t>(LeadingNumber(v)); }},
	{"-bindip", [](const char* v) { CUtils::Strcpy(forcedOptions.szBindIP, v, sizeof(forcedOptions.szBindIP)); }},
	{"-appendname",
	 [](const char* v) { CUtils::Strcpy(forcedOptions.szAppendName, v, sizeof(forcedOptions.szAppendName)); }},
};

} // namespace

void ParseCommandLine(int argc, char* argv[])
{
	forcedOptions = ForcedOptions{50, 0, "", ""};
	bNoInput = false;
	szConfigFile[0] = '\0';

	for (int i = 1; i < argc; ++i) {
		const char* arg = argv[i];
		if (strcmp(arg, "-noinput") == 0) {
			bNoInput = true;
			continue;
		}
		const Option* option = nullptr;
		for (const Option& o : kOptions)
			if (strcmp(arg, o.szName) == 0)
				option = &o;
		if (!option) {
			CUtils::Strcpy(szConfigFile, arg, sizeof(szConfigFile));
			continue;
		}
		// An option without a value changes nothing.
		if (i + 1 < argc)
			option->pfnApply(argv[++i]);
	}

	if (!szConfigFile[0])
		CUtils::Strcpy(szConfigFile, "./server.conf", sizeof(szConfigFile));
}

void ApplyForcedOptions()
{
	if (forcedOptions.usPort)
		CConfigLoader::SetListenPort(forcedOptions.usPort);
	if (forcedOptions.szBindIP[0])
		CConfigLoader::SetListenIP(forcedOptions.szBindIP);
	if (CConfigLoader::GetMaxPlayers() > forcedOptions.ucMaxPlayers)
		CConfigLoader::SetMaxPlayers(forcedOptions.ucMaxPlayers);
}

void ReloadScripts()
{
	ScopedLock lock(CScripting::GetMutex());
	CSquirrelManager::RemoveAll();
	CConfigLoader::LoadSquirrelScripts();
	CSquirrelManager::LoadScripts(CConfigLoader::GetScripts());
	bReloadScripts = false;
}
