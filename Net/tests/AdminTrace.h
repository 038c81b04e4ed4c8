// The recording fakes of AdminTrace.cpp: a script table the tests fill by hand or
// through "load_script", whose direct calls land in the trace as "call <slot> ...".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSquirrel;

constexpr uint8_t kFakeScriptSlots = 50;

// The file names CSquirrelManager::New agrees to load.
extern std::vector<std::string> g_loadableScripts;
extern CSquirrel* g_scripts[kFakeScriptSlots];

CSquirrel* AddFakeScript(uint8_t ucSlot, const char* szName);
void RemoveFakeScripts();
