// Console commands of family 94: pickup creation, respawn for players, deletion,
// the once-only flag and respawn delays.
#include "ConfigLoader.h"
#include "NetSends.h"
#include "PickupPool.h"
#include "PickupSendPackets.h"
#include "PlayerPool.h"
#include "RecvPackets.h"
#include "WorldChanges.h"

namespace {

// Reads the pickup id as a plain uint32 and looks it up in the pickup pool. An unknown id gives
// null, which every caller treats as "do nothing". The id is always the first field read, before
// any other field of the command.
CPickupPool* ReadPickup(CRconCommand& c)
{
	return CPickupPoolManager::Find(c.in.PlainU32());
}

// The same creation as a script's or a plug-in's, then the consoles are told.
void CreatePickup(CRconCommand& c)
{
	// The model id comes first, then the three coordinates. Nothing is created unless the reader's
	// Finite check passes after all of them are read. If NewPickup returns null, no console is
	// told.
	uint32_t uiModel = c.in.PlainU32();
	float fX, fY, fZ;
	c.in.Vector(fX, fY, fZ);
	if (!c.in.Finite())
		return;
	if (auto* pPickup = NewPickup(PICKUP_OWNER_GLOBAL, uiModel, fX, fY, fZ))
		CPickupSendPackets::NewPickup(pPickup->GetID());
}

// ucPlayer goes both as the receiving player and as the third argument of SpawnPickupForPlayer.
void SpawnForPlayer(const CPickupPool* pPickup, uint8_t ucPlayer)
{
	CNetSends::SpawnPickupForPlayer(ucPlayer, pPickup->GetID(), ucPlayer);
}

// One SpawnForPlayer call for each player in the pool, all with the same pickup id.
void RespawnPickup(CRconCommand& c)
{
	if (CPickupPool* pPickup = ReadPickup(c))
		CPlayerPoolManager::ForEach([&](CPlayerPool* pPlayer) { SpawnForPlayer(pPickup, pPlayer->GetID()); });
}

void DeletePickup(CRconCommand& c)
{
	if (CPickupPool* pPickup = ReadPickup(c))
		CNetSends::DeletePickupForAll(pPickup->GetID());
}

// The flag is read before the pickup is tested, so an unknown id still consumes the whole command.
void SetOnlyOnce(CRconCommand& c)
{
	CPickupPool* pPickup = ReadPickup(c);
	bool bOnce = c.in.Bit();
	if (pPickup)
		pPickup->SetOneTime(bOnce);
}

void SetPickupRespawnTime(CRconCommand& c)
{
	CPickupPool* pPickup = ReadPickup(c);
	// Whole seconds in one byte, 0 to 255, scaled to milliseconds. For example, 30 becomes 30000
	// and the largest value becomes 255000.
	uint32_t uiSeconds = c.in.U8();
	if (pPickup)
		pPickup->SetRespawnTime(uiSeconds * 1000u);
}

void SetRespawnTime(CRconCommand& c)
{
	// Sets the configured default rather than one pickup's delay, with the same
	// seconds-to-milliseconds scaling.
	CConfigLoader::SetPickupRespawnTime(c.in.U8() * 1000u);
}

void RespawnPickupForPlayer(CRconCommand& c)
{
	// The player byte comes before the pickup id, the reverse of the other commands. Both must
	// exist.
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(c.in.U8());
	CPickupPool* pPickup = ReadPickup(c);
	if (pPlayer && pPickup)
		SpawnForPlayer(pPickup, pPlayer->GetID());
}

// Maps each sub-id to its handler for ParseRconCommand.
const RconHandlerRow kRows[] = {
	{0, CreatePickup},
	{1, RespawnPickup},
	{2, DeletePickup},
	{3, SetOnlyOnce},
	{4, SetPickupRespawnTime},
	{5, SetRespawnTime},
	{6, RespawnPickupForPlayer},
};

} // namespace

void CPickupRecvPackets::Parse(const netkit::Packet* pPacket)
{
	ParseRconCommand(pPacket, kRows, std::size(kRows));
}
