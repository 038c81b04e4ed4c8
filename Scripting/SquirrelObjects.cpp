// The objects one script owns. Freeing goes through each kind's manager, which also knows
// the objects shared with other scripts (a store is shared by name).
#include "SquirrelObjects.h"

#include <algorithm>

#include "HashPool.h"
#include "SquirrelSockets.h"
#include "SquirrelTimers.h"

namespace {

// Linear search keeps each pointer listed at most once.
template <class T>
void Add(std::vector<T*>& vec, T* p)
{
	if (p && std::find(vec.begin(), vec.end(), p) == vec.end())
		vec.push_back(p);
}

template <class T>
bool Has(const std::vector<T*>& vec, const T* p)
{
	return p && std::find(vec.begin(), vec.end(), p) != vec.end();
}

// The pointer is erased before free runs, so anything free checks during freeing already sees it
// unlisted; an unlisted pointer is never freed.
template <class T, class Free>
bool Remove(std::vector<T*>& vec, T* p, Free free)
{
	auto it = p ? std::find(vec.begin(), vec.end(), p) : vec.end();
	if (it == vec.end())
		return false;
	vec.erase(it);
	free(p);
	return true;
}

template <class T, class Free>
void RemoveAll(std::vector<T*>& vec, Free free)
{
	// Freeing may reach back into this list (a shared store leaves every list): take it first.
	std::vector<T*> vecTaken;
	vecTaken.swap(vec);
	for (T* p : vecTaken)
		free(p);
}

} // namespace

CSquirrelObjects* CSquirrelObjects::s_pFirst = nullptr;

// Pushed onto the head of the list of all sets, which AnyHolds walks.
CSquirrelObjects::CSquirrelObjects() : m_pNext(s_pFirst)
{
	if (s_pFirst)
		s_pFirst->m_pPrev = this;
	s_pFirst = this;
}

CSquirrelObjects::~CSquirrelObjects()
{
	RemoveAllTimers();
	RemoveAllSockets();
	// This set is still linked here, but RemoveAll empties its store list before freeing, so an
	// AnyHolds check made during freeing counts only other scripts' lists.
	RemoveAllHashes();
	(m_pPrev ? m_pPrev->m_pNext : s_pFirst) = m_pNext;
	if (m_pNext)
		m_pNext->m_pPrev = m_pPrev;
}

// Walks every set, so the cost grows with the number of scripts times their stores.
bool CSquirrelObjects::AnyHolds(const CHashPool* pHash)
{
	for (const CSquirrelObjects* pLists = s_pFirst; pLists; pLists = pLists->m_pNext)
		if (pLists->HasHash(pHash))
			return true;
	return false;
}

void CSquirrelObjects::AddTimer(CSquirrelTimers* pTimer) { Add(m_vecTimers, pTimer); }
void CSquirrelObjects::AddSocket(CSquirrelSockets* pSocket) { Add(m_vecSockets, pSocket); }
void CSquirrelObjects::AddHash(CHashPool* pHash) { Add(m_vecHashes, pHash); }

bool CSquirrelObjects::HasSocket(const CSquirrelSockets* pSocket) const { return Has(m_vecSockets, pSocket); }
bool CSquirrelObjects::HasHash(const CHashPool* pHash) const { return Has(m_vecHashes, pHash); }

bool CSquirrelObjects::RemoveTimer(CSquirrelTimers* pTimer)
{
	return Remove(m_vecTimers, pTimer, CSquirrelTimerManager::Remove);
}

bool CSquirrelObjects::RemoveSocket(CSquirrelSockets* pSocket)
{
	// Wrapped in a lambda because CSquirrelSocketManager::Remove is overloaded for a pointer and
	// an id, and a bare overloaded name cannot be passed as the free function.
	return Remove(m_vecSockets, pSocket, [](CSquirrelSockets* p) { return CSquirrelSocketManager::Remove(p); });
}

bool CSquirrelObjects::RemoveHash(CHashPool* pHash)
{
	return Remove(m_vecHashes, pHash, CHashPoolManager::Remove);
}

void CSquirrelObjects::RemoveAllTimers() { RemoveAll(m_vecTimers, CSquirrelTimerManager::Remove); }
void CSquirrelObjects::RemoveAllSockets() { RemoveAll(m_vecSockets, [](CSquirrelSockets* p) { return CSquirrelSocketManager::Remove(p); }); }
void CSquirrelObjects::RemoveAllHashes() { RemoveAll(m_vecHashes, CHashPoolManager::Remove); }
