// Server function table, slots 62-108: players.
#include <algorithm>

#include "PlayerPool.h"
#include "PlayerRef.h"
#include "Seats.h"
#include "ServerFuncsKit.h"
#include "Utils.h"
#include "VehiclePool.h"

namespace {

// Passed as the bound to CUtils::Strcpy, so a name buffer from a plug-in must hold at least 24
// bytes.
constexpr size_t kNickSize = 24;
// The same bound for the IP buffer: at least 16 bytes.
constexpr size_t kIPSize = 16;
// Caps both health and armour on store. A request of 150 is stored as 100, and clients are then
// sent 100.
constexpr uint8_t kMaxHealth = 100;

} // namespace

// Turns a pool id into a handle. When no player has that id, Of receives null and the result is
// null.
void* CServerFuncs::FindPlayer(uint8_t ucID)
{
	return CPluginHandles::Of(CPlayerPoolManager::Find(ucID));
}

// Same as FindPlayer, but the player is looked up by text instead of by id.
void* CServerFuncs::FindPlayerByName(const char* szText)
{
	return CPluginHandles::Of(CPlayerPoolManager::Find(szText));
}

// A null pCount writes nothing, because Put skips null out-pointers.
void CServerFuncs::GetPlayerCount(uint8_t* pCount)
{
	Put(pCount, CPlayerPoolManager::Count());
}

void CServerFuncs::GetPlayerName(void* pHandle, char* szBuffer)
{
	// A stale handle, such as one for a player who has left, resolves to null here even if a new
	// player now holds the same id.
	CPlayerPool* pPlayer = CPluginHandles::Player(pHandle);
	// With no live player or a null buffer, the buffer is left untouched.
	if (pPlayer && szBuffer)
		CUtils::Strcpy(szBuffer, pPlayer->GetNick(), kNickSize);
}

void CServerFuncs::GetPlayerIP(void* pHandle, char* szBuffer)
{
	CPlayerPool* pPlayer = CPluginHandles::Player(pHandle);
	if (pPlayer && szBuffer)
		CUtils::Strcpy(szBuffer, pPlayer->GetIP(), kIPSize);
}

// Each getter writes its out-value only for a live handle. A stale handle leaves the caller's
// variable as it was. GetPlayerControls reports the frozen flag.
RECORD_GETTER(Player, GetPlayerID, uint8_t, GetID())
RECORD_GETTER(Player, IsPlayerSpawned, uint8_t, GetSpawned())
RECORD_GETTER(Player, GetPlayerPing, int16_t, GetPing())
RECORD_GETTER(Player, GetPlayerHealth, uint8_t, GetHealth())
RECORD_GETTER(Player, GetPlayerArmour, uint8_t, GetArmour())
RECORD_GETTER(Player, GetPlayerTeam, uint8_t, GetTeam())
RECORD_GETTER(Player, GetPlayerSkin, uint8_t, GetSkin())
RECORD_GETTER(Player, GetPlayerClassID, uint8_t, GetClassID())
RECORD_GETTER(Player, GetPlayerScore, int32_t, GetScore())
RECORD_GETTER(Player, GetPlayerCash, int32_t, GetCash())
RECORD_GETTER(Player, GetPlayerWeapon, uint8_t, GetWeapon())
RECORD_GETTER(Player, IsPlayerAdmin, uint8_t, IsAdmin())
RECORD_GETTER(Player, GetPlayerControls, uint8_t, GetFrozen())
RECORD_GETTER(Player, GetPlayerSyncBlocked, uint8_t, GetSyncBlocked())
RECORD_GETTER(Player, GetPlayerWeaponSyncBlocked, uint8_t, GetWeaponSyncBlocked())
RECORD_GETTER(Player, GetPlayerMuted, uint8_t, GetMuted())
RECORD_VECTOR_GETTER(Player, GetPlayerPos, GetX, GetY, GetZ)
RECORD_VECTOR_GETTER(Player, GetPlayerVelocity, GetMoveSpeedX, GetMoveSpeedY, GetMoveSpeedZ)

// Each sender reads the stored value back from the record.
RECORD_STORE_SEND(Player, SetPlayerHealth, uint8_t, SetHealth(std::min(v, kMaxHealth)), CNetSends::SetPlayerHealth)
RECORD_STORE_SEND(Player, SetPlayerArmour, uint8_t, SetArmour(std::min(v, kMaxHealth)), CNetSends::SetPlayerArmour)
RECORD_STORE_SEND(Player, SetPlayerTeam, uint8_t, SetTeam(v), CNetSends::SetPlayerTeam)
RECORD_STORE_SEND(Player, SetPlayerSkin, uint8_t, SetSkin(v), CNetSends::SetPlayerSkin)
RECORD_STORE_SEND(Player, SetPlayerCash, int32_t, SetCash(v), CNetSends::SetPlayerCash)
RECORD_STORE_SEND(Player, SetPlayerControls, uint8_t, SetFrozen(v != 0), CNetSends::SetPlayerFrozen)
// Clients are not told, and no score callback is raised.
RECORD_STORE(Player, SetPlayerScore, int32_t, SetScore(v))
RECORD_STORE(Player, SetPlayerSyncBlocked, uint8_t, SetSyncBlocked(v != 0))
RECORD_STORE(Player, SetPlayerWeaponSyncBlocked, uint8_t, SetWeaponSyncBlocked(v != 0))
RECORD_STORE(Player, SetPlayerMuted, uint8_t, SetMuted(v != 0))

void CServerFuncs::SetPlayerPos(void* pHandle, float fX, float fY, float fZ, uint8_t ucInterior)
{
	CPlayerPool* pPlayer = CPluginHandles::Player(pHandle);
	if (!pPlayer)
		return;
	// Leaving the vehicle raises events, and a plug-in or script may remove the player in them.
	CPlayerRef ref(pPlayer);
	// This may run vehicle-exit events. The ref then tells whether pPlayer still names a live
	// record.
	RemoveFromVehicle(pPlayer);
	// If the player was removed during those events, pPlayer must not be touched again.
	if (ref.Gone())
		return;
	// The coordinates go into the record first. The sender is given only the id and interior, so
	// it reads the position from the record.
	pPlayer->SetX(fX);
	pPlayer->SetY(fY);
	pPlayer->SetZ(fZ);
	CNetSends::SetPlayerPos(pPlayer->GetID(), ucInterior);
}

// Unlike SetPlayerPos, this leaves the player in any vehicle, so no exit events run. It stores the
// position and sends it through SetPlayerPos2.
void CServerFuncs::SetPlayerLocalPos(void* pHandle, float fX, float fY, float fZ, uint8_t ucInterior)
{
	if (CPlayerPool* pPlayer = CPluginHandles::Player(pHandle)) {
		pPlayer->SetX(fX);
		pPlayer->SetY(fY);
		pPlayer->SetZ(fZ);
		CNetSends::SetPlayerPos2(pPlayer->GetID(), ucInterior);
	}
}

void CServerFuncs::GetPlayerAngle(void* pHandle, float* pDegrees)
{
	CPlayerPool* pPlayer = CPluginHandles::Player(pHandle);
	if (!pPlayer)
		return;
	// The record keeps a rotation value, which is converted to degrees here. The output is written
	// only for a live player and a non-null pDegrees.
	Put(pDegrees, CUtils::RotationToDegrees(pPlayer->GetRotation()));
}

void CServerFuncs::SetPlayerWeapon(void* pHandle, uint8_t ucWeapon, uint32_t uiAmmo)
{
	if (CPlayerPool* pPlayer = CPluginHandles::Player(pHandle)) {
		// Only the weapon id is stored. The ammo count is sent to clients but not kept in the
		// record.
		pPlayer->SetWeapon(ucWeapon);
		CNetSends::SetPlayerWeapon(pPlayer->GetID(), ucWeapon, uiAmmo);
	}
}

void* CServerFuncs::GetPlayerVehicle(void* pHandle)
{
	CPlayerPool* pPlayer = CPluginHandles::Player(pHandle);
	// A negative vehicle value means the player is on foot, so null is returned and no lookup is
	// made.
	if (!pPlayer || pPlayer->GetVehicle() < 0)
		return nullptr;
	// This is still null when the vehicle id no longer finds a vehicle in the pool.
	return CPluginHandles::Of(CVehiclePoolManager::Find(static_cast<uint32_t>(pPlayer->GetVehicle())));
}

// Only a player on foot into a vehicle without a driver; the sender records the entry.
void CServerFuncs::PutPlayerInVehicle(void* pPlayerHandle, void* pVehicleHandle)
{
	CPlayerPool* pPlayer = CPluginHandles::Player(pPlayerHandle);
	CVehiclePool* pVehicle = CPluginHandles::Vehicle(pVehicleHandle);
	// A vehicle value of -1 means on foot, and a driver of 255 means the seat is empty. Any other
	// combination, or a stale handle, makes the call do nothing.
	if (!pPlayer || !pVehicle || pPlayer->GetVehicle() != -1 || pVehicle->GetDriver() != 255)
		return;
	CNetSends::PutPlayerInVehicle(pPlayer->GetID(), pVehicle->GetID());
}

void CServerFuncs::SetPlayerMarker(void* pHandle, uint8_t ucMarker)
{
	// Markers are only sent to clients. Nothing is stored in the player record, so no getter can
	// read them back.
	if (CPlayerPool* pPlayer = CPluginHandles::Player(pHandle))
		CNetSends::SetPlayerMarker(pPlayer->GetID(), ucMarker);
}

void CServerFuncs::RemovePlayerMarker(void* pHandle)
{
	if (CPlayerPool* pPlayer = CPluginHandles::Player(pHandle))
		CNetSends::RemovePlayerMarker(pPlayer->GetID());
}

void CServerFuncs::SetPlayerLocalMarker(void* pHandle, void* pRecipientHandle, uint8_t ucMarker)
{
	CPlayerPool* pPlayer = CPluginHandles::Player(pHandle);
	CPlayerPool* pRecipient = CPluginHandles::Player(pRecipientHandle);
	// Both handles must name live players. If either is stale, nothing is sent.
	if (pPlayer && pRecipient)
		CNetSends::SetPlayerLocalMarker(pPlayer->GetID(), pRecipient->GetID(), ucMarker);
}

void CServerFuncs::RemovePlayerLocalMarker(void* pHandle, void* pRecipientHandle)
{
	CPlayerPool* pPlayer = CPluginHandles::Player(pHandle);
	CPlayerPool* pRecipient = CPluginHandles::Player(pRecipientHandle);
	// The recipient's id goes to the sender alongside the marked player's id, as in
	// SetPlayerLocalMarker.
	if (pPlayer && pRecipient)
		CNetSends::RemovePlayerLocalMarker(pPlayer->GetID(), pRecipient->GetID());
}

// The per-player lists: entry other's id of player's list. The setters only store.
#define PLAYER_LIST_FLAG(name, get, set)                                                 \
	void CServerFuncs::Get##name(void* pHandle, void* pOtherHandle, uint8_t* pOn)        \
	{                                                                                    \
		CPlayerPool* pPlayer = CPluginHandles::Player(pHandle);                          \
		CPlayerPool* pOther = CPluginHandles::Player(pOtherHandle);                      \
		if (pPlayer && pOther)                                                           \
			Put(pOn, pPlayer->get(pOther->GetID()));                                     \
	}                                                                                    \
	void CServerFuncs::Set##name(void* pHandle, void* pOtherHandle, uint8_t ucOn)        \
	{                                                                                    \
		CPlayerPool* pPlayer = CPluginHandles::Player(pHandle);                          \
		CPlayerPool* pOther = CPluginHandles::Player(pOtherHandle);                      \
		if (pPlayer && pOther)                                                           \
			pPlayer->set(pOther->GetID(), ucOn != 0);                                    \
	}

// Whether player's sync is withheld from other; whether player hears no chat from other.
PLAYER_LIST_FLAG(PlayerSyncBlockedTo, GetSyncBlockedTo, SetSyncBlockedTo)
PLAYER_LIST_FLAG(PlayerIgnored, GetIgnored, SetIgnored)
