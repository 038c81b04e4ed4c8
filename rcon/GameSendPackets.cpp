// Remote console notices of the clock, the weather and the time rate (family 91).
#include "GameSendPackets.h"

#include "ConfigLoader.h"
#include "Rcon.h"
#include "RconPool.h"
#include "SendPackets.h"

namespace {

bool UserOrServer(uint8_t ucUser)
{
	// 255 stands for the server and needs no console user record; any other id must be found in
	// the console user pool.
	return ucUser == 255 || CRconPoolManager::Find(ucUser);
}

} // namespace

void CGameSendPackets::SetWeather(uint8_t ucUser, uint8_t ucWeather)
{
	if (CRcon::GetInterface() && UserOrServer(ucUser))
		SendRconNotice<RconNotice::SetWeather>(ucUser, ucWeather);
}

void CGameSendPackets::SetTime(uint8_t ucUser, uint8_t ucHour, uint8_t ucMinute)
{
	if (!CRcon::GetInterface())
		return;
	// A 255 is replaced by the configured value: SetTime(u, 255, 30) sends the configured hour
	// with minute 30.
	if (ucHour == 255)
		ucHour = CConfigLoader::GetHour();
	if (ucMinute == 255)
		ucMinute = CConfigLoader::GetMinute();
	if (UserOrServer(ucUser))
		SendRconNotice<RconNotice::SetTime>(ucUser, ucHour, ucMinute);
}

void CGameSendPackets::UpdateTimeRate(uint8_t ucRate)
{
	if (CRcon::GetInterface())
		SendRconNotice<RconNotice::UpdateTimeRate>(ucRate);
}
