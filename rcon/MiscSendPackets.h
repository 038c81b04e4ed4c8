// CMiscSendPackets: the remote console notices of family 90: the join's answers and
// lists, the echoes of console chat and announcements, and script commands.
#pragma once

#include <cstdint>

class CMiscSendPackets {
public:
	static void VersionReject(uint8_t ucUser, uint32_t uiReason);
	// The six answers of a join, in this order.
	static void ServerData(uint8_t ucUser);
	static void RconList(uint8_t ucUser);
	static void PlayerList(uint8_t ucUser);
	static void VehicleList(uint8_t ucUser);
	static void PickupList(uint8_t ucUser);
	static void AmmuList(uint8_t ucUser);

	// Administrator chat from console user ucUser, 255 for the server itself.
	static void AdminChat(uint8_t ucUser, const char* szText);
	static void AdminPM(uint8_t ucUser, uint8_t ucPlayer, const char* szText);
	static void Announce(uint8_t ucUser, uint8_t ucPlayer, const char* szText);
	static void AnnounceAll(uint8_t ucUser, const char* szText);
	// A script's command (function name and text) to every console.
	static void RconCommand(const char* szCommand, const char* szText);
};
