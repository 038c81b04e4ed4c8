// The bindable keys, their binds and the key-state change detection.
#include "KeyBinds.h"

#include <new>

#include "Callbacks.h"
#include "Events.h"
#include "PlayerPool.h"
#include "PlayerRef.h"

// Each row's index is the key number used by the binds and events. The masks are bits within that
// key's own word, so handbrake and aim can share 0x1 because they are read from different words.
const BindableKey bindableKeys[BINDABLE_KEYS + 1] = {
	{"aim", 0x1, 0},          {"nextwep", 0x2, 0},        {"prevwep", 0x4, 0},      {"crouch", 0x100, 0},
	{"sprint", 0x400, 0},     {"jump", 0x800, 0},         {"right", 0x1000, 0},     {"left", 0x2000, 0},
	{"backward", 0x4000, 0},  {"forward", 0x8000, 0},     {"fire", 0x200, 1},       {"handbrake", 0x1, 2},
	{"veh_lookleft", 0x2, 2}, {"veh_lookright", 0x4, 2},  {"leandown", 0x8, 2},     {"leanup", 0x10, 2},
	{"horn", 0x100, 2},       {"veh_fire", 0x200, 2},     {"throttle", 0x400, 2},   {"brake", 0x800, 2},
	{"veh_right", 0x1000, 2}, {"veh_left", 0x2000, 2},    {"", 0, -1},
};

namespace {

// Fire (10) is the last on-foot key and is also the only key read from the aim word. The vehicle
// keys run from 11 to 21.
constexpr uint8_t kLastOnFootKey = 10;
constexpr uint8_t kFireKey = 10;
constexpr uint8_t kFirstVehicleKey = 11;

} // namespace

// Each slot owns its bind until Remove deletes it.
CKeyBind* CKeyBinds::m_KeyBinds[BINDABLE_KEYS] = {};

CKeyBind* CKeyBinds::New(uint8_t ucKey)
{
	if (ucKey >= BINDABLE_KEYS || m_KeyBinds[ucKey])
		return nullptr;
	// If allocation fails the result is null, which is the same result a caller gets for a key
	// that is taken or out of range.
	m_KeyBinds[ucKey] = new (std::nothrow) CKeyBind(ucKey);
	return m_KeyBinds[ucKey];
}

CKeyBind* CKeyBinds::Find(uint8_t ucKey)
{
	return ucKey < BINDABLE_KEYS ? m_KeyBinds[ucKey] : nullptr;
}

bool CKeyBinds::Remove(uint8_t ucKey)
{
	CKeyBind* pBind = Find(ucKey);
	if (!pBind)
		return false;
	m_KeyBinds[ucKey] = nullptr;
	delete pBind;
	return true;
}

// Remove clears the slot before deleting the bind, so the loop can go on over the remaining keys.
void CKeyBinds::RemoveScriptBinds(uint8_t ucScript)
{
	for (uint8_t ucKey = 0; ucKey < BINDABLE_KEYS; ++ucKey)
		if (m_KeyBinds[ucKey] && m_KeyBinds[ucKey]->GetScript() == ucScript)
			Remove(ucKey);
}

void CKeyBinds::RemoveAll()
{
	for (uint8_t ucKey = 0; ucKey < BINDABLE_KEYS; ++ucKey)
		Remove(ucKey);
}

// XOR of the two words marks the keys that changed. A key whose bit was set before is released,
// otherwise it is pressed. Example: old 0x8000, new 0x8800 gives 0x0800, which is jump (key 5),
// pressed.
void CKeyBinds::DetectChanges(CPlayerPool* pPlayer, uint16_t usOldKeys, uint16_t usNewKeys, uint8_t ucFirst,
                              uint8_t ucLast)
{
	CPlayerRef ref(pPlayer);
	for (uint8_t ucKey = ucFirst; ucKey <= ucLast; ++ucKey) {
		uint32_t uiMask = bindableKeys[ucKey].uiMask;
		// The cast keeps the XOR to 16 bits before it is tested against the 32-bit mask.
		if (!(uiMask & static_cast<uint16_t>(usOldKeys ^ usNewKeys)))
			continue;
		CallKeyBind(pPlayer, ucKey, (usOldKeys & uiMask) ? KEY_RELEASED : KEY_PRESSED);
		// A handler may have removed the player: its remaining keys are of no one.
		if (ref.Gone())
			return;
	}
}

void CKeyBinds::PlayerKeySync(CPlayerPool* pPlayer, uint16_t usOldKeys, uint16_t usNewKeys)
{
	if (pPlayer)
		DetectChanges(pPlayer, usOldKeys, usNewKeys, 0, kLastOnFootKey);
}

void CKeyBinds::AimKeySync(CPlayerPool* pPlayer, uint16_t usOldKeys, uint16_t usNewKeys)
{
	if (pPlayer)
		DetectChanges(pPlayer, usOldKeys, usNewKeys, kFireKey, kFireKey);
}

void CKeyBinds::VehicleKeySync(CPlayerPool* pPlayer, uint16_t usOldKeys, uint16_t usNewKeys)
{
	if (pPlayer)
		DetectChanges(pPlayer, usOldKeys, usNewKeys, kFirstVehicleKey, BINDABLE_KEYS - 1);
}

void CKeyBinds::CallKeyBind(CPlayerPool* pPlayer, uint8_t ucKey, uint8_t ucState)
{
	if (!pPlayer || ucKey >= BINDABLE_KEYS)
		return;
	CPlayerRef ref(pPlayer);
	bool bPressed = ucState == KEY_PRESSED;
	// The plug-in callback runs first, then the script event, then the bind. The player is checked
	// after each step because any handler may remove it.
	CCallbacks::KeyStateChange(ucKey, bPressed);
	if (ref.Gone())
		return;
	RaiseEvent("onPlayerKeyStateChange", {pPlayer, ucKey, bPressed});
	if (ref.Gone())
		return;
	// Found again: the event's handlers may have bound or unbound the key.
	CKeyBind* pBind = Find(ucKey);
	// A bind with GetDown true fires only on a press, and one with GetDown false only on a
	// release.
	if (pBind && pBind->GetDown() == bPressed)
		pBind->Call(pPlayer);
}
