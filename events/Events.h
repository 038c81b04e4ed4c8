// The script events that handlers, script functions, the console and the world tick raise,
// each call pushing its arguments in order.
#pragma once

class CPlayerPool;
class CVehiclePool;

void RaisePlayerEvent(const char* szEvent, CPlayerPool* pPlayer);
void RaisePlayerEvent(const char* szEvent, CPlayerPool* pPlayer, int iValue);
void RaisePlayerEvent(const char* szEvent, CPlayerPool* pPlayer, int iOld, int iNew);
// "onPlayerEnterVehicle" and "onPlayerExitVehicle".
void RaiseVehicleEntryEvent(const char* szEvent, CPlayerPool* pPlayer, CVehiclePool* pVehicle, bool bPassenger);
