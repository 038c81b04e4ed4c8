// Console commands of family 92: one player's place, health, weapons, cash, score,
// skin, markers, flags and camera effects. Values are stored as they come.
#include "NetSends.h"
#include "PickupPool.h"
#include "PlayerPool.h"
#include "RecvPackets.h"
#include "VehiclePool.h"

namespace {

CPlayerPool* ReadPlayer(CRconCommand& c)
{
	// The player id is one byte; an unknown id gives null.
	return CPlayerPoolManager::Find(c.in.U8());
}

// These adapters give the reader's methods the plain function-pointer shape that StoreCommand's
// Read parameter needs.
uint8_t ReadByte(CRconReader& in)
{
	return in.U8();
}
int32_t ReadInt(CRconReader& in)
{
	return in.I32();
}
bool ReadFlag(CRconReader& in)
{
	return in.Bit();
}

// The sender of a value that is only stored. A function rather than a null pointer: GCC's
// sanitizers do not take a comparison of a function pointer parameter as a constant.
void SendNothing(uint8_t) {}

// A value stored in the record, then the sender that reads it back.
template <class T, T (*Read)(CRconReader&), void (CPlayerPool::*Store)(T), void (*Send)(uint8_t)>
void StoreCommand(CRconCommand& c)
{
	// The player and the value are both read before the null test, so an unknown player still
	// consumes the command. For row 16, the health byte is stored with SetHealth, then
	// SetPlayerHealth is called with the player's id and reads it back from the record.
	CPlayerPool* pPlayer = ReadPlayer(c);
	T value = Read(c.in);
	if (!pPlayer)
		return;
	(pPlayer->*Store)(value);
	Send(pPlayer->GetID());
}

// With the default SendNothing, the value is only stored. Row 24 is an example: the score changes
// and no message goes out.
template <void (CPlayerPool::*Store)(uint8_t), void (*Send)(uint8_t) = SendNothing>
constexpr RconHandler ByteCommand = StoreCommand<uint8_t, ReadByte, Store, Send>;
template <void (CPlayerPool::*Store)(int32_t), void (*Send)(uint8_t) = SendNothing>
constexpr RconHandler IntCommand = StoreCommand<int32_t, ReadInt, Store, Send>;
template <void (CPlayerPool::*Store)(bool), void (*Send)(uint8_t) = SendNothing>
constexpr RconHandler FlagCommand = StoreCommand<bool, ReadFlag, Store, Send>;

// A flag whose sender takes the value itself.
template <void (CPlayerPool::*Store)(bool), void (*Send)(uint8_t, bool)>
void FlagToPlayer(CRconCommand& c)
{
	// Unlike FlagCommand, the sender gets the flag as an argument as well as the record being set.
	CPlayerPool* pPlayer = ReadPlayer(c);
	bool bOn = c.in.Bit();
	if (!pPlayer)
		return;
	(pPlayer->*Store)(bOn);
	Send(pPlayer->GetID(), bOn);
}

template <void (CPlayerPool::*Change)()>
void ScoreStep(CRconCommand& c)
{
	// The command carries no value; the step itself is the record's own method.
	if (CPlayerPool* pPlayer = ReadPlayer(c))
		(pPlayer->*Change)();
}

void DoAnim(CRconCommand& c)
{
	CPlayerPool* pPlayer = ReadPlayer(c);
	uint8_t ucAnim = c.in.U8();
	if (pPlayer)
		CNetSends::DoAnim(pPlayer->GetID(), ucAnim);
}

// A player in a vehicle stays in it on the server.
void SetPosition(CRconCommand& c)
{
	// The interior byte is read whatever happens, but it is only passed to SetPlayerPos and never
	// stored. The coordinates are stored only when the player exists and the Finite check passes.
	CPlayerPool* pPlayer = ReadPlayer(c);
	float fX, fY, fZ;
	c.in.Vector(fX, fY, fZ);
	uint8_t ucInterior = c.in.U8();
	if (!pPlayer || !c.in.Finite())
		return;
	pPlayer->SetX(fX);
	pPlayer->SetY(fY);
	pPlayer->SetZ(fZ);
	CNetSends::SetPlayerPos(pPlayer->GetID(), ucInterior);
}

void SetWeapon(CRconCommand& c)
{
	// Only the weapon id is stored; the ammo goes only to the send.
	CPlayerPool* pPlayer = ReadPlayer(c);
	uint8_t ucWeapon = c.in.U8();
	uint32_t uiAmmo = c.in.U32();
	if (!pPlayer)
		return;
	pPlayer->SetWeapon(ucWeapon);
	CNetSends::SetPlayerWeapon(pPlayer->GetID(), ucWeapon, uiAmmo);
}

void RemoveMarker(CRconCommand& c)
{
	if (CPlayerPool* pPlayer = ReadPlayer(c))
		CNetSends::RemovePlayerMarker(pPlayer->GetID());
}

// Refused when another player drives the vehicle; the player's own driver seat is freed.
void PutInVehicle(CRconCommand& c)
{
	CPlayerPool* pPlayer = ReadPlayer(c);
	// The vehicle id is one byte.
	CVehiclePool* pVehicle = CVehiclePoolManager::Find(c.in.U8());
	if (pPlayer && pVehicle)
		CNetSends::PutPlayerInVehicle(pPlayer->GetID(), pVehicle->GetID());
}

void SetPlayerMarker(CRconCommand& c)
{
	CPlayerPool* pPlayer = ReadPlayer(c);
	uint8_t ucMarker = c.in.U8();
	if (pPlayer)
		CNetSends::SetPlayerMarker(pPlayer->GetID(), ucMarker);
}

// Rows 28 and 30 are accepted and do nothing; their payload is not read.
void Nothing(CRconCommand&) {}

void RespawnPickup(CRconCommand& c)
{
	// The raw player byte, not the record's id, is sent, once the pool confirms it exists.
	uint8_t ucPlayer = c.in.U8();
	CPickupPool* pPickup = CPickupPoolManager::Find(c.in.PlainU32());
	if (pPickup && CPlayerPoolManager::Find(ucPlayer))
		CNetSends::SpawnPickupForPlayer(ucPlayer, pPickup->GetID(), ucPlayer);
}

void SetIgnore(CRconCommand& c)
{
	// Two player ids and then the flag are read. pPlayer's ignore entry for pOther is set.
	CPlayerPool* pPlayer = ReadPlayer(c);
	CPlayerPool* pOther = ReadPlayer(c);
	bool bIgnore = c.in.Bit();
	if (pPlayer && pOther)
		pPlayer->SetIgnored(pOther->GetID(), bIgnore);
}

void SetLocalMarker(CRconCommand& c)
{
	CPlayerPool* pPlayer = ReadPlayer(c);
	// The first id is the marked player, the second the one who sees the marker; both must exist.
	CPlayerPool* pRecipient = ReadPlayer(c);
	uint8_t ucMarker = c.in.U8();
	if (pPlayer && pRecipient)
		CNetSends::SetPlayerLocalMarker(pPlayer->GetID(), pRecipient->GetID(), ucMarker);
}

void RemoveLocalMarker(CRconCommand& c)
{
	CPlayerPool* pPlayer = ReadPlayer(c);
	CPlayerPool* pRecipient = ReadPlayer(c);
	if (pPlayer && pRecipient)
		CNetSends::RemovePlayerLocalMarker(pPlayer->GetID(), pRecipient->GetID());
}

void SetWantedLevel(CRconCommand& c)
{
	// SetPlayerWantedLevel receives the record pointer rather than the id.
	CPlayerPool* pPlayer = ReadPlayer(c);
	uint8_t ucLevel = c.in.U8();
	if (pPlayer)
		CNetSends::SetPlayerWantedLevel(pPlayer, ucLevel);
}

// Each sub-id maps to its handler; the template rows bind setter and sender at compile time.
const RconHandlerRow kRows[] = {
	{13, DoAnim},
	{15, SetPosition},
	{16, ByteCommand<&CPlayerPool::SetHealth, &CNetSends::SetPlayerHealth>},
	{17, ByteCommand<&CPlayerPool::SetArmour, &CNetSends::SetPlayerArmour>},
	{18, FlagCommand<&CPlayerPool::SetFrozen, &CNetSends::SetPlayerFrozen>},
	{19, SetWeapon},
	{20, IntCommand<&CPlayerPool::SetCash, &CNetSends::SetPlayerCash>},
	{21, RemoveMarker},
	{22, PutInVehicle},
	{23, SetPlayerMarker},
	{24, IntCommand<&CPlayerPool::SetScore>},
	{25, ScoreStep<&CPlayerPool::IncScore>},
	{26, ScoreStep<&CPlayerPool::DecScore>},
	{27, ByteCommand<&CPlayerPool::SetSkin, &CNetSends::SetPlayerSkin>},
	{28, Nothing},
	{29, RespawnPickup},
	{30, Nothing},
	{31, FlagCommand<&CPlayerPool::SetMuted>},
	{32, SetIgnore},
	{33, FlagCommand<&CPlayerPool::SetWeaponSyncBlocked>},
	{39, SetLocalMarker},
	{40, RemoveLocalMarker},
	{41, FlagCommand<&CPlayerPool::SetGreenScanLines, &CNetSends::SetGreenScanLines>},
	{42, FlagCommand<&CPlayerPool::SetWhiteScanLines, &CNetSends::SetWhiteScanLines>},
	{43, FlagCommand<&CPlayerPool::SetCinematicBorder, &CNetSends::SetCinematicBorder>},
	{44, SetWantedLevel},
	{45, FlagToPlayer<&CPlayerPool::SetStuntBike, &CNetSends::SetStuntBike>},
	{46, FlagToPlayer<&CPlayerPool::SetShootInAir, &CNetSends::SetShootInAir>},
};

} // namespace

void CPlayerRecvPackets::Parse(const netkit::Packet* pPacket)
{
	ParseRconCommand(pPacket, kRows, std::size(kRows));
}
