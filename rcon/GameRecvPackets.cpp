// Console commands of family 91: weather and time, markers, weapon shops, clock and
// weather rates, and the game settings.
#include "AmmuPool.h"
#include "ConfigLoader.h"
#include "GameSendPackets.h"
#include "NetSends.h"
#include "PlayerPool.h"
#include "RecvPackets.h"
#include "Utils.h"
#include "World.h"

namespace {

void RecvWeather(CRconCommand& c)
{
	CWorld::ChangeWeatherTo(c.in.U8(), c.ucUser);
}

// 255 leaves the hour or the minute as it is.
void RecvTime(CRconCommand& c)
{
	// Both bytes are read before either is tested. The 255 markers pass unchanged to
	// RaiseTimeChange and to SetTime, and SetTime swaps them for the configured hour or minute.
	uint8_t ucHour = c.in.U8();
	uint8_t ucMinute = c.in.U8();
	if (ucHour != 255)
		CWorld::SetHour(ucHour);
	if (ucMinute != 255)
		CWorld::SetMinute(ucMinute);
	CWorld::RaiseTimeChange(ucHour, ucMinute);
	CGameSendPackets::SetTime(c.ucUser, ucHour, ucMinute);
}

void SetMarker(CRconCommand& c)
{
	uint8_t ucMarker = c.in.U8();
	float fX, fY, fZ;
	c.in.Vector(fX, fY, fZ);
	// The marker goes out only when the reader reports Finite() after the three coordinates;
	// otherwise the command is dropped.
	if (c.in.Finite())
		CNetSends::SetMarker(ucMarker, fX, fY, fZ);
}

// The shop and a slot it has, or null.
CAmmuPool* ReadShopSlot(CRconCommand& c, uint8_t& ucSlot)
{
	CAmmuPool* pShop = CAmmuPoolManager::Find(c.in.U8());
	ucSlot = c.in.U8();
	// Both bytes are always read. An unknown shop and a slot at or past AMMU_WEAPON_SLOTS both
	// give null, so callers need only one check.
	return ucSlot < AMMU_WEAPON_SLOTS ? pShop : nullptr;
}

void EnableWeaponAtAmmu(CRconCommand& c)
{
	uint8_t ucSlot;
	CAmmuPool* pShop = ReadShopSlot(c, ucSlot);
	bool bEnabled = c.in.Bit();
	if (pShop)
		pShop->SetWeaponEnabled(ucSlot, bEnabled);
}

void SetAmmuWeapon(CRconCommand& c)
{
	uint8_t ucSlot;
	CAmmuPool* pShop = ReadShopSlot(c, ucSlot);
	// Weapon and price are read before the null check, so the whole command is consumed even for
	// an unknown shop or slot.
	uint32_t uiWeapon = c.in.U32();
	uint32_t uiPrice = c.in.U32();
	if (!pShop)
		return;
	pShop->SetWeapon(ucSlot, uiWeapon);
	pShop->SetWeaponCost(ucSlot, uiPrice);
}

void SetTimeRate(CRconCommand& c)
{
	CConfigLoader::SetTimeRate(c.in.U8());
}

void SetWeatherRate(CRconCommand& c)
{
	// Saturates as WeatherRate in server.conf does: 4294968 s is the longest interval, not 704 ms.
	CConfigLoader::SetWeatherRate(CUtils::SecondsToMs(c.in.PlainU32()));
}

void CreateMarkerForPlayer(CRconCommand& c)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(c.in.U8());
	uint8_t ucMarker = c.in.U8();
	float fX, fY, fZ;
	c.in.Vector(fX, fY, fZ);
	// The id that is sent comes from the found record, so an unknown player byte sends nothing.
	if (pPlayer && c.in.Finite())
		CNetSends::SetMarkerForPlayer(pPlayer->GetID(), ucMarker, fX, fY, fZ);
}

// One handler serves gravity, game speed and water level, with the setter chosen as a template
// argument. A value that fails Finite() is dropped.
template <void (*Set)(float)>
void GameSetting(CRconCommand& c)
{
	float fValue = c.in.Float();
	if (c.in.Finite())
		Set(fValue);
}

void SetStuntBike(CRconCommand& c)
{
	bool bOn = c.in.Bit();
	// The setting is stored before the broadcast, so a later ServerData reports the new value.
	CConfigLoader::SetStuntBike(bOn);
	CNetSends::SetStuntBikeForAll(bOn);
}

void SetShootInAir(CRconCommand& c)
{
	bool bOn = c.in.Bit();
	CConfigLoader::SetShootInAir(bOn);
	CNetSends::SetShootInAirForAll(bOn);
}

// Command numbers within family 91 map to their handlers; 4 has no row.
const RconHandlerRow kRows[] = {
	{0, RecvWeather},
	{1, RecvTime},
	{2, SetMarker},
	{3, EnableWeaponAtAmmu},
	{5, SetTimeRate},
	{6, SetWeatherRate},
	{7, CreateMarkerForPlayer},
	{8, SetAmmuWeapon},
	{9, GameSetting<&CWorld::SetGravity>},
	{10, GameSetting<&CWorld::SetGameSpeed>},
	{11, GameSetting<&CWorld::SetWaterLevel>},
	{12, SetStuntBike},
	{13, SetShootInAir},
};

} // namespace

void CGameRecvPackets::Parse(const netkit::Packet* pPacket)
{
	// std::size passes the row count, 13 here, so rows can be added without changing this call.
	ParseRconCommand(pPacket, kRows, std::size(kRows));
}
