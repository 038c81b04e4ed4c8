// Script timers and their table. A timer's callback may stop, start or delete any timer and
// make new ones: the pass re-reads the table at every slot, and a timer deleted while it is
// being processed leaves the table at once but is freed only after its Process returned.
#include "SquirrelTimers.h"

#include <new>

#include <netkit/netkit.h>

#include "PickupRef.h"
#include "PlayerRef.h"
#include "Scripting.h"
#include "Squirrel.h"
#include "SquirrelMain.h"
#include "SquirrelObjects.h"
#include "Utils.h"
#include "VehiclePool.h"

namespace {

uint64_t g_ullNextSerial = 1;

// A socket argument is passed only while some loaded script still owns that socket.
bool SocketAlive(CSquirrelSockets* pSocket)
{
	bool bAlive = false;
	CSquirrelManager::ForEach([&](CSquirrel* pScript) {
		if (pScript->GetObjects() && pScript->GetObjects()->HasSocket(pSocket))
			bAlive = true;
	});
	return bAlive;
}

} // namespace

CPoolTable<CSquirrelTimers, MAX_TIMERS, 0> CSquirrelTimerManager::m_Timers;

CSquirrelTimers::CSquirrelTimers(uint32_t uiID) : m_uiID(uiID), m_ullSerial(g_ullNextSerial++) {}

CSquirrelTimers::~CSquirrelTimers()
{
	for (uint32_t i = 0; i < m_uiArgCount; ++i) {
		if (m_Args[i].iKind == SCRIPT_PLAYER)
			delete m_Args[i].pPlayer;
		else if (m_Args[i].iKind == SCRIPT_PICKUP)
			delete m_Args[i].pPickup;
	}
}

void CSquirrelTimers::SetFunction(const char* szName)
{
	CUtils::Strcpy(m_szFunction, szName, sizeof(m_szFunction));
}

void CSquirrelTimers::SetInterval(uint32_t uiMs)
{
	m_uiInterval = uiMs;
	m_uiLastStamp = netkit::GetTime();
}

void CSquirrelTimers::SetLoopTimes(uint32_t uiTimes)
{
	m_uiLoopTimes = uiTimes;
}

void CSquirrelTimers::SetParentScript(int iScript)
{
	m_iParentScript = iScript;
}

CSquirrelTimers::Arg* CSquirrelTimers::NextArg(int32_t iKind)
{
	if (m_uiArgCount >= TIMER_MAX_ARGS)
		return nullptr;
	Arg* pArg = &m_Args[m_uiArgCount++];
	pArg->iKind = iKind;
	return pArg;
}

void CSquirrelTimers::PushInteger(int iValue)
{
	if (Arg* pArg = NextArg(SCRIPT_INTEGER))
		pArg->iInteger = iValue;
}

void CSquirrelTimers::PushFloat(float fValue)
{
	if (Arg* pArg = NextArg(SCRIPT_FLOAT))
		pArg->fFloat = fValue;
}

void CSquirrelTimers::PushUserData(void* pValue)
{
	if (Arg* pArg = NextArg(SCRIPT_POINTER))
		pArg->pPointer = pValue;
}

void CSquirrelTimers::PushString(const char* szValue)
{
	if (Arg* pArg = NextArg(SCRIPT_STRING))
		CUtils::Strcpy(pArg->szText, szValue, sizeof(pArg->szText));
}

void CSquirrelTimers::PushPlayerPointer(CPlayerPool* pPlayer)
{
	if (Arg* pArg = NextArg(SCRIPT_PLAYER))
		pArg->pPlayer = pPlayer ? new (std::nothrow) CPlayerRef(pPlayer) : nullptr;
}

void CSquirrelTimers::PushVehiclePointer(CVehiclePool* pVehicle)
{
	// A vehicle has no reference count: like a Vehicle instance, the argument names its id.
	if (Arg* pArg = NextArg(SCRIPT_VEHICLE))
		pArg->iVehicle = pVehicle ? pVehicle->GetID() : -1;
}

void CSquirrelTimers::PushPickupPointer(CPickupPool* pPickup)
{
	if (Arg* pArg = NextArg(SCRIPT_PICKUP))
		pArg->pPickup = pPickup ? new (std::nothrow) CPickupRef(pPickup) : nullptr;
}

void CSquirrelTimers::PushSocketPointer(CSquirrelSockets* pSocket)
{
	if (Arg* pArg = NextArg(SCRIPT_SOCKET))
		pArg->pSocket = pSocket;
}

void CSquirrelTimers::PushArgs(CSquirrel* pScript) const
{
	for (uint32_t i = 0; i < m_uiArgCount; ++i) {
		const Arg& arg = m_Args[i];
		switch (arg.iKind) {
		case SCRIPT_INTEGER: pScript->PushInteger(arg.iInteger); break;
		case SCRIPT_FLOAT: pScript->PushFloat(arg.fFloat); break;
		case SCRIPT_POINTER: pScript->PushPointer(arg.pPointer); break;
		case SCRIPT_STRING: pScript->PushString(arg.szText); break;
		case SCRIPT_PLAYER:
			pScript->PushPlayerPointer(arg.pPlayer && !arg.pPlayer->Gone() ? CPlayerPoolManager::Find(arg.pPlayer->ID()) : nullptr);
			break;
		case SCRIPT_VEHICLE:
			pScript->PushVehiclePointer(arg.iVehicle >= 0 ? CVehiclePoolManager::Find(static_cast<uint32_t>(arg.iVehicle)) : nullptr);
			break;
		case SCRIPT_PICKUP: {
			const CPickupRef* pRef = arg.pPickup && !arg.pPickup->Gone() ? arg.pPickup : nullptr;
			CPickupPool* pPickup = nullptr;
			if (pRef)
				pPickup = pRef->Owner() == PICKUP_OWNER_GLOBAL ? CPickupPoolManager::Find(pRef->ID())
				                                               : CClientPickupPoolManager::Find(pRef->Owner(), pRef->ID());
			pScript->PushPickupPointer(pPickup);
			break;
		}
		case SCRIPT_SOCKET: pScript->PushSocketPointer(arg.pSocket && SocketAlive(arg.pSocket) ? arg.pSocket : nullptr); break;
		default: break;
		}
	}
}

void CSquirrelTimers::Process()
{
	if (!m_bRunning)
		return;
	uint32_t uiNow = netkit::GetTime();
	// Compared by difference, so the clock's wrap never makes a timer early or late.
	if (uiNow - m_uiLastStamp < m_uiInterval)
		return;

	m_bProcessing = true;
	CSquirrel* pScript = m_iParentScript >= 0 ? CSquirrelManager::Find(static_cast<uint8_t>(m_iParentScript)) : nullptr;
	if (pScript && m_szFunction[0] && pScript->PushFunction(m_szFunction)) {
		PushArgs(pScript);
		pScript->CallFunction();
	}
	if (m_bWithdrawn)
		return; // deleted by its own callback: never counted, never stamped again

	if (m_uiLoopTimes != 0 && ++m_uiRuns >= m_uiLoopTimes) {
		m_bRunning = false;
		if (!CSquirrelManager::RemoveTimer(this))
			CSquirrelTimerManager::Remove(this);
	} else {
		m_uiLastStamp = netkit::GetTime();
	}
	m_bProcessing = false;
}

CSquirrelTimers* CSquirrelTimerManager::New()
{
	return m_Timers.NewAuto();
}

CSquirrelTimers* CSquirrelTimerManager::Find(uint32_t uiID)
{
	return m_Timers.Find(uiID);
}

CSquirrelTimers* CSquirrelTimerManager::FindSerial(uint64_t ullSerial)
{
	return m_Timers.FindFirst([&](CSquirrelTimers* pTimer) { return pTimer->GetSerial() == ullSerial; });
}

bool CSquirrelTimerManager::Remove(CSquirrelTimers* pTimer)
{
	if (!m_Timers.Take(pTimer))
		return false;
	if (pTimer->m_bProcessing)
		pTimer->m_bWithdrawn = true;
	else
		m_Timers.Release(pTimer);
	return true;
}

void CSquirrelTimerManager::ProcessTimers()
{
	ScopedLock lock(CScripting::GetMutex());
	// The table's scan reads the count again at every step: a callback may delete or make
	// timers. The timer being processed counts as seen even when its callback deleted it.
	m_Timers.ForEach([](CSquirrelTimers* pTimer) {
		pTimer->Process();
		if (pTimer->m_bWithdrawn)
			m_Timers.Release(pTimer); // out of the table already; its Process has returned
	});
}
