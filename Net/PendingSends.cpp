// Stand-ins for the gameplay senders the administration paths need (see the header).
#include "PendingSends.h"

#include <cstring>
#include <string>

#include "NetSends.h"
#include "PlayerPool.h"

using netkit::BitStream;

namespace {

// The sender id that AdminMsg puts before the recipient, marking the message as the server's.
constexpr uint8_t kServerSender = 200;

BitStream ShortText(const std::string& text)
{
	// The length must fit one byte, so text past 255 bytes is dropped: a 300-byte text sends its
	// first 255.
	uint8_t ucLength = static_cast<uint8_t>(text.size() < 255 ? text.size() : 255);
	BitStream bs;
	bs.Write(ucLength);
	bs.Write(text.data(), ucLength);
	return bs;
}

BitStream PlayerByte(const CPlayerPool* pPlayer)
{
	BitStream bs;
	// The payload is the player's id byte alone.
	bs.Write(pPlayer->GetID());
	return bs;
}

} // namespace

void CPendingSends::AdminChat(const char* szText)
{
	// A null text goes out as an empty one, a length of 0 with no bytes.
	CNetSends::ToAll("AdminChat", ShortText(szText ? szText : ""));
}

void CPendingSends::AdminMsg(uint8_t ucPlayerID, const char* szText)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	// An id with no player sends nothing.
	if (!pPlayer)
		return;
	BitStream bs;
	bs.Write(kServerSender);
	bs.Write(ucPlayerID);
	// The "PM" prefix counts toward the 255-byte cut, leaving 253 bytes for the text itself.
	bs.WriteStream(ShortText(std::string("PM") + (szText ? szText : "")));
	CNetSends::ToPlayer("MsgChat", bs, pPlayer->GetPlayerID());
}

void CPendingSends::SetAdmin(CPlayerPool* pPlayer)
{
	// A null player sends nothing; the same holds for NotAdmin.
	if (pPlayer)
		CNetSends::ToAll("IsAdmin", PlayerByte(pPlayer));
}

void CPendingSends::NotAdmin(CPlayerPool* pPlayer)
{
	if (pPlayer)
		CNetSends::ToAll("NotAdmin", PlayerByte(pPlayer));
}
