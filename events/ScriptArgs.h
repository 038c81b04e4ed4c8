// Script values handed on to a call: PassScriptValue for a call being put together now
// (another script's direct call), CScriptArgs for values kept for calls made later (a timer's
// runs, a key bind's calls).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <squirrel.h>

#include "SQBind.h"
#include "SQTypeBinds.h"
#include "Squirrel.h"

class CPlayerPool;
class CVehiclePool;
class CPickupPool;
class CSquirrelSockets;
class CPlayerRef;
class CPickupRef;

// Integers, floats, strings and user pointers go as themselves; an instance goes as the
// player, vehicle, pickup or socket it names. Any other value (bool, null, table, array,
// function, an instance of another class) is left out and takes no position.
template <class Target>
void PassScriptValue(HSQUIRRELVM v, SQInteger idx, Target* pTarget)
{
	int32_t iKind = SCRIPT_NULL;
	void* p = nullptr;
	switch (sq_gettype(v, idx)) {
	case OT_INTEGER: pTarget->PushInteger(SQBind::GetInteger(v, idx)); break;
	case OT_FLOAT: pTarget->PushFloat(SQBind::GetFloat(v, idx)); break;
	case OT_STRING: pTarget->PushString(SQBind::GetString(v, idx)); break;
	case OT_USERPOINTER:
		sq_getuserpointer(v, idx, &p);
		pTarget->PushPointer(p);
		break;
	case OT_INSTANCE:
		if (!GetInstanceTarget(v, idx, &iKind, &p))
			break;
		if (iKind == SCRIPT_PLAYER)
			pTarget->PushPlayerPointer(static_cast<CPlayerPool*>(p));
		else if (iKind == SCRIPT_VEHICLE)
			pTarget->PushVehiclePointer(static_cast<CVehiclePool*>(p));
		else if (iKind == SCRIPT_PICKUP)
			pTarget->PushPickupPointer(static_cast<CPickupPool*>(p));
		else if (iKind == SCRIPT_SOCKET)
			pTarget->PushSocketPointer(static_cast<CSquirrelSockets*>(p));
		break;
	default:
		break;
	}
}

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
		int32_t iKind = SCRIPT_NULL;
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
