// Recording fakes for the administration tests, beside Trace.cpp's: the plug-in
// callbacks and remote console notices of the tick, the login and the console; the
// plug-in loader; and a script table whose scripts note every direct call made into
// them (the script host is not there to run them).
#include "AdminTrace.h"

#include <cstdint>
#include <cstring>

#include "PickupPool.h"
#include "PlayerPool.h"
#include "KeyBinds.h"
#include "Squirrel.h"
#include "Trace.h"
#include "VehiclePool.h"

std::vector<std::string> g_loadableScripts;
CSquirrel* g_scripts[kFakeScriptSlots] = {};

void RemoveFakeScripts()
{
	for (CSquirrel*& pScript : g_scripts) {
		delete pScript;
		pScript = nullptr;
	}
	g_loadableScripts.clear();
}

CSquirrel* AddFakeScript(uint8_t ucSlot, const char* szName)
{
	delete g_scripts[ucSlot];
	g_scripts[ucSlot] = new CSquirrel(ucSlot, szName);
	return g_scripts[ucSlot];
}

namespace {

std::string N(int i)
{
	return std::to_string(i);
}
std::string B(bool b)
{
	return b ? "true" : "false";
}
std::string S(const char* sz)
{
	return std::string("'") + (sz ? sz : "(null)") + "'";
}

std::string g_pendingCall;

} // namespace

// The wrap of a plug-in notification: notes it, then runs the real dispatcher.
#define WRAPB(sym, params, args, text)   \
	extern "C" bool __real_##sym params; \
	extern "C" bool __wrap_##sym params  \
	{                                    \
		NoteEvent(text);                 \
		return __real_##sym args;        \
	}

WRAPB(_ZN10CCallbacks10TimeChangeEhh, (uint8_t h, uint8_t m), (h, m), "plugin TimeChange " + N(h) + " " + N(m))
WRAPB(_ZN10CCallbacks13WeatherChangeEhh, (uint8_t a, uint8_t b), (a, b), "plugin WeatherChange " + N(a) + " " + N(b))
WRAPB(_ZN10CCallbacks14KeyStateChangeEhb, (uint8_t k, bool d), (k, d), "plugin KeyStateChange " + N(k) + " " + B(d))
WRAPB(_ZN10CCallbacks15PlayerRconLoginEP11CPlayerPool, (CPlayerPool * p), (p),
     "plugin PlayerRconLogin " + N(p->GetID()))
WRAPB(_ZN10CCallbacks22PlayerRconLoginAttemptEP11CPlayerPoolPKc, (CPlayerPool * p, const char* t), (p, t),
     "plugin PlayerRconLoginAttempt " + N(p->GetID()) + " " + S(t))
WRAPB(_ZN10CCallbacks13PickupRespawnEP11CPickupPool, (CPickupPool * p), (p),
     "plugin PickupRespawn " + N(static_cast<int>(p->GetID())))
WRAPB(_ZN10CCallbacks14VehicleRespawnEP12CVehiclePool, (CVehiclePool * v), (v),
     "plugin VehicleRespawn " + N(v->GetID()))
WRAP_CB(_ZN10CCallbacks12ConsoleInputEPKcS1_, (const char* c, const char* a), (c, a),
     "plugin ConsoleInput " + S(c) + " " + S(a))

WRAP(_ZN16CGameSendPackets7SetTimeEhhh, (uint8_t u, uint8_t h, uint8_t m), (u, h, m),
     "rcon SetTime " + N(u) + " " + N(h) + " " + N(m))
WRAP(_ZN16CGameSendPackets10SetWeatherEhh, (uint8_t u, uint8_t w), (u, w), "rcon SetWeather " + N(u) + " " + N(w))
WRAP(_ZN16CGameSendPackets14UpdateTimeRateEh, (uint8_t r), (r), "rcon UpdateTimeRate " + N(r))
WRAP(_ZN16CMiscSendPackets9AdminChatEhPKc, (uint8_t u, const char* t), (u, t), "rcon AdminChat " + N(u) + " " + S(t))

// Text arguments of script events, quoted so that an empty one shows.
extern "C" void __real__ZN10CScripting10PushStringEPKc(const char*);
extern "C" void __wrap__ZN10CScripting10PushStringEPKc(const char* value)
{
	NoteScriptArgument(S(value));
	__real__ZN10CScripting10PushStringEPKc(value);
}

// Ready-text console lines, noted as Trace.cpp notes the formatted ones.
WRAP(_ZN8CConsole7PrintC2EPKciS1_, (const char* tag, int colour, const char* text), (tag, colour, text),
     std::string("console ") + tag + " " + N(colour) + " " + text)

extern "C" bool __wrap__ZN14CPluginManager11RequestLoadEPKc(const char* name)
{
	NoteEvent("plugins RequestLoad " + S(name));
	return false;
}

// The script table: New loads a name listed in g_loadableScripts into the lowest free
// slot; Remove notes itself, then runs the real step (the key-bind hook) and frees.
extern "C" CSquirrel* __wrap__ZN16CSquirrelManager3NewEPKc(const char* name)
{
	NoteEvent("scripts New " + S(name));
	bool bLoadable = false;
	for (const std::string& s : g_loadableScripts)
		bLoadable = bLoadable || s == name;
	if (!bLoadable)
		return nullptr;
	for (uint8_t i = 0; i < kFakeScriptSlots; ++i)
		if (!g_scripts[i])
			return AddFakeScript(i, name);
	return nullptr;
}

extern "C" CSquirrel* __wrap__ZN16CSquirrelManager4FindEPKc(const char* name)
{
	for (CSquirrel* pScript : g_scripts)
		if (pScript && strcmp(pScript->GetScriptName(), name) == 0)
			return pScript;
	return nullptr;
}

extern "C" CSquirrel* __wrap__ZN16CSquirrelManager4FindEh(uint8_t id)
{
	return id < kFakeScriptSlots ? g_scripts[id] : nullptr;
}

extern "C" bool __real__ZN16CSquirrelManager6RemoveEP9CSquirrel(CSquirrel*);
extern "C" bool __wrap__ZN16CSquirrelManager6RemoveEP9CSquirrel(CSquirrel* pScript)
{
	if (!pScript)
		return false;
	NoteEvent("scripts Remove " + S(pScript->GetScriptName()));
	uint8_t ucID = pScript->GetID();
	g_scripts[ucID] = nullptr;
	// The real table refuses a script it does not hold; a fake slot gets the real hook.
	__real__ZN16CSquirrelManager6RemoveEP9CSquirrel(pScript);
	CKeyBinds::RemoveScriptBinds(ucID);
	delete pScript;
	return true;
}

// Direct calls into one script: "call <slot> <function> <arguments>".
extern "C" bool __wrap__ZN9CSquirrel12PushFunctionEPKc(CSquirrel* self, const char* name)
{
	g_pendingCall = "call " + N(self->GetID()) + " " + name;
	return true;
}
extern "C" void __wrap__ZN9CSquirrel11PushIntegerEi(CSquirrel*, int v)
{
	g_pendingCall += " " + N(v);
}
extern "C" void __wrap__ZN9CSquirrel9PushFloatEf(CSquirrel*, float v)
{
	char text[32];
	snprintf(text, sizeof(text), " %g", v);
	g_pendingCall += text;
}
extern "C" void __wrap__ZN9CSquirrel10PushStringEPKc(CSquirrel*, const char* v)
{
	g_pendingCall += " " + S(v);
}
extern "C" void __wrap__ZN9CSquirrel11PushPointerEPv(CSquirrel*, void* v)
{
	g_pendingCall += v ? " pointer" : " null";
}
extern "C" void __wrap__ZN9CSquirrel17PushPlayerPointerEP11CPlayerPool(CSquirrel*, CPlayerPool* p)
{
	g_pendingCall += " player" + N(p ? p->GetID() : -1);
}
extern "C" bool __wrap__ZN9CSquirrel12CallFunctionEv(CSquirrel*)
{
	NoteEvent(g_pendingCall);
	return true;
}
