// CPendingNet: the game-protocol steps that the server function table calls but whose senders
// have not landed yet: senders of CNetSends, the endpoint's password, RemoveFromVehicle. Each has the
// name and the arguments of the real step and does nothing yet; when the real step exists, its
// callers switch from CPendingNet:: to it and the member goes. Tests may record the calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PlayerID.h"

class CPlayerPool;
class CPickupPool;

// X(name, parameters, arguments), as the real steps take them. SetConnectionPassword stands for
// the game endpoint's password (empty for none, told only while the endpoint runs);
// RemoveFromVehicle for the step that takes a player out of its vehicle with its exit callback,
// script event and remote-console notice.
#define PENDING_NET_STEPS(X) \
	X(AdminChat, (const char* szText), (szText)) \
	X(AdminChatToPlayer, (const PlayerID& peer, const char* szText), (peer, szText)) \
	X(AdminChatAllExcept, (const PlayerID& peer, const char* szText), (peer, szText)) \
	X(AdminMsg, (uint8_t ucTarget, const char* szText), (ucTarget, szText)) \
	X(ClientMessage, (uint8_t ucTarget, const char* szText, uint32_t uiColour), (ucTarget, szText, uiColour)) \
	X(ClientMessageToAll, (const char* szText, uint32_t uiColour), (szText, uiColour)) \
	X(Announce, (CPlayerPool* pPlayer, const char* szText), (pPlayer, szText)) \
	X(Announce2, (CPlayerPool* pPlayer, const char* szText), (pPlayer, szText)) \
	X(ChatToPlayer, (CPlayerPool* pTo, CPlayerPool* pFrom, const char* szText), (pTo, pFrom, szText)) \
	X(KickPlayer, (uint8_t ucPlayer), (ucPlayer)) \
	X(BanPlayer, (uint8_t ucPlayer), (ucPlayer)) \
	X(SetHour, (uint8_t ucHour), (ucHour)) \
	X(SetMinute, (uint8_t ucMinute), (ucMinute)) \
	X(SetWeather, (uint8_t ucWeather), (ucWeather)) \
	X(SetMarker, (uint8_t ucMarker, float fX, float fY, float fZ), (ucMarker, fX, fY, fZ)) \
	X(SetMarkerForPlayer, (uint8_t ucPlayer, uint8_t ucMarker, float fX, float fY, float fZ), (ucPlayer, ucMarker, fX, fY, fZ)) \
	X(GameSettings, (uint8_t ucPlayer), (ucPlayer)) \
	X(SetPlayerPos, (uint8_t ucPlayer, uint8_t ucInterior), (ucPlayer, ucInterior)) \
	X(SetPlayerPos2, (uint8_t ucPlayer, uint8_t ucInterior), (ucPlayer, ucInterior)) \
	X(SetPlayerHealth, (uint8_t ucPlayer), (ucPlayer)) \
	X(SetPlayerArmour, (uint8_t ucPlayer), (ucPlayer)) \
	X(SetPlayerTeam, (uint8_t ucPlayer), (ucPlayer)) \
	X(SetPlayerSkin, (uint8_t ucPlayer), (ucPlayer)) \
	X(SetPlayerCash, (uint8_t ucPlayer), (ucPlayer)) \
	X(SetPlayerWeapon, (uint8_t ucPlayer, uint8_t ucWeapon, uint32_t uiAmmo), (ucPlayer, ucWeapon, uiAmmo)) \
	X(SetPlayerFrozen, (uint8_t ucPlayer), (ucPlayer)) \
	X(PutPlayerInVehicle, (uint8_t ucPlayer, uint8_t ucVehicle), (ucPlayer, ucVehicle)) \
	X(SetPlayerMarker, (uint8_t ucPlayer, uint8_t ucMarker), (ucPlayer, ucMarker)) \
	X(RemovePlayerMarker, (uint8_t ucPlayer), (ucPlayer)) \
	X(SetPlayerLocalMarker, (uint8_t ucPlayer, uint8_t ucRecipient, uint8_t ucMarker), (ucPlayer, ucRecipient, ucMarker)) \
	X(RemovePlayerLocalMarker, (uint8_t ucPlayer, uint8_t ucRecipient), (ucPlayer, ucRecipient)) \
	X(SetVehiclePosition, (uint8_t ucVehicle), (ucVehicle)) \
	X(SetVehiclePosition2, (uint8_t ucPlayer, uint8_t ucVehicle), (ucPlayer, ucVehicle)) \
	X(SetVehicleAngle, (uint8_t ucVehicle), (ucVehicle)) \
	X(SetVehicleHealth, (uint8_t ucVehicle), (ucVehicle)) \
	X(SetVehicleDoorStatus, (uint8_t ucVehicle), (ucVehicle)) \
	X(SetVehicleLightsForAll, (uint8_t ucVehicle), (ucVehicle)) \
	X(SetVehicleAlarmForAll, (uint8_t ucVehicle), (ucVehicle)) \
	X(SpawnVehicleForAll, (uint8_t ucVehicle), (ucVehicle)) \
	X(SpawnVehicleForPlayer, (uint8_t ucPlayer, uint8_t ucVehicle), (ucPlayer, ucVehicle)) \
	X(SpawnPickup, (CPickupPool* pPickup, uint8_t ucUnused), (pPickup, ucUnused)) \
	X(DeletePickup, (CPickupPool* pPickup), (pPickup)) \
	X(SetConnectionPassword, (const char* szPassword), (szPassword)) \
	X(RemoveFromVehicle, (CPlayerPool* pPlayer), (pPlayer))

class CPendingNet {
public:
#define PENDING_NET_DECLARATION(name, params, args) static void name params;
	PENDING_NET_STEPS(PENDING_NET_DECLARATION)
#undef PENDING_NET_DECLARATION

	// Tests: while on, every step appends one line (its name and arguments).
	static void Record(bool bOn);
	static const std::vector<std::string>& Calls();
	static void ClearCalls();
};
