// Script values kept for later calls, and how each kind is found again at call time.
#include "ScriptArgs.h"

#include <cstring>
#include <new>

#include "PickupRef.h"
#include "PlayerRef.h"
#include "Squirrel.h"
#include "SquirrelMain.h"
#include "SquirrelObjects.h"
#include "VehiclePool.h"

namespace {

// A socket is passed only while some loaded script still owns it.
bool SocketAlive(CSquirrelSockets* pSocket)
{
	// Every loaded script is visited, even after a match. Scripts without an objects table are
	// skipped, so the result is true only if at least one script's objects report the socket.
	bool bAlive = false;
	CSquirrelManager::ForEach([&](CSquirrel* pScript) {
		if (pScript->GetObjects() && pScript->GetObjects()->HasSocket(pSocket))
			bAlive = true;
	});
	return bAlive;
}

} // namespace

CScriptArgs::~CScriptArgs()
{
	// Only player and pickup references are owned here. Vehicles are kept as ids and sockets as
	// plain pointers, so nothing is freed for them.
	for (uint32_t i = 0; i < m_uiCount; ++i) {
		if (m_Args[i].iKind == SCRIPT_PLAYER)
			delete m_Args[i].pPlayer;
		else if (m_Args[i].iKind == SCRIPT_PICKUP)
			delete m_Args[i].pPickup;
	}
}

CScriptArgs::Arg* CScriptArgs::Next(int32_t iKind, bool bEntity)
{
	// A refused value takes no slot, because m_uiCount moves only past a granted one. It therefore
	// stays at most kMaxArgs, and entities pushed without bEntities leave later positions
	// unchanged.
	if (m_uiCount >= kMaxArgs || (bEntity && !m_bEntities))
		return nullptr;
	Arg* pArg = &m_Args[m_uiCount++];
	pArg->iKind = iKind;
	return pArg;
}

void CScriptArgs::PushInteger(int64_t llValue)
{
	if (Arg* pArg = Next(SCRIPT_INTEGER))
		pArg->llInteger = llValue;
}

void CScriptArgs::PushFloat(float fValue)
{
	if (Arg* pArg = Next(SCRIPT_FLOAT))
		pArg->fFloat = fValue;
}

void CScriptArgs::PushPointer(void* pValue)
{
	if (Arg* pArg = Next(SCRIPT_POINTER))
		pArg->pPointer = pValue;
}

void CScriptArgs::PushString(const char* szValue)
{
	if (Arg* pArg = Next(SCRIPT_STRING))
		pArg->strText.assign(szValue ? szValue : "", szValue ? strnlen(szValue, m_uiMaxText) : 0);
}

void CScriptArgs::PushPlayerPointer(CPlayerPool* pPlayer)
{
	if (Arg* pArg = Next(SCRIPT_PLAYER, true))
		pArg->pPlayer = pPlayer ? new (std::nothrow) CPlayerRef(pPlayer) : nullptr;
}

void CScriptArgs::PushVehiclePointer(CVehiclePool* pVehicle)
{
	// A vehicle has no reference count: like a Vehicle instance, the value names its id.
	if (Arg* pArg = Next(SCRIPT_VEHICLE, true))
		pArg->iVehicle = pVehicle ? pVehicle->GetID() : -1;
}

void CScriptArgs::PushPickupPointer(CPickupPool* pPickup)
{
	if (Arg* pArg = Next(SCRIPT_PICKUP, true))
		pArg->pPickup = pPickup ? new (std::nothrow) CPickupRef(pPickup) : nullptr;
}

void CScriptArgs::PushSocketPointer(CSquirrelSockets* pSocket)
{
	// The socket is kept as given; whether it is still owned is checked only when the call is
	// made.
	if (Arg* pArg = Next(SCRIPT_SOCKET, true))
		pArg->pSocket = pSocket;
}

void CScriptArgs::PushTo(CSquirrel* pScript) const
{
	for (uint32_t i = 0; i < m_uiCount; ++i) {
		const Arg& arg = m_Args[i];
		switch (arg.iKind) {
		case SCRIPT_INTEGER: pScript->PushInteger(static_cast<int>(arg.llInteger)); break;
		case SCRIPT_FLOAT: pScript->PushFloat(arg.fFloat); break;
		case SCRIPT_POINTER: pScript->PushPointer(arg.pPointer); break;
		case SCRIPT_STRING: pScript->PushString(arg.strText.c_str()); break;
		case SCRIPT_PLAYER:
			// The player is resolved again on each call through Refind. A reference that was never
			// allocated pushes null.
			pScript->PushPlayerPointer(arg.pPlayer ? arg.pPlayer->Refind() : nullptr);
			break;
		case SCRIPT_VEHICLE:
			// The vehicle is looked up by its kept id on each call, and an id of -1 pushes null
			// without a lookup.
			pScript->PushVehiclePointer(arg.iVehicle >= 0 ? CVehiclePoolManager::Find(static_cast<uint32_t>(arg.iVehicle)) : nullptr);
			break;
		case SCRIPT_PICKUP: pScript->PushPickupPointer(arg.pPickup ? arg.pPickup->Refind() : nullptr); break;
		// Ownership is rechecked on every call, so a socket dropped by all scripts since it was
		// pushed arrives as null.
		case SCRIPT_SOCKET: pScript->PushSocketPointer(arg.pSocket && SocketAlive(arg.pSocket) ? arg.pSocket : nullptr); break;
		default: break;
		}
	}
}
