// CPendingSends: the chat and administrator senders of CNetSends that the gameplay
// calls bring (AdminChat, AdminMsg, SetAdmin, NotAdmin), standing in until those land
// under their own names. Each sends what the real one sends; when the real sender
// exists its callers switch to CNetSends:: and this file goes.
#pragma once

#include <cstdint>

class CPlayerPool;

class CPendingSends {
public:
	// "AdminChat" to every player, the text cut to 255 bytes.
	static void AdminChat(const char* szText);
	// A private message from the server ("MsgChat" from 200) to one player.
	static void AdminMsg(uint8_t ucPlayerID, const char* szText);
	// "IsAdmin" / "NotAdmin" with the player's id, to every player.
	static void SetAdmin(CPlayerPool* pPlayer);
	static void NotAdmin(CPlayerPool* pPlayer);
};
