// The order in which a handler raises its events, sends and console lines. The
// test binary is linked with the fan-out calls wrapped (see CMakeLists.txt), so
// every plug-in callback, script event, remote console notice, key-bind step and
// console line lands here, beside the endpoint's sends.
#pragma once

#include <functional>
#include <string>
#include <vector>

extern std::vector<std::string> g_trace;
// Runs inside each event as it is raised ("script onPlayerPart 1", "plugin
// PlayerPart 1", ...): a test can act as a script or a plug-in would.
extern std::function<void(const std::string&)> g_onEvent;

void Note(const std::string& entry);
// Notes an event, then lets the test act inside it (g_onEvent).
void NoteEvent(const std::string& entry);
// Adds an argument to the script event being built (for wraps of further pushes).
void NoteScriptArgument(const std::string& text);
// The entries that start with prefix, in order.
std::vector<std::string> TraceOf(const std::string& prefix);

// The wrap of a fan-out call that returns nothing: notes the event, then runs the
// real call.
#define WRAP_AS(ret, sym, params, args, text) \
	extern "C" ret __real_##sym params;        \
	extern "C" ret __wrap_##sym params         \
	{                                          \
		NoteEvent(text);                       \
		return __real_##sym args;              \
	}
#define WRAP(sym, params, args, text) WRAP_AS(void, sym, params, args, text)
// Plug-in dispatchers return whether every plug-in let the event go on.
#define WRAP_CB(sym, params, args, text) WRAP_AS(bool, sym, params, args, text)
