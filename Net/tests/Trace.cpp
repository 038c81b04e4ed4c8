// The wrapped fan-out calls: each notes itself, lets the test act, then runs the
// real call.
#include "Trace.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "PlayerPool.h"
#include "SyncData.h"
#include "VehiclePool.h"

// Every noted entry, in the order made; tests clear it before the part they check.
std::vector<std::string> g_trace;
// Runs after an event is noted and before the real call, so a test can remove records or change
// seats from inside an event. When empty, events are only noted.
std::function<void(const std::string&)> g_onEvent;

void Note(const std::string& entry)
{
	g_trace.push_back(entry);
}

// Returns, in order, every entry that starts with prefix.
std::vector<std::string> TraceOf(const std::string& prefix)
{
	std::vector<std::string> out;
	for (const std::string& entry : g_trace)
		if (entry.compare(0, prefix.size(), prefix) == 0)
			out.push_back(entry);
	return out;
}

namespace {

// The entry is noted before the hook runs, so anything the hook causes appears after it in the
// trace.
void Event(const std::string& entry)
{
	Note(entry);
	if (g_onEvent)
		g_onEvent(entry);
}

std::string Id(const CPlayerPool* p)
{
	return std::to_string(p->GetID());
}
std::string Id(const CVehiclePool* v)
{
	return std::to_string(v->GetID());
}
std::string N(int i)
{
	return std::to_string(i);
}

// Collects a script call's name and arguments between PushFunction and CallFunction; each
// PushFunction starts it afresh.
std::string g_pendingScript;

} // namespace

// Used with the linker's --wrap option: calls to sym reach __wrap_sym. The wrapper builds text
// from the arguments, notes it, runs the hook, then forwards to __real_sym and returns its result.
#define WRAP_AS(ret, sym, params, args, text) \
	extern "C" ret __real_##sym params;        \
	extern "C" ret __wrap_##sym params         \
	{                                          \
		Event(text);                           \
		return __real_##sym args;              \
	}
#define WRAP(sym, params, args, text) WRAP_AS(void, sym, params, args, text)
// Plug-in dispatchers return whether every plug-in let the event go on.
#define WRAP_CB(sym, params, args, text) WRAP_AS(bool, sym, params, args, text)

// Script events: noted with their integer and bool arguments when the call is made.
extern "C" void __real__ZN10CScripting12PushFunctionEPKc(const char*);
// The real push runs first, then a new pending entry starts, dropping any unfinished one.
extern "C" void __wrap__ZN10CScripting12PushFunctionEPKc(const char* name)
{
	__real__ZN10CScripting12PushFunctionEPKc(name);
	g_pendingScript = std::string("script ") + name;
}
extern "C" void __real__ZN10CScripting11PushIntegerEi(int);
extern "C" void __wrap__ZN10CScripting11PushIntegerEi(int value)
{
	// Arguments are appended in push order, so "script onPlayerHealthChange 0 80" lists them as
	// pushed.
	g_pendingScript += " " + N(value);
	__real__ZN10CScripting11PushIntegerEi(value);
}
extern "C" void __real__ZN10CScripting8PushBoolEb(bool);
extern "C" void __wrap__ZN10CScripting8PushBoolEb(bool value)
{
	g_pendingScript += value ? " true" : " false";
	__real__ZN10CScripting8PushBoolEb(value);
}
extern "C" int __real__ZN10CScripting12CallFunctionEv();
extern "C" int __wrap__ZN10CScripting12CallFunctionEv()
{
	// A copy is taken because the hook may start another script call, which would overwrite
	// g_pendingScript while the event still uses it.
	std::string entry = g_pendingScript;
	Event(entry);
	return __real__ZN10CScripting12CallFunctionEv();
}

// Plugin dispatchers are noted as "plugin <name>" with ids. The change events give their two
// values (for example, old and new health), and the real result, whether the event goes on, is
// passed back.
WRAP_CB(_ZN10CCallbacks13PlayerConnectEP11CPlayerPool, (CPlayerPool * p), (p), "plugin PlayerConnect " + Id(p))
WRAP_CB(_ZN10CCallbacks10PlayerJoinEP11CPlayerPool, (CPlayerPool * p), (p), "plugin PlayerJoin " + Id(p))
WRAP_CB(_ZN10CCallbacks10PlayerPartEP11CPlayerPoolh, (CPlayerPool * p, uint8_t r), (p, r),
     "plugin PlayerPart " + Id(p) + " " + N(r))
WRAP_CB(_ZN10CCallbacks18PlayerEnterVehicleEP11CPlayerPoolP12CVehiclePoolb, (CPlayerPool * p, CVehiclePool* v, bool b),
     (p, v, b), "plugin PlayerEnterVehicle " + Id(p) + " " + Id(v) + (b ? " true" : " false"))
WRAP_CB(_ZN10CCallbacks17PlayerExitVehicleEP11CPlayerPoolP12CVehiclePoolb, (CPlayerPool * p, CVehiclePool* v, bool b),
     (p, v, b), "plugin PlayerExitVehicle " + Id(p) + " " + Id(v) + (b ? " true" : " false"))
WRAP_CB(_ZN10CCallbacks18PlayerHealthChangeEP11CPlayerPoolhh, (CPlayerPool * p, uint8_t a, uint8_t b), (p, a, b),
     "plugin PlayerHealthChange " + N(a) + " " + N(b))
WRAP_CB(_ZN10CCallbacks18PlayerArmourChangeEP11CPlayerPoolhh, (CPlayerPool * p, uint8_t a, uint8_t b), (p, a, b),
     "plugin PlayerArmourChange " + N(a) + " " + N(b))
WRAP_CB(_ZN10CCallbacks18PlayerWeaponChangeEP11CPlayerPoolhh, (CPlayerPool * p, uint8_t a, uint8_t b), (p, a, b),
     "plugin PlayerWeaponChange " + N(a) + " " + N(b))
WRAP_CB(_ZN10CCallbacks16PlayerCashChangeEP11CPlayerPoolii, (CPlayerPool * p, int a, int b), (p, a, b),
     "plugin PlayerCashChange " + N(a) + " " + N(b))
WRAP_CB(_ZN10CCallbacks10PlayerMoveEP11CPlayerPoolffffff,
     (CPlayerPool * p, float a, float b, float c, float d, float e, float f), (p, a, b, c, d, e, f),
     "plugin PlayerMove " + Id(p))
WRAP_CB(_ZN10CCallbacks19VehicleHealthChangeEP12CVehiclePoolff, (CVehiclePool * v, float a, float b), (v, a, b),
     "plugin VehicleHealthChange " + Id(v))
WRAP_CB(_ZN10CCallbacks11VehicleMoveEP12CVehiclePoolP11CPlayerPoolffffff,
     (CVehiclePool * v, CPlayerPool* p, float a, float b, float c, float d, float e, float f),
     (v, p, a, b, c, d, e, f), "plugin VehicleMove " + Id(v))

WRAP(_ZN18CPlayerSendPackets4JoinEP11CPlayerPoolPKcS3_, (CPlayerPool * p, const char* n, const char* ip), (p, n, ip),
     "rcon Join " + Id(p) + " " + n + " " + ip)
WRAP(_ZN18CPlayerSendPackets4PartEP11CPlayerPoolh, (CPlayerPool * p, uint8_t r), (p, r),
     "rcon Part " + Id(p) + " " + N(r))
WRAP(_ZN18CPlayerSendPackets12EnterVehicleEhhhfh, (uint8_t p, uint8_t v, uint8_t m, float h, uint8_t k),
     (p, v, m, h, k), "rcon EnterVehicle " + N(p) + " " + N(v))
WRAP(_ZN18CPlayerSendPackets11ExitVehicleEhhhf, (uint8_t p, uint8_t v, uint8_t m, float h), (p, v, m, h),
     "rcon ExitVehicle " + N(p) + " " + N(v))
WRAP(_ZN18CPlayerSendPackets8FootSyncEP11CPlayerPoolRK17_ONFOOT_SYNC_DATA,
     (CPlayerPool * p, const _ONFOOT_SYNC_DATA& d), (p, d), "rcon FootSync " + Id(p))
WRAP(_ZN19CVehicleSendPackets11VehicleSyncEhhRK16_INCAR_SYNC_DATA, (uint8_t p, uint8_t v, const _INCAR_SYNC_DATA& d),
     (p, v, d), "rcon VehicleSync " + N(p) + " " + N(v))

WRAP(_ZN9CKeyBinds13PlayerKeySyncEP11CPlayerPooltt, (CPlayerPool * p, uint16_t a, uint16_t b), (p, a, b),
     "keys Player " + N(a) + " " + N(b))
WRAP(_ZN9CKeyBinds10AimKeySyncEP11CPlayerPooltt, (CPlayerPool * p, uint16_t a, uint16_t b), (p, a, b),
     "keys Aim " + N(a) + " " + N(b))
WRAP(_ZN9CKeyBinds14VehicleKeySyncEP11CPlayerPooltt, (CPlayerPool * p, uint16_t a, uint16_t b), (p, a, b),
     "keys Vehicle " + N(a) + " " + N(b))

// Console lines: noted as "console TAG colour text".
extern "C" void __real__ZN8CConsole6PrintCEPKciS1_z(const char*, int, const char*, ...);
// The text is formatted into 256 bytes, so longer lines are cut, and noted as "console TAG colour
// text". The real print gets the text through "%s", so it is not formatted a second time.
extern "C" void __wrap__ZN8CConsole6PrintCEPKciS1_z(const char* tag, int colour, const char* format, ...)
{
	char text[256];
	va_list args;
	va_start(args, format);
	vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	Note(std::string("console ") + tag + " " + N(colour) + " " + text);
	__real__ZN8CConsole6PrintCEPKciS1_z(tag, colour, "%s", text);
}
