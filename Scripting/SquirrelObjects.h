// CSquirrelObjects: the timers, sockets and key-value stores one script owns, freed with it.
#pragma once

#include <vector>

class CSquirrelTimers;
class CSquirrelSockets;
class CHashPool;

class CSquirrelObjects {
public:
	CSquirrelObjects();
	// Timers, then sockets, then stores; stores are not saved.
	~CSquirrelObjects();
	CSquirrelObjects(const CSquirrelObjects&) = delete;
	CSquirrelObjects& operator=(const CSquirrelObjects&) = delete;

	// Each lists the pointer once; null and a pointer already listed change nothing.
	void AddTimer(CSquirrelTimers* pTimer);
	void AddSocket(CSquirrelSockets* pSocket);
	void AddHash(CHashPool* pHash);

	// Each takes a listed pointer off and frees the object; false for null or unlisted.
	bool RemoveTimer(CSquirrelTimers* pTimer);
	bool RemoveSocket(CSquirrelSockets* pSocket);
	bool RemoveHash(CHashPool* pHash);

	// Whether the pointer is listed.
	bool HasSocket(const CSquirrelSockets* pSocket) const;
	bool HasHash(const CHashPool* pHash) const;
	// Whether any script's lists hold the store: also a script in its top-level code or in
	// "onScriptUnload", which is not in the script table then.
	static bool AnyHolds(const CHashPool* pHash);

	void RemoveAllTimers();
	void RemoveAllSockets();
	void RemoveAllHashes();

private:
	// Every set of lists that exists, linked without allocating.
	static CSquirrelObjects* s_pFirst;
	CSquirrelObjects* m_pPrev = nullptr;
	CSquirrelObjects* m_pNext = nullptr;

	std::vector<CSquirrelTimers*> m_vecTimers;
	std::vector<CSquirrelSockets*> m_vecSockets;
	std::vector<CHashPool*> m_vecHashes;
};
