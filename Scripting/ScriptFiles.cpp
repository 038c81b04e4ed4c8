// Reading the files scripts load, bounded by ScriptFileLimitKiB.
#include "ScriptFiles.h"

#include <cinttypes>

#include "ConfigLoader.h"
#include "Console.h"
#include "Utils.h"

CFiles::ReadResult ReadScriptFile(const char* szWho, const char* szPath, std::string& text)
{
	uint64_t ullSize = 0;
	CFiles::ReadResult result = CFiles::ReadRegular(szPath, CConfigLoader::GetScriptFileLimit(), text, &ullSize);
	if (result == CFiles::ReadResult::TooLarge) {
		char szShown[256];
		CUtils::MakePrintable(szShown, szPath, sizeof(szShown));
		CConsole::PrintC("Error", COLOUR_RED, "%s refused %s: %" PRIu64 " bytes, over ScriptFileLimitKiB (%" PRIu32 " KiB)",
		                 szWho, szShown, ullSize, CConfigLoader::GetScriptFileLimitKiB());
	}
	return result;
}
