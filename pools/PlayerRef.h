// CPlayerRef: holds a player record for a handler's whole run, so that scripts and
// plug-ins may remove it from its table meanwhile without the handler touching
// freed memory.
#pragma once

#include <cstdint>

#include "PlayerPool.h"

class CPlayerRef {
public:
	explicit CPlayerRef(CPlayerPool* pPlayer) : m_pPlayer(pPlayer), m_ucID(pPlayer->GetID()) { m_pPlayer->Grab(); }
	~CPlayerRef() { m_pPlayer->Drop(); }
	CPlayerRef(const CPlayerRef&) = delete;
	CPlayerRef& operator=(const CPlayerRef&) = delete;

	// True once the table no longer holds this very record (removed or replaced):
	// from then on the handler writes and sends nothing more about it.
	bool Gone() const { return CPlayerPoolManager::Find(m_ucID) != m_pPlayer; }
	// After a callback or event: the record while its table still holds it, else null.
	CPlayerPool* Refind() const { return Gone() ? nullptr : m_pPlayer; }
	uint8_t ID() const { return m_ucID; }

private:
	CPlayerPool* m_pPlayer;
	uint8_t m_ucID;
};
