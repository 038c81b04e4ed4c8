// The raisers of script events, one argument kind each.
#include "Events.h"

#include "ScriptArgs.h"
#include "Scripting.h"
#include "Squirrel.h"
#include "SquirrelMain.h"

// Reads only the union member that the matching constructor wrote, chosen by m_Kind. A kind
// outside the enum falls through the switch and pushes nothing.
void CEventArg::Push() const
{
	switch (m_Kind) {
	case PLAYER: CScripting::PushPlayerPointer(m_pPlayer); break;
	case VEHICLE: CScripting::PushVehiclePointer(m_pVehicle); break;
	case PICKUP: CScripting::PushPickupPointer(m_pPickup); break;
	case INTEGER: CScripting::PushInteger(m_iValue); break;
	case FLOAT: CScripting::PushFloat(m_fValue); break;
	case BOOL: CScripting::PushBool(m_bValue); break;
	case STRING: CScripting::PushString(m_szValue); break;
	}
}

int RaiseEvent(const char* szEvent, std::initializer_list<CEventArg> args)
{
	// The function goes on first and the arguments follow in list order. For example, {pPlayer,
	// iOld, iNew} pushes the player, then old, then new. The call's result is returned unchanged.
	CScripting::PushFunction(szEvent);
	for (const CEventArg& arg : args)
		arg.Push();
	return CScripting::CallFunction();
}

void RaisePlayerEvent(const char* szEvent, CPlayerPool* pPlayer)
{
	RaiseEvent(szEvent, {pPlayer});
}

void RaisePlayerEvent(const char* szEvent, CPlayerPool* pPlayer, int iValue)
{
	// The int picks the integer constructor, so the script receives an INTEGER after the player.
	RaiseEvent(szEvent, {pPlayer, iValue});
}

void RaisePlayerEvent(const char* szEvent, CPlayerPool* pPlayer, int iOld, int iNew)
{
	RaiseEvent(szEvent, {pPlayer, iOld, iNew});
}

void RaiseVehicleEntryEvent(const char* szEvent, CPlayerPool* pPlayer, CVehiclePool* pVehicle, bool bPassenger)
{
	// The bool constructor makes the third argument BOOL, giving the P V B order of the vehicle
	// entry events.
	RaiseEvent(szEvent, {pPlayer, pVehicle, bPassenger});
}

void CallScriptFunction(uint8_t ucScript, const char* szFunc, CPlayerPool* pPlayer, const CScriptArgs& args)
{
	// The lock is held until return, so the lookup, the pushes and the call all happen under it.
	ScopedLock lock(CScripting::GetMutex());
	CSquirrel* pScript = CSquirrelManager::Find(ucScript);
	if (!pScript)
		return;
	pScript->PushFunction(szFunc);
	// The player always comes first, ahead of every kept value.
	pScript->PushPlayerPointer(pPlayer);
	args.PushTo(pScript);
	pScript->CallFunction();
}
