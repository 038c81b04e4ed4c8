// The command line, the flags of the running process and the script reload they ask for.
#include "Server.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "ConfigLoader.h"
#include "Console.h"
#include "PlayerPool.h"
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

constexpr unsigned long long kHighestPort = 65535;

// The leading decimal digits of szText, saturating instead of wrapping; false when the
// text does not start with a digit.
bool LeadingNumber(const char* szText, unsigned long long& ullValue)
{
	if (*szText < '0' || *szText > '9')
		return false;
	ullValue = 0;
	for (const char* p = szText; *p >= '0' && *p <= '9'; ++p) {
		unsigned long long digit = static_cast<unsigned long long>(*p - '0');
		ullValue = ullValue > (ULLONG_MAX - digit) / 10 ? ULLONG_MAX : ullValue * 10 + digit;
	}
	return true;
}

// A value the option cannot take: one line, and the option changes nothing.
void RefuseOption(const char* szOption, const char* szValue, const char* szWhy)
{
	char szShown[64];
	CUtils::MakePrintable(szShown, szValue, sizeof(szShown));
	CConsole::PrintC("WARNING", COLOUR_RED, "%s %s %s", szOption, szShown, szWhy);
}

void ForceMaxPlayers(const char* szValue)
{
	unsigned long long ullLimit = 0;
	if (!LeadingNumber(szValue, ullLimit)) {
		RefuseOption("-maxplayers", szValue, "is not a number: the player limit is kept");
		return;
	}
	// Only ever lowers: a number at or above every slot there is leaves the limit alone.
	forcedOptions.ucMaxPlayers = static_cast<uint8_t>(ullLimit < PLAYER_SLOTS ? ullLimit : PLAYER_SLOTS);
}

void ForcePort(const char* szValue)
{
	unsigned long long ullPort = 0;
	if (!LeadingNumber(szValue, ullPort))
		RefuseOption("-port", szValue, "is not a number: the configured port is kept");
	else if (ullPort > kHighestPort)
		RefuseOption("-port", szValue, "is not a port (1 to 65535): the configured port is kept");
	else
		forcedOptions.usPort = static_cast<uint16_t>(ullPort); // 0 keeps the configured one
}

struct Option {
	const char* szName;
	void (*pfnApply)(const char* szValue);
};

const Option kOptions[] = {
	{"-maxplayers", ForceMaxPlayers},
	{"-port", ForcePort},
	{"-bindip", [](const char* v) { CUtils::Strcpy(forcedOptions.szBindIP, v, sizeof(forcedOptions.szBindIP)); }},
	{"-appendname",
	 [](const char* v) { CUtils::Strcpy(forcedOptions.szAppendName, v, sizeof(forcedOptions.szAppendName)); }},
};

} // namespace

bool FillClosedStandardStreams(bool& bInputClosed)
{
	bInputClosed = false;
	for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
		if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
			continue;
		// Every lower number is open by now, so the lowest free one is this one.
		int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
		if (opened != fd) {
			if (opened >= 0)
				close(opened);
			return false;
		}
		if (fd == STDIN_FILENO)
			bInputClosed = true;
	}
	return true;
}

void ParseCommandLine(int argc, char* argv[])
{
	forcedOptions = ForcedOptions{static_cast<uint8_t>(PLAYER_SLOTS), 0, "", ""};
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
