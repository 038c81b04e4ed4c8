// The files scripts load and save, key-value stores and XML documents: read whole, and
// refused with one error line, before any of them is read, when larger than
// ScriptFileLimitKiB; saved only when the file would load again.
#pragma once

#include <string>
#include <string_view>

#include "Files.h"

// The whole file in text when Read. TooLarge comes with the error line, which names szWho,
// the script function that asked.
CFiles::ReadResult ReadScriptFile(const char* szWho, const char* szPath, std::string& text);
// Replaces the file with the text (CFiles::Replace). A text larger than ScriptFileLimitKiB,
// which no load would take, and a name of a save's temporary file are refused with one error
// line, writing nothing.
bool WriteScriptFile(const char* szWho, const char* szPath, std::string_view text);
// The error line "Error: <szWho> refused <path>: <szReason>", the path made printable.
void RefuseScriptFile(const char* szWho, const char* szPath, const char* szReason);
// Why a file name cannot be a save's target, or null when it can.
const char* UnsavableName(const char* szPath);
