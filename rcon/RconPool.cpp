// The remote console users and their table.
#include "RconPool.h"

#include <cstring>

#include "Utils.h"

// The one table that every static member of CRconPoolManager works on; a user's slot is its index
// in it.
CPoolTable<CRconPool, RCON_SLOTS, RCON_SLOTS> CRconPoolManager::m_RconPool;

// The slot is narrowed to a byte, which holds every slot below RCON_SLOTS (50). The nick and IP
// hold placeholders until SetNick and SetIP fill them.
CRconPool::CRconPool(uint32_t uiID) : m_ucID(static_cast<uint8_t>(uiID))
{
	CUtils::Strcpy(m_szNick, "Unknown", sizeof(m_szNick));
	CUtils::Strcpy(m_szIP, "0.0.0.0", sizeof(m_szIP));
}

CRconPool::~CRconPool()
{
	// Leaves the fields as a fresh user's would be, but with 255 as the id and an unassigned
	// connection id.
	m_ucID = 255;
	CUtils::Strcpy(m_szNick, "Unknown", sizeof(m_szNick));
	CUtils::Strcpy(m_szIP, "0.0.0.0", sizeof(m_szIP));
	m_ConnectionID = netkit::UNASSIGNED_PLAYER_ID;
}

void CRconPool::SetNick(const char* szNick)
{
	// A null nick is stored as the empty text.
	CUtils::Strcpy(m_szNick, szNick ? szNick : "", sizeof(m_szNick));
}

void CRconPool::SetIP(const char* szIP)
{
	CUtils::Strcpy(m_szIP, szIP ? szIP : "", sizeof(m_szIP));
}

CRconPool* CRconPoolManager::New(uint8_t ucSlot)
{
	// Removing first frees the slot for New, whether or not a user held it.
	m_RconPool.Remove(ucSlot);
	return m_RconPool.New(ucSlot);
}

CRconPool* CRconPoolManager::Find(const netkit::PlayerID& id)
{
	// Matches on the whole PlayerID that the endpoint reports, so a user is found only from its
	// own connection.
	return m_RconPool.FindFirst([&](const CRconPool* pUser) { return pUser->GetConnectionID() == id; });
}

CRconPool* CRconPoolManager::FindConnection(uint32_t uiSlot, const netkit::PlayerID& id)
{
	// uiSlot comes from the packet's connection index, so it is range-checked before the lookup.
	// The address check then rejects a sender at that index that is not the stored user.
	CRconPool* pUser = uiSlot < RCON_SLOTS ? Find(uiSlot) : nullptr;
	return pUser && pUser->GetConnectionID() == id ? pUser : nullptr;
}

CRconPool* CRconPoolManager::Find(const char* szText)
{
	if (!szText)
		return nullptr;
	// A short text can match several nicks, and only the first that FindFirst meets is returned.
	// For example, "ze" matches "Zed".
	return m_RconPool.FindFirst([&](const CRconPool* pUser) { return CUtils::IsIn(pUser->GetNick(), szText); });
}

CRconPool* CRconPoolManager::FindExact(const char* szText)
{
	if (!szText)
		return nullptr;
	// A whole match that is case-sensitive, unlike Find(const char*).
	return m_RconPool.FindFirst([&](const CRconPool* pUser) { return strcmp(pUser->GetNick(), szText) == 0; });
}
