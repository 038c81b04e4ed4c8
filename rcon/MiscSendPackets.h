// CMiscSendPackets: the remote console notices that belong to no entity, such as
// administrator chat. Not written yet: every notice does nothing.
#pragma once

#include <cstdint>

class CMiscSendPackets {
public:
	// Administrator chat from console user ucUser, 255 for the server itself.
	static void AdminChat(uint8_t ucUser, const char* szText);
	// A script's command (function name and text) to every console.
	static void RconCommand(const char* szCommand, const char* szText);
};
