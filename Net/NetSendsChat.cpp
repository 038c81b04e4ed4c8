// The chat senders: players' chat, actions, private and team messages under the
// mute and ignore rules, and the server's own texts.
#include "NetSends.h"

#include <cstring>

#include "PlayerPool.h"

using netkit::BitStream;

namespace {

constexpr size_t MAX_TEXT8 = 255;
// Written into the sender slot of a server-made "MsgChat", where a player id would otherwise go.
constexpr uint8_t SERVER_SENDER = 200;

// A text after its one-byte length, cut to 255 bytes.
void WriteText8(BitStream& bs, const char* szText)
{
	// strnlen stops at 255, so the length fits one byte even for longer texts. A 300-byte text
	// goes as length 255 followed by its first 255 bytes, with no terminator.
	size_t uiLength = strnlen(szText, MAX_TEXT8);
	bs.Write(static_cast<uint8_t>(uiLength));
	bs.Write(szText, uiLength);
}

BitStream ChatMessage(uint8_t ucFromID, const char* szText)
{
	BitStream bs;
	bs.Write(ucFromID);
	WriteText8(bs, szText);
	return bs;
}

BitStream Text8Message(const char* szText)
{
	BitStream bs;
	WriteText8(bs, szText);
	return bs;
}

BitStream ClientMessageText(const char* szText, uint32_t uiColour)
{
	// Unlike the other texts this one is not cut: its length is 32 bits, follows the colour, and
	// covers the whole strlen.
	uint32_t uiLength = static_cast<uint32_t>(strlen(szText));
	BitStream bs;
	bs.Write(uiColour);
	bs.Write(uiLength);
	bs.Write(szText, uiLength);
	return bs;
}

// One addressed message to every other player who does not ignore pFrom and
// passes the test.
template <class Test>
void Relay(const char* szRPC, const BitStream& bs, const CPlayerPool* pFrom, Test test)
{
	CPlayerPoolManager::ForEach([&](CPlayerPool* pTo) {
		// pFrom must be non-null, which every caller checks. The sender never gets its own
		// message, and anyone whose ignore list holds pFrom's id is skipped before the test runs.
		if (pTo != pFrom && !pTo->GetIgnored(pFrom->GetID()) && test(pTo))
			CNetSends::ToPlayer(szRPC, bs, pTo->GetPlayerID());
	});
}

bool Everyone(const CPlayerPool*)
{
	return true;
}

} // namespace

void CNetSends::Chat(CPlayerPool* pFrom, const char* szText)
{
	// A muted sender's text is dropped without notice. The message is built once and then sent to
	// each recipient separately.
	if (pFrom && szText && !pFrom->GetMuted())
		Relay("Chat", ChatMessage(pFrom->GetID(), szText), pFrom, Everyone);
}

void CNetSends::ChatToPlayer(CPlayerPool* pTo, CPlayerPool* pFrom, const char* szText)
{
	// Sends nothing to the sender itself or to a recipient who ignores the sender; the sender's
	// mute state plays no part on this path.
	if (!pTo || !pFrom || !szText || pTo == pFrom || pTo->GetIgnored(pFrom->GetID()))
		return;
	ToPlayer("Chat", ChatMessage(pFrom->GetID(), szText), pTo->GetPlayerID());
}

void CNetSends::Action(CPlayerPool* pFrom, const char* szText)
{
	if (pFrom && szText && !pFrom->GetMuted())
		Relay("ME", ChatMessage(pFrom->GetID(), szText), pFrom, Everyone);
}

void CNetSends::PM(uint8_t ucFromID, uint8_t ucTargetID, const char* szText)
{
	CPlayerPool* pFrom = CPlayerPoolManager::Find(ucFromID);
	CPlayerPool* pTarget = CPlayerPoolManager::Find(ucTargetID);
	// Goes to the target only and is never echoed to the sender; the payload holds both ids before
	// the text.
	if (!pFrom || !pTarget || !szText || pFrom->GetMuted() || pTarget->GetIgnored(ucFromID))
		return;
	BitStream bs;
	bs.Write(ucFromID);
	bs.Write(ucTargetID);
	WriteText8(bs, szText);
	ToPlayer("MsgChat", bs, pTarget->GetPlayerID());
}

void CNetSends::TeamChat(uint8_t ucFromID, uint8_t ucTeam, const char* szText)
{
	CPlayerPool* pFrom = CPlayerPoolManager::Find(ucFromID);
	// The sender must be unmuted and on ucTeam, so a caller cannot post into another team.
	// Recipients are the sender's teammates, minus those ignoring it, and the team byte precedes
	// the sender id.
	if (!pFrom || !szText || pFrom->GetMuted() || pFrom->GetTeam() != ucTeam)
		return;
	BitStream bs;
	bs.Write(ucTeam);
	bs.Write(ucFromID);
	WriteText8(bs, szText);
	Relay("TeamChat", bs, pFrom, [&](const CPlayerPool* pTo) { return pTo->GetTeam() == ucTeam; });
}

void CNetSends::AdminChat(const char* szText)
{
	// Server texts skip the mute and ignore checks; only a null text is refused.
	if (szText)
		ToAll("AdminChat", Text8Message(szText));
}

void CNetSends::AdminChatToPlayer(const PlayerID& peer, const char* szText)
{
	if (szText)
		ToPlayer("AdminChat", Text8Message(szText), peer);
}

void CNetSends::AdminChatAllExcept(const PlayerID& peer, const char* szText)
{
	if (szText)
		ToAllBut("AdminChat", Text8Message(szText), peer);
}

void CNetSends::AdminMsg(uint8_t ucTargetID, const char* szText)
{
	CPlayerPool* pTarget = CPlayerPoolManager::Find(ucTargetID);
	if (!pTarget || !szText)
		return;
	// "PM" and the text share the 255 bytes.
	char szMessage[MAX_TEXT8 + 1] = "PM";
	// Copies at most 253 bytes after "PM". A 300-byte text therefore yields 255 bytes plus a
	// terminator in the 256-byte buffer, and WriteText8 sends it whole.
	strncat(szMessage, szText, MAX_TEXT8 - 2);
	BitStream bs;
	bs.Write(SERVER_SENDER);
	bs.Write(ucTargetID);
	WriteText8(bs, szMessage);
	ToPlayer("MsgChat", bs, pTarget->GetPlayerID());
}

void CNetSends::ClientMessage(uint8_t ucTargetID, const char* szText, uint32_t uiColour)
{
	CPlayerPool* pTarget = CPlayerPoolManager::Find(ucTargetID);
	// Sends nothing when the target id has no record or the text is null.
	if (pTarget && szText)
		ToPlayer("ClientMessage", ClientMessageText(szText, uiColour), pTarget->GetPlayerID());
}

void CNetSends::ClientMessageToAll(const char* szText, uint32_t uiColour)
{
	if (szText)
		ToAll("ClientMessage", ClientMessageText(szText, uiColour));
}
