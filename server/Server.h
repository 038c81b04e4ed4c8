// Process-wide flags and the command-line overrides, shared by start-up, the main
// loop, the network thread and whoever asks for a shutdown or a script reload.
#pragma once

#include <atomic>
#include <cstdint>

struct ForcedOptions {
	uint8_t ucMaxPlayers;   // only ever lowers the configured player limit
	uint16_t usPort;        // 0 = not given
	char szBindIP[16];      // empty = not given
	char szAppendName[32];  // appended to the advertised server name
};

// Both are polled across threads (and bRunning is cleared from signal handlers).
extern std::atomic<bool> bRunning;
extern std::atomic<bool> bReloadScripts;
static_assert(std::atomic<bool>::is_always_lock_free);

extern bool bNoInput;
extern char szConfigFile[250];
extern char szInput[256];
extern ForcedOptions forcedOptions;

// Opens /dev/null on each of the standard streams 0, 1 and 2 that is closed (standard
// input for reading, the others for writing), so that no socket or file opened later
// takes one of their numbers: the console would read datagrams as commands, the log
// would be written into a socket or file. Called first in main, before anything opens a
// descriptor. bInputClosed tells whether standard input was closed; false when
// /dev/null could not be opened in place of one.
bool FillClosedStandardStreams(bool& bInputClosed);

// Resets the overrides to their start values, then reads the arguments after the
// program name; an empty configuration path becomes "./server.conf".
void ParseCommandLine(int argc, char* argv[]);

// Port, bind address and player limit from the command line, over the configuration;
// start-up applies them right after the settings are read, before the world and scripts.
void ApplyForcedOptions();

// Unloads every script and loads the configured ones again, then clears bReloadScripts;
// the main loop runs it when a reload was asked for.
void ReloadScripts();
