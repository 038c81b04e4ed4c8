// Remote console notices of the clock, the weather and the time rate (family 91).
#include "GameSendPackets.h"

#include <initializer_list>

#include "ConfigLoader.h"
#include "Rcon.h"
#include "RconPool.h"

namespace {

void Bytes(uint8_t ucSubID, std::initializer_list<uint8_t> fields)
{
	netkit::BitStream bs = RconPacket(ID_RCON_GAME, ucSubID);
	for (uint8_t uc : fields)
		bs.WriteCompressed(uc);
	CRcon::Broadcast(bs, RCON_LOW);
}

bool UserOrServer(uint8_t ucUser)
{
	return ucUser == 255 || CRconPoolManager::Find(ucUser);
}

} // namespace

void CGameSendPackets::SetWeather(uint8_t ucUser, uint8_t ucWeather)
{
	if (CRcon::GetInterface() && UserOrServer(ucUser))
		Bytes(0, {ucUser, ucWeather});
}

void CGameSendPackets::SetTime(uint8_t ucUser, uint8_t ucHour, uint8_t ucMinute)
{
	if (!CRcon::GetInterface())
		return;
	if (ucHour == 255)
		ucHour = CConfigLoader::GetHour();
	if (ucMinute == 255)
		ucMinute = CConfigLoader::GetMinute();
	if (UserOrServer(ucUser))
		Bytes(1, {ucUser, ucHour, ucMinute});
}

void CGameSendPackets::UpdateTimeRate(uint8_t ucRate)
{
	if (CRcon::GetInterface())
		Bytes(4, {ucRate});
}
