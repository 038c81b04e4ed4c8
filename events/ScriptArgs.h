// Script values kept for calls made later (a timer's runs, a key bind's calls). Without the
// script host's headers: the game handlers keep a key bind's values too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CSquirrel;
class CPlayerPool;
class CVehiclePool;
class CPickupPool;
class CSquirrelSockets;
class CPlayerRef;
class CPickupRef;

// Values kept in order and passed to every later call. Players and pickups are held, so a
// call can tell whether that very record is still in its table: one that left arrives as
// null, as does a vehicle whose slot is empty and a socket no loaded script owns any more.
class CScriptArgs {
public:
	static constexpr uint32_t kMaxArgs = 25;
	static constexpr size_t kWholeText = SIZE_MAX;

	// Texts are cut to uiMaxText characters. Without bEntities, players, vehicles, pickups
	// and sockets are not kept and take no position.
	CScriptArgs(size_t uiMaxText, bool bEntities) : m_uiMaxText(uiMaxText), m_bEntities(bEntities) {}
	// Lets go of the players and pickups it holds.
	~CScriptArgs();
	CScriptArgs(const CScriptArgs&) = delete;
	CScriptArgs& operator=(const CScriptArgs&) = delete;

	// Each appends one value; once 25 are kept, it is ignored. A text is copied.
	void PushInteger(int64_t llValue);
	void PushFloat(float fValue);
	void PushPointer(void* pValue);
	void PushString(const char* szValue);
	void PushPlayerPointer(CPlayerPool* pPlayer);
	void PushVehiclePointer(CVehiclePool* pVehicle);
	void PushPickupPointer(CPickupPool* pPickup);
	void PushSocketPointer(CSquirrelSockets* pSocket);

	uint32_t Count() const { return m_uiCount; }

	// Pushes every value, in the order kept, onto the script's pending direct call; an
	// integer as its low 32 bits.
	void PushTo(CSquirrel* pScript) const;

private:
	struct Arg {
		int32_t iKind = -1; // a ScriptKind, set by Next
		union {
			int64_t llInteger;
			float fFloat;
			void* pPointer;
			CPlayerRef* pPlayer; // null when there was no memory to hold it
			CPickupRef* pPickup;
			CSquirrelSockets* pSocket;
			int iVehicle; // -1: none
		};
		std::string strText;
	};
	// The next slot, or null when the value is not kept.
	Arg* Next(int32_t iKind, bool bEntity = false);

	size_t m_uiMaxText;
	bool m_bEntities;
	uint32_t m_uiCount = 0;
	Arg m_Args[kMaxArgs];
};
