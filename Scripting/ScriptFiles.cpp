// Reading and writing the files scripts load, bounded by ScriptFileLimitKiB.
#include "ScriptFiles.h"

#include <cinttypes>
#include <cstdio>

#include "ConfigLoader.h"
#include "Console.h"
#include "Utils.h"

namespace {

void RefuseSize(const char* szWho, const char* szPath, uint64_t ullSize)
{
	char szReason[128];
	snprintf(szReason, sizeof(szReason), "%" PRIu64 " bytes, over ScriptFileLimitKiB (%" PRIu32 " KiB)", ullSize,
	         CConfigLoader::GetScriptFileLimitKiB());
	RefuseScriptFile(szWho, szPath, szReason);
}

} // namespace

void RefuseScriptFile(const char* szWho, const char* szPath, const char* szReason)
{
	char szShown[256];
	CUtils::MakePrintable(szShown, szPath, sizeof(szShown));
	CConsole::PrintC("Error", COLOUR_RED, "%s refused %s: %s", szWho, szShown, szReason);
}

const char* UnsavableName(const char* szPath)
{
	// Saves of the name without the tail would take such a file for their own leftover.
	return CFiles::IsTempName(szPath) ? "named like a save's temporary file (.saving- and six letters or digits)"
	                                  : nullptr;
}

CFiles::ReadResult ReadScriptFile(const char* szWho, const char* szPath, std::string& text)
{
	uint64_t ullSize = 0;
	CFiles::ReadResult result = CFiles::ReadRegular(szPath, CConfigLoader::GetScriptFileLimit(), text, &ullSize);
	if (result == CFiles::ReadResult::TooLarge)
		RefuseSize(szWho, szPath, ullSize);
	return result;
}

bool WriteScriptFile(const char* szWho, const char* szPath, std::string_view text)
{
	if (!szPath || !szPath[0])
		return false;
	if (const char* szReason = UnsavableName(szPath)) {
		RefuseScriptFile(szWho, szPath, szReason);
		return false;
	}
	// What a save reports as written loads again.
	if (text.size() > CConfigLoader::GetScriptFileLimit()) {
		RefuseSize(szWho, szPath, text.size());
		return false;
	}
	return CFiles::Replace(szPath, text);
}
