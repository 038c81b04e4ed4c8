// What every console command parser shares: the sub-id, the sender guard and the
// handler lookup.
#include "RecvPackets.h"

#include "RconPool.h"

void ParseRconCommand(const netkit::Packet* pPacket, const RconHandlerRow* pRows, size_t count)
{
	if (!pPacket || !pPacket->data || pPacket->length == 0)
		return;
	CRconPool* pUser = CRconPoolManager::FindConnection(pPacket->playerIndex, pPacket->playerId);
	if (!pUser)
		return;
	CRconReader in(pPacket->data, pPacket->length);
	in.Skip(8);
	uint8_t ucSubID = in.U8();
	for (size_t i = 0; i < count; ++i) {
		if (pRows[i].ucSubID == ucSubID) {
			CRconCommand command{pUser, pUser->GetID(), in};
			pRows[i].pfnHandler(command);
			return;
		}
	}
}
