// The files scripts load, key-value stores and XML documents: read whole, and refused with
// one error line, before any of them is read, when larger than ScriptFileLimitKiB.
#pragma once

#include <string>

#include "Files.h"

// The whole file in text when Read. TooLarge comes with the error line, which names szWho,
// the script function that asked.
CFiles::ReadResult ReadScriptFile(const char* szWho, const char* szPath, std::string& text);
