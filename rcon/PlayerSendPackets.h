// CPlayerSendPackets: the remote console notices of player events. Not written yet:
// every notice does nothing.
#pragma once

#include <cstdint>

#include "SyncData.h"

class CPlayerPool;

class CPlayerSendPackets {
public:
	static void Join(CPlayerPool* pPlayer, const char* szNick, const char* szIP);
	static void Part(CPlayerPool* pPlayer, uint8_t ucReason);
	static void EnterVehicle(uint8_t ucPlayer, uint8_t ucVehicle, uint8_t ucModel, float fHealth, uint8_t ucPassenger);
	static void ExitVehicle(uint8_t ucPlayer, uint8_t ucVehicle, uint8_t ucModel, float fHealth);
	static void FootSync(CPlayerPool* pPlayer, const _ONFOOT_SYNC_DATA& sync);
};
