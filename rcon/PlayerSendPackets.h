// CPlayerSendPackets: the remote console notices of player events (family 92), each
// sent to every console.
#pragma once

#include <cstdint>

#include "SyncData.h"

// Only pointers to the record appear here.
class CPlayerPool;

class CPlayerSendPackets {
public:
	// Join, Part, Spawn, Chat and FootSync send nothing for a null record.
	static void Join(CPlayerPool* pPlayer, const char* szNick, const char* szIP);
	static void Part(CPlayerPool* pPlayer, uint8_t ucReason);
	// The player must exist; the vehicle id and model go unchecked.
	static void EnterVehicle(uint8_t ucPlayer, uint8_t ucVehicle, uint8_t ucModel, float fHealth, uint8_t ucPassenger);
	static void ExitVehicle(uint8_t ucPlayer, uint8_t ucVehicle, uint8_t ucModel, float fHealth);
	// Called per sync, it sends a sync-class notice whenever the console is on.
	static void FootSync(CPlayerPool* pPlayer, const _ONFOOT_SYNC_DATA& sync);

	// Gameplay: chat and commands, classes, spawns, deaths, animations, shops.
	static void Chat(CPlayerPool* pPlayer, const char* szText);
	static void Action(uint8_t ucPlayer, const char* szText);
	// A nonzero ucFailed lets ucTo be an unknown player.
	static void PM(uint8_t ucFailed, uint8_t ucFrom, uint8_t ucTo, const char* szText);
	static void TeamChat(uint8_t ucPlayer, uint8_t ucTeam, const char* szText);
	static void Command(uint8_t ucPlayer, const char* szText);
	static void Spawn(CPlayerPool* pPlayer, uint8_t ucSkin, uint8_t ucTeam);
	// Kill and TeamKill need killer and victim to exist.
	static void Kill(uint8_t ucKiller, uint8_t ucKillerTeam, uint8_t ucVictim, uint8_t ucVictimTeam, uint8_t ucReason,
	                 uint8_t ucBodyPart);
	static void TeamKill(uint8_t ucKiller, uint8_t ucKillerTeam, uint8_t ucVictim, uint8_t ucVictimTeam,
	                     uint8_t ucReason, uint8_t ucBodyPart);
	static void Death(uint8_t ucPlayer, uint8_t ucReason);
	static void DoAnim(uint8_t ucPlayer, uint8_t ucAnim);
	// Both shop requests need the shop to exist in the shop pool.
	static void RequestAmmuWeapon(uint8_t ucPlayer, uint8_t ucShop, uint8_t ucSlot);
	static void RequestAmmunation(uint8_t ucPlayer, uint8_t ucShop);
	// The class id must exist in the spawn pool.
	static void RequestClass(uint8_t ucPlayer, uint8_t ucClassID, uint8_t ucTeam, uint8_t ucSkin);
	static void StartSpectating(uint8_t ucPlayer);
	static void StopSpectating(uint8_t ucPlayer);
};
