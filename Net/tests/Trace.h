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
// The entries that start with prefix, in order.
std::vector<std::string> TraceOf(const std::string& prefix);
