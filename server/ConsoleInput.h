// Commands typed on the server's standard input.
#pragma once

#include <cstddef>

// Splits one console line into its command word and the arguments after it.
void SplitConsoleLine(const char* szLine, char* szCommand, size_t commandSize, char* szArguments,
                      size_t argumentsSize);

// Runs one line as read by the main loop (with its newline). The caller holds the world lock.
void ProcessConsoleInput(char* szLine);
