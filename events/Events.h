// The script events that handlers, script functions, the console and the world tick raise,
// each call pushing its arguments in order.
#pragma once

#include <cstdint>
#include <initializer_list>

class CPlayerPool;
class CVehiclePool;
class CPickupPool;
class CScriptArgs;

// One argument of a script event, pushed as its kind (the kinds of ScriptEvents.h).
class CEventArg {
public:
	enum Kind : uint8_t { PLAYER, VEHICLE, PICKUP, INTEGER, FLOAT, BOOL, STRING };

	CEventArg(CPlayerPool* pPlayer) : m_Kind(PLAYER), m_pPlayer(pPlayer) {}
	CEventArg(CVehiclePool* pVehicle) : m_Kind(VEHICLE), m_pVehicle(pVehicle) {}
	CEventArg(CPickupPool* pPickup) : m_Kind(PICKUP), m_pPickup(pPickup) {}
	CEventArg(int iValue) : m_Kind(INTEGER), m_iValue(iValue) {}
	CEventArg(float fValue) : m_Kind(FLOAT), m_fValue(fValue) {}
	CEventArg(bool bValue) : m_Kind(BOOL), m_bValue(bValue) {}
	CEventArg(const char* szValue) : m_Kind(STRING), m_szValue(szValue) {}
	// Any other pointer would arrive as a bool.
	template <class T>
	CEventArg(const T*) = delete;

	void Push() const;

private:
	Kind m_Kind;
	union {
		CPlayerPool* m_pPlayer;
		CVehiclePool* m_pVehicle;
		CPickupPool* m_pPickup;
		int m_iValue;
		float m_fValue;
		bool m_bValue;
		const char* m_szValue;
	};
};

// The event in every script, its arguments in order; the scripts' combined result.
int RaiseEvent(const char* szEvent, std::initializer_list<CEventArg> args);

void RaisePlayerEvent(const char* szEvent, CPlayerPool* pPlayer);
void RaisePlayerEvent(const char* szEvent, CPlayerPool* pPlayer, int iValue);
void RaisePlayerEvent(const char* szEvent, CPlayerPool* pPlayer, int iOld, int iNew);
// A call of one function in the script of slot ucScript alone, under the script lock: the
// player, then the kept values. Nothing when the slot is empty.
void CallScriptFunction(uint8_t ucScript, const char* szFunc, CPlayerPool* pPlayer, const CScriptArgs& args);

// "onPlayerEnterVehicle" and "onPlayerExitVehicle".
void RaiseVehicleEntryEvent(const char* szEvent, CPlayerPool* pPlayer, CVehiclePool* pVehicle, bool bPassenger);
