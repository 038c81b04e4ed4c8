// CRconPool, one remote console user, and CRconPoolManager, the fixed table of them
// indexed by the user's connection index on the console endpoint.
#pragma once

#include <cstdint>

#include <netkit/netkit.h>

#include "Entity.h"
#include "PoolTable.h"

constexpr uint32_t RCON_SLOTS = 50;

class CRconPool : public CEntity {
public:
	explicit CRconPool(uint32_t uiID);
	~CRconPool() override;

	uint8_t GetID() const { return m_ucID; }
	const char* GetNick() const { return m_szNick; }
	void SetNick(const char* szNick);
	const char* GetIP() const { return m_szIP; }
	void SetIP(const char* szIP);
	netkit::PlayerID GetConnectionID() const { return m_ConnectionID; }
	void SetConnectionID(netkit::PlayerID id) { m_ConnectionID = id; }

private:
	uint8_t m_ucID;
	char m_szNick[24];
	char m_szIP[16];
	netkit::PlayerID m_ConnectionID;
};

class CRconPoolManager {
public:
	// A new user at the slot; one already there is removed first. Null above 49 or
	// without memory.
	static CRconPool* New(uint8_t ucSlot);
	static CRconPool* Find(uint32_t uiSlot) { return m_RconPool.Find(uiSlot); }
	static CRconPool* Find(const netkit::PlayerID& id);
	// The user of a connection index, when it connected from that address and port:
	// what a message or an event from the console endpoint names.
	static CRconPool* FindConnection(uint32_t uiSlot, const netkit::PlayerID& id);
	// The first user whose nick contains the text, ignoring case.
	static CRconPool* Find(const char* szText);
	static CRconPool* FindExact(const char* szText);

	static bool Remove(CRconPool* pUser) { return m_RconPool.Remove(pUser); }
	static bool Remove(uint8_t ucSlot) { return m_RconPool.Remove(ucSlot); }
	static bool Remove(const char* szText) { return Remove(Find(szText)); }
	static bool Remove(const netkit::PlayerID& id) { return Remove(Find(id)); }
	static void RemoveAll() { m_RconPool.RemoveAll(); }
	static uint8_t Count() { return static_cast<uint8_t>(m_RconPool.Count()); }

	template <class Fn>
	static void ForEach(Fn fn)
	{
		m_RconPool.ForEach(fn);
	}

private:
	static CPoolTable<CRconPool, RCON_SLOTS, RCON_SLOTS> m_RconPool;
};
