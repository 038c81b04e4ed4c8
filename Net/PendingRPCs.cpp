// Client calls that are registered but not handled yet: each answers nothing. A
// handler moves out of this file into its own when it is written.
#include "NetRPC.h"

void Chat(RPCParameters*) {}
void ME(RPCParameters*) {}
void MsgChat(RPCParameters*) {}
void TeamChat(RPCParameters*) {}
void RequestClass(RPCParameters*) {}
void Spawn(RPCParameters*) {}
void Death(RPCParameters*) {}
void EnterVehicle(RPCParameters*) {}
void ExitVehicle(RPCParameters*) {}
void UpdateScoreAndPing(RPCParameters*) {}
void Admin(RPCParameters*) {}
void KickPlayer(RPCParameters*) {}
void Ban(RPCParameters*) {}
void BanIPAddress(RPCParameters*) {}
void PickedUp(RPCParameters*) {}
void DoAnim(RPCParameters*) {}
void Spec(RPCParameters*) {}
void Commanda(RPCParameters*) {}
void SetHr(RPCParameters*) {}
void SetMin(RPCParameters*) {}
void SetWeather(RPCParameters*) {}
void SetTimeRate(RPCParameters*) {}
void Set(RPCParameters*) {}
void SetA(RPCParameters*) {}
void RequestAmmu(RPCParameters*) {}
void RequestWep(RPCParameters*) {}
void PlayerDied(RPCParameters*) {}
void PlayerFell(RPCParameters*) {}
void SendSpikeStrip(RPCParameters*) {}
void CrashDump(RPCParameters*) {}
