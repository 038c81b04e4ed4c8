// The gameplay wraps: each notes itself ("plugin PlayerChat 3 hi", "rcon Kill 1 ...",
// "console CHAT 5 ..."), lets the test act, then runs the real call.
#include "GameplayTrace.h"

#include <cstdint>

#include "PickupPool.h"
#include "PlayerPool.h"
#include "Trace.h"
#include "VehiclePool.h"

// Prefixes of callback entries that the verdict wraps report as refused. A test adds one such as
// "plugin PlayerChat 3" to make that callback answer false whatever the real one returned. It is
// global and keeps its contents until cleared.
std::vector<std::string> g_refused;

namespace {

// Whether entry starts with any prefix in g_refused. compare reads at most prefix.size()
// characters from the start of entry, so a prefix longer than the entry does not match. With
// g_refused empty the result is false, and an empty prefix would match every entry.
bool Refused(const std::string& entry)
{
	for (const std::string& prefix : g_refused)
		if (entry.compare(0, prefix.size(), prefix) == 0)
			return true;
	return false;
}

// Renders a player as its id, or "null" for a null pointer, so a callback handed no player still
// traces without a dereference.
std::string P(const CPlayerPool* p)
{
	return p ? std::to_string(p->GetID()) : "null";
}
// Renders a pickup the same way: its id from GetID, or "null".
std::string K(const CPickupPool* p)
{
	return p ? std::to_string(p->GetID()) : "null";
}
// Takes every integer argument, whether uint8_t or uint32_t, through one overload, so all print as
// decimal numbers: a team byte of 2 gives "2".
std::string N(long long i)
{
	return std::to_string(i);
}
// A std::string cannot be built from a null pointer, so null text prints as "null" and the call is
// still recorded.
std::string S(const char* s)
{
	return s ? s : "null";
}

} // namespace

// Defines the linker's __wrap_ for a callback symbol, so calls reach this body and __real_ reaches
// the original. The entry is noted before the real callback runs, so it comes before, in the
// trace, anything that callback itself causes. The real callback always runs, even when refused,
// and the result is true only if it returned true and no g_refused prefix matches. Example: with
// g_refused holding "plugin PlayerChat 3", player 3 saying hi yields the entry "plugin PlayerChat
// 3 hi", so the wrap returns false.
#define WRAP_VERDICT(sym, params, args, text)     \
	extern "C" bool __real_##sym params;          \
	extern "C" bool __wrap_##sym params           \
	{                                             \
		std::string entry = text;                 \
		NoteEvent(entry);                         \
		bool bGoOn = __real_##sym args;           \
		return bGoOn && !Refused(entry);          \
	}

// Script arguments beyond integers and flags.
#define WRAP_PUSH(sym, type, text)                          \
	extern "C" void __real_##sym(type);                     \
	extern "C" void __wrap_##sym(type value)                \
	{                                                       \
		NoteScriptArgument(text);                           \
		__real_##sym(value);                                \
	}
// Each push is noted as a script argument before the real push: a string as its text, a player,
// vehicle or pickup as a letter and its id. So player 3 gives "p3" and a null pickup gives
// "knull". The verdict wraps below cover the player and pickup callbacks, and the WRAP lines after
// them trace the send-packet calls and console prints with the same helpers.
WRAP_PUSH(_ZN10CScripting10PushStringEPKc, const char*, S(value))
WRAP_PUSH(_ZN10CScripting17PushPlayerPointerEP11CPlayerPool, CPlayerPool*, "p" + P(value))
WRAP_PUSH(_ZN10CScripting18PushVehiclePointerEP12CVehiclePool, CVehiclePool*,
          "v" + (value ? N(value->GetID()) : std::string("null")))
WRAP_PUSH(_ZN10CScripting17PushPickupPointerEP11CPickupPool, CPickupPool*, "k" + K(value))

WRAP_VERDICT(_ZN10CCallbacks10PlayerChatEP11CPlayerPoolPKc, (CPlayerPool * p, const char* t), (p, t),
             "plugin PlayerChat " + P(p) + " " + S(t))
WRAP_VERDICT(_ZN10CCallbacks12PlayerActionEP11CPlayerPoolPKc, (CPlayerPool * p, const char* t), (p, t),
             "plugin PlayerAction " + P(p) + " " + S(t))
WRAP_VERDICT(_ZN10CCallbacks14PlayerTeamChatEP11CPlayerPoolhPKc, (CPlayerPool * p, uint8_t team, const char* t),
             (p, team, t), "plugin PlayerTeamChat " + P(p) + " " + N(team) + " " + S(t))
WRAP_VERDICT(_ZN10CCallbacks8PlayerPMEP11CPlayerPoolS1_PKc, (CPlayerPool * a, CPlayerPool* b, const char* t),
             (a, b, t), "plugin PlayerPM " + P(a) + " " + P(b) + " " + S(t))
WRAP_VERDICT(_ZN10CCallbacks14PlayerFailedPMEP11CPlayerPoolhPKc, (CPlayerPool * p, uint8_t to, const char* t),
             (p, to, t), "plugin PlayerFailedPM " + P(p) + " " + N(to) + " " + S(t))
WRAP_VERDICT(_ZN10CCallbacks13PlayerCommandEP11CPlayerPoolPKcS3_, (CPlayerPool * p, const char* c, const char* a),
             (p, c, a), "plugin PlayerCommand " + P(p) + " [" + S(c) + "] [" + S(a) + "]")
WRAP_VERDICT(_ZN10CCallbacks18PlayerRequestClassEP11CPlayerPoolh, (CPlayerPool * p, uint8_t c), (p, c),
             "plugin PlayerRequestClass " + P(p) + " " + N(c))
WRAP_VERDICT(_ZN10CCallbacks11PlayerSpawnEP11CPlayerPoolh, (CPlayerPool * p, uint8_t c), (p, c),
             "plugin PlayerSpawn " + P(p) + " " + N(c))
WRAP_VERDICT(_ZN10CCallbacks10PlayerKillEP11CPlayerPoolS1_hh, (CPlayerPool * k, CPlayerPool* v, uint8_t r, uint8_t b),
             (k, v, r, b), "plugin PlayerKill " + P(k) + " " + P(v) + " " + N(r) + " " + N(b))
WRAP_VERDICT(_ZN10CCallbacks14PlayerTeamKillEP11CPlayerPoolS1_hh,
             (CPlayerPool * k, CPlayerPool* v, uint8_t r, uint8_t b), (k, v, r, b),
             "plugin PlayerTeamKill " + P(k) + " " + P(v) + " " + N(r) + " " + N(b))
WRAP_VERDICT(_ZN10CCallbacks11PlayerDeathEP11CPlayerPoolh, (CPlayerPool * p, uint8_t r), (p, r),
             "plugin PlayerDeath " + P(p) + " " + N(r))
WRAP_VERDICT(_ZN10CCallbacks13PlayerVersionEP11CPlayerPoolh, (CPlayerPool * p, uint8_t v), (p, v),
             "plugin PlayerVersion " + P(p) + " " + N(v))
WRAP_VERDICT(_ZN10CCallbacks21PlayerStartSpectatingEP11CPlayerPool, (CPlayerPool * p), (p),
             "plugin PlayerStartSpectating " + P(p))
WRAP_VERDICT(_ZN10CCallbacks20PlayerExitSpectatingEP11CPlayerPool, (CPlayerPool * p), (p),
             "plugin PlayerExitSpectating " + P(p))
WRAP_VERDICT(_ZN10CCallbacks23PlayerRequestAmmunationEP11CPlayerPoolh, (CPlayerPool * p, uint8_t s), (p, s),
             "plugin PlayerRequestAmmunation " + P(p) + " " + N(s))
WRAP_VERDICT(_ZN10CCallbacks23PlayerRequestAmmuWeaponEP11CPlayerPoolhj, (CPlayerPool * p, uint8_t s, uint32_t k),
             (p, s, k), "plugin PlayerRequestAmmuWeapon " + P(p) + " " + N(s) + " " + N(k))
WRAP_VERDICT(_ZN10CCallbacks10PlayerFallEP11CPlayerPool, (CPlayerPool * p), (p), "plugin PlayerFall " + P(p))
WRAP_VERDICT(_ZN10CCallbacks15PlayerCrashDumpEP11CPlayerPoolj, (CPlayerPool * p, uint32_t c), (p, c),
             "plugin PlayerCrashDump " + P(p) + " " + N(c))
WRAP_VERDICT(_ZN10CCallbacks9PickupHitEP11CPlayerPoolP11CPickupPool, (CPlayerPool * p, CPickupPool* k), (p, k),
             "plugin PickupHit " + P(p) + " " + K(k))
WRAP_VERDICT(_ZN10CCallbacks13PickupDestroyEP11CPickupPool, (CPickupPool * k), (k), "plugin PickupDestroy " + K(k))

WRAP(_ZN18CPlayerSendPackets4ChatEP11CPlayerPoolPKc, (CPlayerPool * p, const char* t), (p, t),
     "rcon Chat " + P(p) + " " + S(t))
WRAP(_ZN18CPlayerSendPackets6ActionEhPKc, (uint8_t p, const char* t), (p, t), "rcon Action " + N(p) + " " + S(t))
WRAP(_ZN18CPlayerSendPackets2PMEhhhPKc, (uint8_t f, uint8_t a, uint8_t b, const char* t), (f, a, b, t),
     "rcon PM " + N(f) + " " + N(a) + " " + N(b) + " " + S(t))
WRAP(_ZN18CPlayerSendPackets8TeamChatEhhPKc, (uint8_t p, uint8_t team, const char* t), (p, team, t),
     "rcon TeamChat " + N(p) + " " + N(team) + " " + S(t))
WRAP(_ZN18CPlayerSendPackets7CommandEhPKc, (uint8_t p, const char* t), (p, t), "rcon Command " + N(p) + " " + S(t))
WRAP(_ZN18CPlayerSendPackets5SpawnEP11CPlayerPoolhh, (CPlayerPool * p, uint8_t s, uint8_t t), (p, s, t),
     "rcon Spawn " + P(p) + " " + N(s) + " " + N(t))
WRAP(_ZN18CPlayerSendPackets4KillEhhhhhh, (uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f),
     (a, b, c, d, e, f), "rcon Kill " + N(a) + " " + N(b) + " " + N(c) + " " + N(d) + " " + N(e) + " " + N(f))
WRAP(_ZN18CPlayerSendPackets8TeamKillEhhhhhh, (uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f),
     (a, b, c, d, e, f), "rcon TeamKill " + N(a) + " " + N(b) + " " + N(c) + " " + N(d) + " " + N(e) + " " + N(f))
WRAP(_ZN18CPlayerSendPackets5DeathEhh, (uint8_t p, uint8_t r), (p, r), "rcon Death " + N(p) + " " + N(r))
WRAP(_ZN18CPlayerSendPackets6DoAnimEhh, (uint8_t p, uint8_t a), (p, a), "rcon DoAnim " + N(p) + " " + N(a))
WRAP(_ZN18CPlayerSendPackets17RequestAmmuWeaponEhhh, (uint8_t p, uint8_t s, uint8_t k), (p, s, k),
     "rcon RequestAmmuWeapon " + N(p) + " " + N(s) + " " + N(k))
WRAP(_ZN18CPlayerSendPackets17RequestAmmunationEhh, (uint8_t p, uint8_t s), (p, s),
     "rcon RequestAmmunation " + N(p) + " " + N(s))
WRAP(_ZN18CPlayerSendPackets12RequestClassEhhhh, (uint8_t p, uint8_t c, uint8_t t, uint8_t s), (p, c, t, s),
     "rcon RequestClass " + N(p) + " " + N(c) + " " + N(t) + " " + N(s))
WRAP(_ZN18CPlayerSendPackets15StartSpectatingEh, (uint8_t p), (p), "rcon StartSpectating " + N(p))
WRAP(_ZN18CPlayerSendPackets14StopSpectatingEh, (uint8_t p), (p), "rcon StopSpectating " + N(p))
WRAP(_ZN18CPickupSendPackets9DelPickupEj, (uint32_t k), (k), "rcon DelPickup " + N(k))
WRAP(_ZN18CPickupSendPackets14PickedUpPickupEhjj, (uint8_t p, uint32_t k, uint32_t m), (p, k, m),
     "rcon PickedUpPickup " + N(p) + " " + N(k) + " " + N(m))

// Console lines of ready texts: "console TAG colour text", like PrintC's.
WRAP(_ZN8CConsole7PrintC2EPKciS1_, (const char* tag, int colour, const char* text), (tag, colour, text),
     std::string("console ") + tag + " " + N(colour) + " " + text)
