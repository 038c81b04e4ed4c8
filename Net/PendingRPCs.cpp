// Client calls that are registered but not handled yet: each answers nothing. A
// handler moves out of this file into its own when it is written.
#include "NetRPC.h"

void Admin(RPCParameters*) {}
void KickPlayer(RPCParameters*) {}
void Ban(RPCParameters*) {}
void BanIPAddress(RPCParameters*) {}
void SetHr(RPCParameters*) {}
void SetMin(RPCParameters*) {}
void SetWeather(RPCParameters*) {}
void SetTimeRate(RPCParameters*) {}
void Set(RPCParameters*) {}
void SetA(RPCParameters*) {}
