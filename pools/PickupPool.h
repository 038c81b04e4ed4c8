// CPickupPool, one pickup, and its two tables: CPickupPoolManager for the global
// pickups (ids 1-499) and CClientPickupPoolManager for each player's own (ids 1-499
// per player).
#pragma once

#include <cstdint>

#include "Entity.h"
#include "PlayerPool.h"
#include "PoolTable.h"
#include "RefCounter.h"

constexpr uint32_t PICKUP_SLOTS = 500;
constexpr uint8_t PICKUP_OWNER_GLOBAL = 255;

class CPickupPool : public CEntity, public IRefCounter {
public:
	// A global pickup.
	explicit CPickupPool(uint32_t uiID);
	// A pickup of player ucOwner.
	CPickupPool(uint8_t ucOwner, uint32_t uiID);

	uint32_t GetID() const { return m_uiID; }
	uint32_t GetModel() const { return m_uiModel; }
	void SetModel(uint32_t ui) { m_uiModel = ui; }
	uint8_t GetOwner() const { return m_ucOwner; }
	void SetOwner(uint8_t uc) { m_ucOwner = uc; }
	// The pickup's own presence flag; the entity's flag stays unused.
	bool GetSpawned() const { return m_bSpawned; }
	void SetSpawned(bool b) { m_bSpawned = b; }
	bool GetOneTime() const { return m_bOneTime; }
	void SetOneTime(bool b) { m_bOneTime = b; }
	uint32_t GetRespawnTime() const { return m_uiRespawnTime; }
	void SetRespawnTime(uint32_t ui) { m_uiRespawnTime = ui; }
	uint32_t GetPickedUpTime() const { return m_uiPickedUpTime; }
	void SetPickedUpTime(uint32_t ui) { m_uiPickedUpTime = ui; }
	// Taken (picked up, or hidden from its owner) at uiNow: its respawn delay counts from then.
	void Take(uint32_t uiNow)
	{
		m_bSpawned = false;
		m_uiPickedUpTime = uiNow;
	}

private:
	uint32_t m_uiID;
	uint32_t m_uiModel = 0;
	uint8_t m_ucOwner;
	bool m_bSpawned = false;
	bool m_bOneTime = false;
	uint32_t m_uiRespawnTime;
	uint32_t m_uiPickedUpTime;
};

using CPickupTable = CPoolTable<CPickupPool, PICKUP_SLOTS, 1>;

class CPickupPoolManager {
public:
	static CPickupPool* New() { return m_PickupPool.NewAuto(); }
	static CPickupPool* New(uint32_t uiID) { return m_PickupPool.New(uiID); }
	static CPickupPool* Find(uint32_t uiID) { return m_PickupPool.Find(uiID); }
	// Drops the table's reference; a pickup held by an event call lives on until its Drop.
	static bool Remove(CPickupPool* pPickup) { return m_PickupPool.Remove(pPickup); }
	static bool Remove(uint32_t uiID) { return m_PickupPool.Remove(uiID); }
	static void RemoveAll() { m_PickupPool.RemoveAll(); }
	static uint32_t Count() { return m_PickupPool.Count(); }
	static uint32_t LastFreeID() { return m_PickupPool.LastFreeID(); }

	template <class Fn>
	static void ForEach(Fn fn)
	{
		m_PickupPool.ForEach(fn);
	}

private:
	static CPickupTable m_PickupPool;
};

class CClientPickupPoolManager {
public:
	// Resets every player's hint to 1; called once at start-up.
	static void Initialize();

	// Null when the player is not connected, no id is free or memory runs out.
	static CPickupPool* New(uint8_t ucPlayer);
	static CPickupPool* New(uint8_t ucPlayer, uint32_t uiID);
	static CPickupPool* Find(uint32_t uiPlayer, uint32_t uiID);
	static uint32_t Count(uint8_t ucPlayer);
	static uint32_t LastFreeID(uint8_t ucPlayer);
	// Finds the table through the pickup's owner.
	static bool Remove(CPickupPool* pPickup);
	static bool Remove(uint8_t ucPlayer, uint32_t uiID);
	// Every pickup of one player; the player's numbering starts at 1 again.
	static void RemoveAll(uint8_t ucPlayer);
	static void RemoveAll();

	template <class Fn>
	static void ForEach(uint8_t ucPlayer, Fn fn)
	{
		if (ucPlayer < PLAYER_SLOTS)
			m_PickupPool[ucPlayer].ForEach(fn);
	}

private:
	static CPickupTable m_PickupPool[PLAYER_SLOTS];
};
