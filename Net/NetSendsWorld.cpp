// The world senders: the game settings, the clock, the weather and weapon damage, to
// every player (the settings also to one); the callers store the values.
#include "NetSends.h"

#include "ConfigLoader.h"
#include "PlayerPool.h"

using netkit::BitStream;

void CNetSends::GameSettings(uint8_t ucPlayerID)
{
	if (ucPlayerID == 255) {
		BitStream bs;
		bs.WriteBytes(reinterpret_cast<const unsigned char*>(&pGameSettings), sizeof(pGameSettings));
		ToAll("GameSettings", bs, SEND_ORDERED);
		return;
	}
	GameSettingsForPlayer(ucPlayerID, &pGameSettings);
}

void CNetSends::GameSettingsForPlayer(uint8_t ucPlayerID, const void* pSettings)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	if (!pPlayer || !pSettings)
		return;
	BitStream bs;
	bs.WriteBytes(static_cast<const unsigned char*>(pSettings), sizeof(_GAME_SETTINGS));
	ToPlayer("GameSettings", bs, pPlayer->GetPlayerID(), SEND_ORDERED);
}

void CNetSends::SetWeather(uint8_t ucWeather)
{
	ToAll("SetWeather", ValueMessage(ucWeather));
}

void CNetSends::SetHour(uint8_t ucHour)
{
	ToAll("SetHour", ValueMessage(ucHour));
}

void CNetSends::SetMinute(uint8_t ucMinute)
{
	ToAll("SetMinute", ValueMessage(ucMinute));
}

void CNetSends::SetWepDam(uint8_t ucWeapon, uint8_t ucDamage)
{
	BitStream bs;
	bs.Write(ucWeapon);
	bs.Write(ucDamage);
	ToAll("SetWepDam", bs);
}
