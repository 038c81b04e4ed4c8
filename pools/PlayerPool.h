// CPlayerPool, the record of one connected player, and CPlayerPoolManager, the table
// of the 50 players indexed by the networking kit's player index.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "Entity.h"
#include "PlayerID.h"
#include "PoolTable.h"
#include "RefCounter.h"

constexpr uint32_t PLAYER_SLOTS = 50;
constexpr uint32_t SPAWN_CLASS_SLOTS = 100;

class CPlayerPool : public CEntity, public IRefCounter {
public:
	explicit CPlayerPool(uint8_t ucID);
	~CPlayerPool() override;

	uint8_t GetID() const { return m_ucID; }

	const char* GetNick() const { return m_strNick.c_str(); }
	void SetNick(const char* szNick) { m_strNick = szNick ? szNick : ""; }
	const char* GetIP() const { return m_szIP; }
	void SetIP(const char* szIP);
	PlayerID GetPlayerID() const { return m_PlayerID; }
	void SetPlayerID(PlayerID playerID) { m_PlayerID = playerID; }

	// Every way out (kick, ban, quit, close, loss) starts here: false when the player's
	// removal has already begun, so a part handler that kicks again does nothing.
	bool BeginRemoval() { return !std::exchange(m_bLeaving, true); }
	bool IsLeaving() const { return m_bLeaving; }
	// From a death until the next spawn; a player that never spawned is not dead.
	bool IsDead() const { return m_bDead; }
	void SetDead(bool b) { m_bDead = b; }

	int16_t GetPing() const { return m_sPing; }
	void SetPing(int16_t s) { m_sPing = s; }
	uint8_t GetHealth() const { return m_ucHealth; }
	void SetHealth(uint8_t uc) { m_ucHealth = uc; }
	uint8_t GetArmour() const { return m_ucArmour; }
	void SetArmour(uint8_t uc) { m_ucArmour = uc; }
	void SetAction(uint8_t uc) { m_ucAction = uc; }
	uint8_t GetWeapon() const { return m_ucWeapon; }
	void SetWeapon(uint8_t uc) { m_ucWeapon = uc; }
	uint8_t GetClassID() const { return m_ucClassID; }
	void SetClassID(uint8_t uc) { m_ucClassID = uc; }
	uint8_t GetSkin() const { return m_ucSkin; }
	void SetSkin(uint8_t uc) { m_ucSkin = uc; }
	uint8_t GetTeam() const { return m_ucTeam; }
	void SetTeam(uint8_t uc) { m_ucTeam = uc; }
	int32_t GetScore() const { return m_iScore; }
	void SetScore(int32_t i) { m_iScore = i; }
	void IncScore() { ++m_iScore; }
	void DecScore() { --m_iScore; }
	uint16_t GetKeys() const { return m_usKeys; }
	void SetKeys(uint16_t us) { m_usKeys = us; }
	bool IsAdmin() const { return m_bAdmin; }
	void SetAdmin(bool b) { m_bAdmin = b; }
	// True while the player can move, despite the name.
	bool GetFrozen() const { return m_bFrozen; }
	void SetFrozen(bool b) { m_bFrozen = b; }
	bool GetMuted() const { return m_bMuted; }
	void SetMuted(bool b) { m_bMuted = b; }
	bool GetSyncBlocked() const { return m_bSyncBlocked; }
	void SetSyncBlocked(bool b) { m_bSyncBlocked = b; }
	uint8_t GetSpectating() const { return m_ucSpectating; }
	void SetSpectating(uint8_t uc) { m_ucSpectating = uc; }
	int32_t GetCash() const { return m_iCash; }
	void SetCash(int32_t i) { m_iCash = i; }
	int32_t GetVehicle() const { return m_iVehicle; }
	void SetVehicle(int32_t i) { m_iVehicle = i; }
	uint32_t GetEnterVehicleTime() const { return m_uiEnterVehicleTime; }
	void SetEnterVehicleTime(uint32_t ui) { m_uiEnterVehicleTime = ui; }
	uint8_t GetVehiclePassenger() const { return m_ucVehiclePassenger; }
	void SetVehiclePassenger(uint8_t uc) { m_ucVehiclePassenger = uc; }
	uint32_t GetVehicleSeat() const { return m_uiVehicleSeat; }
	void SetVehicleSeat(uint32_t ui) { m_uiVehicleSeat = ui; }

	// The indexed lists ignore an index out of range (getters answer false or 0).
	bool GetIgnored(uint8_t n) const { return n < PLAYER_SLOTS && m_bIgnored[n]; }
	void SetIgnored(uint8_t n, bool b);
	bool GetSyncBlockedTo(uint8_t n) const { return n < PLAYER_SLOTS && m_bSyncBlockedTo[n]; }
	void SetSyncBlockedTo(uint8_t n, bool b);
	bool GetSkinAllowed(uint8_t c) const { return c < SPAWN_CLASS_SLOTS && m_bSkinAllowed[c]; }
	void SetSkinAllowed(uint8_t c, bool b);
	uint64_t GetLastSyncTime(uint8_t n) const { return n < PLAYER_SLOTS ? m_ullLastSyncTime[n] : 0; }
	void SetLastSyncTime(uint8_t n, uint64_t t);

	bool GetWeaponSyncBlocked() const { return m_bWeaponSyncBlocked; }
	void SetWeaponSyncBlocked(bool b) { m_bWeaponSyncBlocked = b; }
	bool GetDrivebyAbility() const { return m_bDrivebyAbility; }
	void SetDrivebyAbility(bool b) { m_bDrivebyAbility = b; }
	bool GetCinematicBorder() const { return m_bCinematicBorder; }
	void SetCinematicBorder(bool b) { m_bCinematicBorder = b; }
	bool GetGreenScanLines() const { return m_bGreenScanLines; }
	void SetGreenScanLines(bool b) { m_bGreenScanLines = b; }
	bool GetWhiteScanLines() const { return m_bWhiteScanLines; }
	void SetWhiteScanLines(bool b) { m_bWhiteScanLines = b; }
	bool GetStuntBike() const { return m_bStuntBike; }
	void SetStuntBike(bool b) { m_bStuntBike = b; }
	bool GetShootInAir() const { return m_bShootInAir; }
	void SetShootInAir(bool b) { m_bShootInAir = b; }
	uint8_t GetPatchVersion() const { return m_ucPatchVersion; }
	void SetPatchVersion(uint8_t uc) { m_ucPatchVersion = uc; }
	uint8_t GetWantedLevel() const { return m_ucWantedLevel; }
	void SetWantedLevel(uint8_t uc) { m_ucWantedLevel = uc; }
	bool GetSpikes() const { return m_bSpikes; }
	void SetSpikes(bool b) { m_bSpikes = b; }

private:
	uint8_t m_ucID;
	std::string m_strNick = "Player";
	char m_szIP[16] = "0.0.0.0";
	PlayerID m_PlayerID = UNASSIGNED_PLAYER_ID;
	int16_t m_sPing = 0;
	uint8_t m_ucHealth = 0;
	uint8_t m_ucArmour = 0;
	uint8_t m_ucAction = 0;
	uint8_t m_ucWeapon = 0;
	uint8_t m_ucClassID = 0;
	uint8_t m_ucSkin = 0;
	uint8_t m_ucTeam = 255;
	int32_t m_iScore = 0;
	uint16_t m_usKeys = 0;
	bool m_bAdmin = false;
	bool m_bFrozen = true;
	bool m_bMuted = false;
	bool m_bSyncBlocked = false;
	uint8_t m_ucSpectating = 255;
	int32_t m_iCash = 0;
	int32_t m_iVehicle = -1;
	uint32_t m_uiEnterVehicleTime = 0;
	uint8_t m_ucVehiclePassenger = 0;
	uint32_t m_uiVehicleSeat = 255;
	bool m_bIgnored[PLAYER_SLOTS] = {};
	bool m_bSyncBlockedTo[PLAYER_SLOTS] = {};
	bool m_bSkinAllowed[SPAWN_CLASS_SLOTS];
	bool m_bWeaponSyncBlocked = false;
	uint64_t m_ullLastSyncTime[PLAYER_SLOTS] = {};
	bool m_bDrivebyAbility = true;
	bool m_bCinematicBorder = false;
	bool m_bGreenScanLines = false;
	bool m_bWhiteScanLines = false;
	bool m_bStuntBike = false;
	bool m_bShootInAir = false;
	uint8_t m_ucPatchVersion = 0;
	uint8_t m_ucWantedLevel = 0;
	bool m_bSpikes = false;
	bool m_bLeaving = false;
	bool m_bDead = false;
};

class CPlayerPoolManager {
public:
	// The record for kit player index ucID; null above 49, for an occupied slot or
	// without memory.
	static CPlayerPool* New(uint8_t ucID);

	static CPlayerPool* Find(uint32_t uiID);
	// First player by id whose nick contains szText, ignoring case.
	static CPlayerPool* Find(const char* szText);
	// The player whose nick equals szText, ignoring case.
	static CPlayerPool* FindExact(const char* szText);
	static CPlayerPool* Find(const PlayerID& playerID);

	// Each takes one record out and drops the table's reference; false, changing
	// nothing, for null or not found. The other players' ignore and sync-block
	// entries for the id are cleared as the record leaves.
	static bool Remove(CPlayerPool* pPlayer);
	static bool Remove(uint8_t ucID);
	static bool Remove(const char* szText);
	static bool Remove(const PlayerID& playerID);
	static void RemoveAll();

	static uint8_t Count() { return static_cast<uint8_t>(m_PlayerPool.Count()); }

	// Visits every player by ascending id; fn must not add or remove players.
	template <class Fn>
	static void ForEach(Fn fn)
	{
		m_PlayerPool.ForEach(fn);
	}

private:
	static bool RemoveSlot(uint32_t uiID);

	static CPoolTable<CPlayerPool, PLAYER_SLOTS, PLAYER_SLOTS> m_PlayerPool;
};
