// CKeyBinds: the 22 bindable keys, one bind per key for the whole server, and the
// key-state change detection that the sync handlers call with the key word they
// stored for the player and the new one.
#pragma once

#include <cstdint>

#include "KeyBind.h"

class CPlayerPool;

constexpr uint8_t BINDABLE_KEYS = 22;

enum : uint8_t { KEY_PRESSED = 1, KEY_RELEASED = 2 };

// Kind 0 keys come from the on-foot key word, kind 1 (fire) from the on-foot and
// the aim key words, kind 2 from the vehicle key word.
struct BindableKey {
	char szName[16];
	uint32_t uiMask;
	int32_t iKind;
};
// 22 keys by index, closed by an empty row.
extern const BindableKey bindableKeys[BINDABLE_KEYS + 1];

class CKeyBinds {
public:
	// A bind without parameters for the key; null above 21 or when it is bound.
	static CKeyBind* New(uint8_t ucKey);
	// Null when unbound or above 21.
	static CKeyBind* Find(uint8_t ucKey);
	// False when the key had no bind.
	static bool Remove(uint8_t ucKey);
	// Deletes every bind made by the script in slot ucScript; the script host calls
	// it when that script unloads.
	static void RemoveScriptBinds(uint8_t ucScript);
	static void RemoveAll();

	// Keys 0-10 from the on-foot word, key 10 from the aim word, keys 11-21 from the
	// vehicle word; several changes are raised lowest index first.
	static void PlayerKeySync(CPlayerPool* pPlayer, uint16_t usOldKeys, uint16_t usNewKeys);
	static void AimKeySync(CPlayerPool* pPlayer, uint16_t usOldKeys, uint16_t usNewKeys);
	static void VehicleKeySync(CPlayerPool* pPlayer, uint16_t usOldKeys, uint16_t usNewKeys);

	// One key-state change (KEY_PRESSED or KEY_RELEASED): the plug-in callback, the
	// script event, then the bind when it fires on this change.
	static void CallKeyBind(CPlayerPool* pPlayer, uint8_t ucKey, uint8_t ucState);

private:
	static void DetectChanges(CPlayerPool* pPlayer, uint16_t usOldKeys, uint16_t usNewKeys, uint8_t ucFirst,
	                          uint8_t ucLast);

	static CKeyBind* m_KeyBinds[BINDABLE_KEYS];
};
