// The plug-in event callbacks, each raised in every loaded plug-in.
#pragma once

class CCallbacks {
public:
	// A console line that is no built-in command.
	static void ConsoleInput(const char* szCommand, const char* szArguments);
};
