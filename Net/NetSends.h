// CNetSends: the outbound game messages, one file for each kind (the sections below).
// Every send goes through one of three recipient helpers (one player, all players, all
// but one) and sends nothing while the game endpoint is down. Senders build and send; the
// rules they follow live in the world's functions (World.h, WorldChanges.h, Seats.h).
#pragma once

#include <cstdarg>
#include <cstdint>

#include <netkit/netkit.h>

#include "Protocol.h"
#include "SyncData.h"


// Numbered commands that carry one value of the player record: the sender, its
// text, the type both numbers print as, the record's getter, and the recipients
// (ALL: every player; SELF: the player itself).
#define NET_PLAYER_RECORD_COMMANDS(X)                                   \
	X(SetPlayerCash, "4 %i %i", int, GetCash, ALL)                      \
	X(SetPlayerFrozen, "6 %i %i", int, GetFrozen, ALL)                  \
	X(SetPlayerHealth, "10 %i %i", int, GetHealth, ALL)                 \
	X(SetPlayerArmour, "12 %i %i", int, GetArmour, ALL)                 \
	X(SetDrivebyAbility, "22 %i %i", int, GetDrivebyAbility, SELF)      \
	X(SetCinematicBorder, "23 %i %i", int, GetCinematicBorder, SELF)    \
	X(SetGreenScanLines, "24 %i %i", int, GetGreenScanLines, SELF)      \
	X(SetWhiteScanLines, "25 %i %i", int, GetWhiteScanLines, SELF)      \
	X(SetPlayerSkin, "28 %i %i", int, GetSkin, ALL)                     \
	X(SetPlayerTeam, "31 %u %u", unsigned, GetTeam, ALL)

// Numbered commands to every player that carry one float of the vehicle record.
#define NET_VEHICLE_RECORD_COMMANDS(X)           \
	X(SetVehicleHealth, "2 %i %f", GetHealth)    \
	X(SetVehicleAngle, "26 %i %f", GetRotation)

// Numbered commands to every player that name only their subject.
#define NET_SUBJECT_COMMANDS(X)                          \
	X(RemovePlayerMarker, "7 %i", CPlayerPoolManager)    \
	X(KillVehicleEngine, "18 %i", CVehiclePoolManager)   \
	X(RespawnVehicle, "20 %i", CVehiclePoolManager)

class CPlayerPool;
class CVehiclePool;
class CPickupPool;

struct SendClass {
	netkit::PacketPriority priority;
	netkit::PacketReliability reliability;
	int channel;
};
constexpr SendClass SEND_RELIABLE{netkit::HIGH_PRIORITY, netkit::RELIABLE, 0};
constexpr SendClass SEND_ORDERED{netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0};
constexpr SendClass SEND_PICKUP{netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 1};
constexpr SendClass SEND_PICKUP_LOW{netkit::LOW_PRIORITY, netkit::RELIABLE_ORDERED, 1};


// Numbered text commands are at most this long.
constexpr unsigned MAX_COMMAND_TEXT = 255;

class CNetSends {
public:
	// ------------------------------------------------ NetSends.cpp: the three recipient helpers.
	static void ToPlayer(const char* szRPC, const netkit::BitStream& bs, const netkit::PlayerID& target,
	                     const SendClass& sendClass = SEND_RELIABLE);
	static void ToAll(const char* szRPC, const netkit::BitStream& bs, const SendClass& sendClass = SEND_RELIABLE);
	static void ToAllBut(const char* szRPC, const netkit::BitStream& bs, const netkit::PlayerID& subject,
	                     const SendClass& sendClass = SEND_RELIABLE);
	// Payloads of one value (an id, a byte), and of a record's bytes as they are.
	template <class T>
	static netkit::BitStream ValueMessage(T value)
	{
		netkit::BitStream bs;
		bs.Write(value);
		return bs;
	}
	template <class T>
	static netkit::BitStream RecordMessage(const T& record)
	{
		netkit::BitStream bs;
		bs.WriteBytes(reinterpret_cast<const unsigned char*>(&record), sizeof(record));
		return bs;
	}

	// ------------------------------------------------ NetSendsJoin.cpp: the join and the part.
	static void ConnectionRejected(const netkit::PlayerID& target, uint8_t ucReason);
	static void InitGame(uint8_t ucPlayerID);
	static void PlayerJoin(CPlayerPool* pPlayer);
	// "ServerJoin" of pPlayer to one address (the catch-up).
	static void PlayerJoinForAddress(CPlayerPool* pPlayer, const netkit::PlayerID& target);
	static void PlayerPart(uint8_t ucPlayerID, uint8_t ucReason);
	static void SpawnForWorld(CPlayerPool* pPlayer);
	static void SpawnForPlayer(uint8_t ucRecipient, uint8_t ucSubject);

	// ------------------------------------------------ NetSendsWorld.cpp: game settings, clock, weather.
	static void GameSettings(uint8_t ucPlayerID);
	static void GameSettingsForPlayer(uint8_t ucPlayerID, const void* pSettings);
	// Clock and weather, to all players; the caller stores the value.
	static void SetWeather(uint8_t ucWeather);
	static void SetHour(uint8_t ucHour);
	static void SetMinute(uint8_t ucMinute);
	static void SetWepDam(uint8_t ucWeapon, uint8_t ucDamage);

	// ------------------------------------------------ NetSendsPlayer.cpp: gameplay of players.
	// Classes, spawns, deaths, spectating, animations, the scoreboard.
	// The world records the death (RecordDeath), then every player is told while the victim is there.
	static void Death(uint8_t ucVictimID, uint8_t ucKillerID, uint8_t ucReason, uint8_t ucBodyPart);
	static void UpdateScoreAndPing(CPlayerPool* pRequester);
	static void SetAdmin(CPlayerPool* pPlayer);
	static void NotAdmin(CPlayerPool* pPlayer);
	static void SpecOn(uint8_t ucPlayerID);
	static void DoAnim(uint8_t ucPlayerID, uint8_t ucAnim);
	static void PlayerDead(uint8_t ucPlayerID, uint8_t ucA, uint8_t ucB);
	static void PlayerFallen(CPlayerPool* pPlayer, int32_t iV, uint8_t ucA, uint8_t ucB);
	static void SendSpikeStrip(uint8_t ucPlayerID, uint8_t ucA);
	// Stores the flag, then tells the player.
	static void SetSpike(uint8_t ucPlayerID, bool bSpikes);

	// ------------------------------------------------ NetSendsVehicles.cpp: vehicles.
	// What "VehicleSpawn" says of a record.
	static _VEHICLE_DATA VehicleData(const CVehiclePool* pVehicle);
	static void SpawnVehicleForPlayer(uint8_t ucPlayerID, uint8_t ucVehicleID);
	static void SpawnVehicleForAll(uint8_t ucVehicleID);
	static void CreateVehicleForPlayer(uint8_t ucPlayerID, const _VEHICLE_DATA& data);
	static void EnterVehicle(CPlayerPool* pPlayer, uint8_t ucVehicleID);
	static void ExitVehicle(CPlayerPool* pPlayer, uint8_t ucX);
	static void DeleteVehicle(uint8_t ucVehicleID);
	static void DeleteVehicleForPlayer(uint8_t ucPlayerID, uint8_t ucVehicleID);

	// ------------------------------------------------ NetSendsPickups.cpp: pickups.
	// What "PickupSpawn" says of a record.
	static _PICKUP_DATA PickupData(const CPickupPool* pPickup, uint8_t ucOwner);
	static void SpawnPickupForPlayer(uint8_t ucPlayerID, uint32_t uiPickupID);
	static void SpawnPickupForPlayer(uint8_t ucPlayerID, uint32_t uiPickupID, uint8_t ucOwner);
	static void SpawnPickupForAll(uint32_t uiPickupID, uint8_t ucOwner);
	static void CreatePickupForPlayer(uint8_t ucPlayerID, const _PICKUP_DATA& data);
	static void SpawnPickup(CPickupPool* pPickup, uint8_t ucUnused);
	static void SpawnPickup(CPickupPool* pPickup, CPlayerPool* pPlayer);
	// Removes the pickup on clients: the other players for a global one, nobody for
	// a player's own.
	static void PickupHit(CPickupPool* pPickup, CPlayerPool* pPlayer);
	// Global: every player; a player's own: its owner.
	static void DeletePickup(CPickupPool* pPickup);
	static void DeletePickup(CPickupPool* pPickup, CPlayerPool* pPlayer);
	// The global pickup uiPickupID for every player but ucPlayerID.
	static void DeletePickup(uint8_t ucPlayerID, uint32_t uiPickupID);
	// Also takes the global pickup out of its table.
	static void DeletePickupForAll(uint32_t uiPickupID);
	// Also empties the global table.
	static void DeleteAllPickupsForAll();
	static void PickedUpPickup(uint8_t ucPlayerID, uint32_t uiPickupID);
	static void DeletePickupForPlayer(uint8_t ucPlayerID, uint32_t uiPickupID);

	// ------------------------------------------------ NetSendsShops.cpp: weapon shops.
	static void RequestAmmu(uint8_t ucPlayerID, uint8_t ucShopID);
	static void RequestWep(uint8_t ucPlayerID, uint8_t ucShopID, uint32_t uiSlot);

	// ------------------------------------------------ NetSendsChat.cpp: chat.
	// Player texts obey mute and ignore lists; server texts go unconditionally.
	// A text travels after a one-byte length (cut to 255 bytes), but for ClientMessage.
	static void Chat(CPlayerPool* pFrom, const char* szText);
	static void ChatToPlayer(CPlayerPool* pTo, CPlayerPool* pFrom, const char* szText);
	static void Action(CPlayerPool* pFrom, const char* szText);
	static void PM(uint8_t ucFromID, uint8_t ucTargetID, const char* szText);
	static void TeamChat(uint8_t ucFromID, uint8_t ucTeam, const char* szText);
	static void AdminChat(const char* szText);
	static void AdminChatToPlayer(const netkit::PlayerID& peer, const char* szText);
	static void AdminChatAllExcept(const netkit::PlayerID& peer, const char* szText);
	static void AdminMsg(uint8_t ucTargetID, const char* szText);
	static void ClientMessage(uint8_t ucTargetID, const char* szText, uint32_t uiColour);
	static void ClientMessageToAll(const char* szText, uint32_t uiColour);

	// ------------------------------------------------ NetSendsCommands.cpp: numbered text commands ("Set").
	// The formatted text, cut to 255 bytes.
	static void CommandToAll(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
	static void CommandToPlayer(const CPlayerPool* pPlayer, const char* szFormat, ...)
		__attribute__((format(printf, 2, 3)));
	// A raw numbered text command to all players.
	static void Set(const char* szText);
	// A sender whose player or vehicle is missing sends nothing.
#define NET_DECLARE_RECORD_COMMAND(name, ...) static void name(uint8_t ucID);
	NET_PLAYER_RECORD_COMMANDS(NET_DECLARE_RECORD_COMMAND)
	NET_VEHICLE_RECORD_COMMANDS(NET_DECLARE_RECORD_COMMAND)
	NET_SUBJECT_COMMANDS(NET_DECLARE_RECORD_COMMAND)
#undef NET_DECLARE_RECORD_COMMAND
	// Position from the record: to every player, or (Pos2) to the player itself.
	static void SetPlayerPos(uint8_t ucPlayerID, uint8_t ucInterior);
	static void SetPlayerPos2(uint8_t ucPlayerID, uint8_t ucInterior);
	static void SetPlayerWeapon(uint8_t ucPlayerID, uint8_t ucWeapon, uint32_t uiAmmo);
	static void RemovePlayerLocalMarker(uint8_t ucPlayerID, uint8_t ucRecipientID);
	// Seats the player as driver (PutInAsDriver), then tells every player; false when not seated.
	static bool PutPlayerInVehicle(uint8_t ucPlayerID, uint8_t ucVehicleID);
	static void SetPlayerMarker(uint8_t ucPlayerID, uint8_t ucMarker);
	static void SetPlayerLocalMarker(uint8_t ucPlayerID, uint8_t ucRecipientID, uint8_t ucMarker);
	static void Announce(CPlayerPool* pPlayer, const char* szText);
	static void Announce2(CPlayerPool* pPlayer, const char* szText);
	// Stores the level, then tells the player.
	static void SetPlayerWantedLevel(CPlayerPool* pPlayer, uint8_t ucLevel);
	static void SetMarker(uint8_t ucMarker, float fX, float fY, float fZ);
	static void SetMarkerForPlayer(uint8_t ucPlayerID, uint8_t ucMarker, float fX, float fY, float fZ);
	static void SetPlayerDrunkLevel(uint8_t ucPlayerID, uint8_t ucA, uint8_t ucB);
	static void ResetGameSettings(uint8_t ucPlayerID, int32_t iValue);
	static void SetVehiclePosition(uint8_t ucVehicleID);
	static void SetVehiclePosition2(uint8_t ucPlayerID, uint8_t ucVehicleID);
	static void SetFlatTyres(uint8_t ucVehicleID, bool bFlag);
	// Those of the join catch-up.
	static void SetVehicleDoorStatus(uint8_t ucVehicleID);
	static void SetVehicleDoorStatus(uint8_t ucPlayerID, uint8_t ucVehicleID);
	static void SetStuntBike(uint8_t ucPlayerID, bool bFlag);
	static void SetStuntBikeForAll(bool bFlag);
	static void SetShootInAir(uint8_t ucPlayerID, bool bFlag);
	static void SetShootInAirForAll(bool bFlag);
	static void SetVehicleAlarmForAll(uint8_t ucVehicleID);
	static void SetVehicleAlarm(uint8_t ucPlayerID, uint8_t ucVehicleID, bool bFlag);
	static void SetVehicleLightsForAll(uint8_t ucVehicleID);
	static void SetVehicleLights(uint8_t ucPlayerID, uint8_t ucVehicleID, bool bFlag);

	// ------------------------------------------------ NetSendsKicks.cpp: kicks and bans.
	// The one sequence every path uses. "Kicked"/"Banned" and "ServerQuit" to all, then
	// the connection is closed once they are delivered; the part events follow with
	// reason 2 or 3 and the record goes. A ban also bans the player's address; a player
	// already leaving (a part handler's call) is only banned, and a kick of one does
	// nothing. False for a free id and for that kick.
	static bool KickPlayer(uint8_t ucPlayerID);
	static bool BanPlayer(uint8_t ucPlayerID);

	// ------------------------------------------------ NetSendsSync.cpp: the sync relay.
	// Built once, handed to the range relay.
	static void PlayerSync(CPlayerPool* pPlayer, const _ONFOOT_SYNC_DATA& onFoot);
	static void AimSync(CPlayerPool* pPlayer, const _ONFOOT_SYNC_DATA& onFoot, const _AIM_SYNC_DATA& aim);
	static void VehicleSync(CPlayerPool* pPlayer, CVehiclePool* pVehicle, const _INCAR_SYNC_DATA& inCar);
	static void PassengerSync(CPlayerPool* pPlayer, CVehiclePool* pVehicle, uint32_t uiSeat);

private:
	static void SendSpawn(CPlayerPool* pSubject, const netkit::PlayerID& target, bool bAllBut);
	static void SendCommand(const netkit::PlayerID* pTarget, const char* szFormat, va_list args);
};
