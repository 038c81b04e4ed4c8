// The player record and the player table.
#include "PlayerPool.h"

#include <strings.h>

#include "Utils.h"

// The single player table; every static method of CPlayerPoolManager goes through it.
CPoolTable<CPlayerPool, PLAYER_SLOTS, PLAYER_SLOTS> CPlayerPoolManager::m_PlayerPool;

CPlayerPool::CPlayerPool(uint8_t ucID) : m_ucID(ucID)
{
	// Every spawn class starts allowed; the other indexed lists start cleared.
	for (bool& b : m_bSkinAllowed)
		b = true;
}

CPlayerPool::~CPlayerPool()
{
	m_ucID = 255;
	CUtils::Strcpy(m_szIP, "0.0.0.0", sizeof(m_szIP));
	m_PlayerID = UNASSIGNED_PLAYER_ID;
}

void CPlayerPool::SetIP(const char* szIP) { CUtils::Strcpy(m_szIP, szIP, sizeof(m_szIP)); }

void CPlayerPool::SetIgnored(uint8_t n, bool b)
{
	if (n < PLAYER_SLOTS)
		m_bIgnored[n] = b;
}

void CPlayerPool::SetSyncBlockedTo(uint8_t n, bool b)
{
	if (n < PLAYER_SLOTS)
		m_bSyncBlockedTo[n] = b;
}

void CPlayerPool::SetSkinAllowed(uint8_t c, bool b)
{
	if (c < SPAWN_CLASS_SLOTS)
		m_bSkinAllowed[c] = b;
}

void CPlayerPool::SetLastSyncTime(uint8_t n, uint64_t t)
{
	if (n < PLAYER_SLOTS)
		m_ullLastSyncTime[n] = t;
}

CPlayerPool* CPlayerPoolManager::New(uint8_t ucID) { return m_PlayerPool.New(ucID); }

CPlayerPool* CPlayerPoolManager::Find(uint32_t uiID) { return m_PlayerPool.Find(uiID); }

CPlayerPool* CPlayerPoolManager::Find(const char* szText)
{
	if (!szText)
		return nullptr;
	// A short fragment such as one letter can fit several nicks; only the first is returned.
	return m_PlayerPool.FindFirst([&](CPlayerPool* p) { return CUtils::IsIn(p->GetNick(), szText); });
}

CPlayerPool* CPlayerPoolManager::FindExact(const char* szText)
{
	if (!szText)
		return nullptr;
	return m_PlayerPool.FindFirst([&](CPlayerPool* p) { return strcasecmp(p->GetNick(), szText) == 0; });
}

CPlayerPool* CPlayerPoolManager::Find(const PlayerID& playerID)
{
	// Compares address and port together, so two players behind one IP stay apart.
	return m_PlayerPool.FindFirst([&](CPlayerPool* p) { return p->GetPlayerID() == playerID; });
}

// A later player given the same id starts with nobody ignoring it or blocking sync to it.
bool CPlayerPoolManager::RemoveSlot(uint32_t uiID)
{
	// Removal is split into Take and Release with the other players' flags cleared between them;
	// an id with no record returns false and clears nothing.
	CPlayerPool* pLeaving = m_PlayerPool.Take(uiID);
	if (!pLeaving)
		return false;
	uint8_t ucID = static_cast<uint8_t>(uiID);
	m_PlayerPool.ForEach([&](CPlayerPool* p) {
		p->SetIgnored(ucID, false);
		p->SetSyncBlockedTo(ucID, false);
	});
	m_PlayerPool.Release(pLeaving);
	return true;
}

bool CPlayerPoolManager::Remove(CPlayerPool* pPlayer)
{
	// Checks that the table still holds this very pointer under its id, so a stale pointer cannot
	// remove a newer player given that id.
	if (!pPlayer || m_PlayerPool.Find(pPlayer->GetID()) != pPlayer)
		return false;
	return RemoveSlot(pPlayer->GetID());
}

bool CPlayerPoolManager::Remove(uint8_t ucID) { return RemoveSlot(ucID); }

// Null text or no match reaches Remove(nullptr), which returns false.
bool CPlayerPoolManager::Remove(const char* szText) { return Remove(Find(szText)); }

bool CPlayerPoolManager::Remove(const PlayerID& playerID) { return Remove(Find(playerID)); }

void CPlayerPoolManager::RemoveAll() { m_PlayerPool.RemoveAll(); }
