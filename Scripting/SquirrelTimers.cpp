// Script timers and their table. A timer's callback may stop, start or delete any timer and
// make new ones: the pass re-reads the table at every slot, and a timer deleted while it is
// being processed leaves the table at once but is freed only after its Process returned.
#include "SquirrelTimers.h"

#include <netkit/netkit.h>

#include "Scripting.h"
#include "Squirrel.h"
#include "SquirrelMain.h"
#include "Utils.h"

namespace {

uint64_t g_ullNextSerial = 1;

} // namespace

CPoolTable<CSquirrelTimers, MAX_TIMERS, 0> CSquirrelTimerManager::m_Timers;

CSquirrelTimers::CSquirrelTimers(uint32_t uiID) : m_uiID(uiID), m_ullSerial(g_ullNextSerial++) {}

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
		m_Args.PushTo(pScript);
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
