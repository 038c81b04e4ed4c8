// What the test plug-ins and the test program share: two hooks that the test program exports
// (the plug-ins resolve them when they load), and one way to write a callback's arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" {
// One line of the shared event log, in call order across every loaded test plug-in.
void PluginTestRecord(const char* szLine);
// What a plug-in's Initialize or callback returns: the test program decides per plug-in.
int PluginTestVerdict(const char* szPlugin, const char* szEvent);
}

inline std::string ArgText(std::nullptr_t) { return "null"; }
inline std::string ArgText(const void* p)
{
	if (!p)
		return "null";
	char sz[32];
	snprintf(sz, sizeof(sz), "%p", p);
	return sz;
}
inline std::string ArgText(const char* sz) { return sz ? std::string("\"") + sz + "\"" : "null"; }
inline std::string ArgText(bool b) { return b ? "true" : "false"; }
inline std::string ArgText(uint8_t uc) { return std::to_string(uc); }
inline std::string ArgText(int32_t i) { return std::to_string(i); }
inline std::string ArgText(uint32_t ui) { return std::to_string(ui); }
inline std::string ArgText(float f)
{
	char sz[32];
	snprintf(sz, sizeof(sz), "%g", f);
	return sz;
}

// "plugin event arg arg ...": how a test plug-in logs one call.
template <class... Args>
std::string EventLine(const char* szPlugin, const char* szEvent, const Args&... args)
{
	std::string line = std::string(szPlugin) + " " + szEvent;
	((line += " " + ArgText(args)), ...);
	return line;
}
