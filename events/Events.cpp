// Script events of the game handlers.
#include "Events.h"

#include "Scripting.h"

void RaisePlayerEvent(const char* szEvent, CPlayerPool* pPlayer)
{
	CScripting::PushFunction(szEvent);
	CScripting::PushPlayerPointer(pPlayer);
	CScripting::CallFunction();
}

void RaisePlayerEvent(const char* szEvent, CPlayerPool* pPlayer, int iValue)
{
	CScripting::PushFunction(szEvent);
	CScripting::PushPlayerPointer(pPlayer);
	CScripting::PushInteger(iValue);
	CScripting::CallFunction();
}

void RaisePlayerEvent(const char* szEvent, CPlayerPool* pPlayer, int iOld, int iNew)
{
	CScripting::PushFunction(szEvent);
	CScripting::PushPlayerPointer(pPlayer);
	CScripting::PushInteger(iOld);
	CScripting::PushInteger(iNew);
	CScripting::CallFunction();
}

void RaiseVehicleEntryEvent(const char* szEvent, CPlayerPool* pPlayer, CVehiclePool* pVehicle, bool bPassenger)
{
	CScripting::PushFunction(szEvent);
	CScripting::PushPlayerPointer(pPlayer);
	CScripting::PushVehiclePointer(pVehicle);
	CScripting::PushBool(bPassenger);
	CScripting::CallFunction();
}
