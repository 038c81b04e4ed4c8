// CPickupRef: holds a pickup for a handler's whole run, so that scripts and
// plug-ins may remove it from its table meanwhile without the handler touching
// freed memory.
#pragma once

#include <cstdint>

#include "PickupPool.h"

class CPickupRef {
public:
	explicit CPickupRef(CPickupPool* pPickup)
		: m_pPickup(pPickup), m_uiID(pPickup->GetID()), m_ucOwner(pPickup->GetOwner())
	{
		m_pPickup->Grab();
	}
	~CPickupRef() { m_pPickup->Drop(); }
	CPickupRef(const CPickupRef&) = delete;
	CPickupRef& operator=(const CPickupRef&) = delete;

	// True once its table (global, or its owner's) no longer holds this very record.
	bool Gone() const
	{
		CPickupPool* pHeld = m_ucOwner == PICKUP_OWNER_GLOBAL ? CPickupPoolManager::Find(m_uiID)
		                                                      : CClientPickupPoolManager::Find(m_ucOwner, m_uiID);
		return pHeld != m_pPickup;
	}
	// After a callback or event: the record while its table still holds it, else null.
	CPickupPool* Refind() const { return Gone() ? nullptr : m_pPickup; }
	uint32_t ID() const { return m_uiID; }
	uint8_t Owner() const { return m_ucOwner; }

private:
	CPickupPool* m_pPickup;
	uint32_t m_uiID;
	uint8_t m_ucOwner;
};
