// The gameplay wraps beside those of Trace.h: chat verdicts a test can refuse,
// the other gameplay callbacks and notices, script pushes of records and texts,
// and the console lines of ready texts.
#pragma once

#include <string>
#include <vector>

// A plug-in verdict whose trace entry starts with one of these answers "refuse".
extern std::vector<std::string> g_refused;
