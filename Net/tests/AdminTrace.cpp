// The administration tests' wraps, beside Trace.cpp's: the plug-in callbacks and
// remote console notices of the tick, the login and the console, and a recording fake
// of the plug-in loader. Scripts are real: they report through print.
#include <cstdint>
#include <string>

#include "PickupPool.h"
#include "PlayerPool.h"
#include "Trace.h"
#include "VehiclePool.h"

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
WRAP(_ZN16CMiscSendPackets11RconCommandEPKcS1_, (const char* c, const char* t), (c, t),
     "rcon RconCommand " + S(c) + " " + S(t))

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
