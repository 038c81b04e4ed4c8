// Stand-ins for the game-protocol steps still to come: they only record, when asked to.
#include "PendingNet.h"

#include <cstdio>

#include "PickupPool.h"
#include "PlayerPool.h"

namespace {

// Shared by every step and off at start; while it is off each step returns at once, so nothing
// piles up.
bool bRecording = false;
std::vector<std::string> vecCalls;

// One overload per argument type the steps take, so a null string or null record prints "(null)"
// instead of being read.
std::string Text(const char* sz) { return sz ? sz : "(null)"; }
std::string Text(uint8_t uc) { return std::to_string(uc); }
std::string Text(uint32_t ui) { return std::to_string(ui); }
std::string Text(float f)
{
	char sz[32];
	snprintf(sz, sizeof(sz), "%g", f);
	return sz;
}
std::string Text(const PlayerID& id) { return std::to_string(id.binaryAddress) + ":" + std::to_string(id.port); }
std::string Text(const CPlayerPool* p) { return p ? "player " + std::to_string(p->GetID()) : "(null)"; }
std::string Text(const CPickupPool* p) { return p ? "pickup " + std::to_string(p->GetID()) : "(null)"; }

// One recorded line: the step's name, then each argument after a blank.
struct Note {
	const char* szName;
	template <class... Args>
	void operator()(const Args&... args) const
	{
		if (!bRecording)
			return;
		std::string line = szName;
		((line += " " + Text(args)), ...);
		vecCalls.push_back(line);
	}
};

} // namespace

// Each step builds a Note from its own stringized name, so the recorded name always matches the
// list entry.
#define PENDING_NET_DEFINITION(name, params, args) \
	void CPendingNet::name params { Note{#name} args; }
PENDING_NET_STEPS(PENDING_NET_DEFINITION)
#undef PENDING_NET_DEFINITION

void CPendingNet::Record(bool bOn) { bRecording = bOn; }
const std::vector<std::string>& CPendingNet::Calls() { return vecCalls; }
// Clearing leaves recording as it was.
void CPendingNet::ClearCalls() { vecCalls.clear(); }
