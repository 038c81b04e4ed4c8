// Commands typed on the server's standard input.
#pragma once

#include <cstddef>

// Splits one console line into its command word and the arguments after it.
void SplitConsoleLine(const char* szLine, char* szCommand, size_t commandSize, char* szArguments,
                      size_t argumentsSize);

// Runs one line as read by the main loop (with its newline), each command under the world lock
// but "load_plugin", which loads without it (see CPluginManager), and "quit"; the main loop does
// not hold it.
void ProcessConsoleInput(char* szLine);

// The line is the command "quit" (as ProcessConsoleInput reads it).
bool IsQuitLine(const char* szLine);
