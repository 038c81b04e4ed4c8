// A test plug-in that kicks and bans every player in its own PlayerPart callback, as a
// careless plug-in would: the parting player must still leave exactly once.
#include "PluginTestHooks.h"
#include "plugin.h"

namespace {
ServerFuncTable* pServer = nullptr;
}

int Initialize(ServerFuncTable* pTable)
{
	pServer = pTable;
	return 0;
}

int PlayerPart(void* pPlayer, uint8_t ucReason)
{
	PluginTestRecord(EventLine("remover", "PlayerPart", ucReason).c_str());
	pServer->KickPlayer(pPlayer);
	pServer->BanPlayer(pPlayer);
	return 0;
}
