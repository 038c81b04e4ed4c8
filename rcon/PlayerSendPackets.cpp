// Remote console notices of player events. Not written yet.
#include "PlayerSendPackets.h"

void CPlayerSendPackets::Join(CPlayerPool*, const char*, const char*) {}
void CPlayerSendPackets::Part(CPlayerPool*, uint8_t) {}
void CPlayerSendPackets::EnterVehicle(uint8_t, uint8_t, uint8_t, float, uint8_t) {}
void CPlayerSendPackets::ExitVehicle(uint8_t, uint8_t, uint8_t, float) {}
void CPlayerSendPackets::FootSync(CPlayerPool*, const _ONFOOT_SYNC_DATA&) {}

void CPlayerSendPackets::Chat(CPlayerPool*, const char*) {}
void CPlayerSendPackets::Action(uint8_t, const char*) {}
void CPlayerSendPackets::PM(uint8_t, uint8_t, uint8_t, const char*) {}
void CPlayerSendPackets::TeamChat(uint8_t, uint8_t, const char*) {}
void CPlayerSendPackets::Command(uint8_t, const char*) {}
void CPlayerSendPackets::Spawn(CPlayerPool*, uint8_t, uint8_t) {}
void CPlayerSendPackets::Kill(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {}
void CPlayerSendPackets::TeamKill(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {}
void CPlayerSendPackets::Death(uint8_t, uint8_t) {}
void CPlayerSendPackets::DoAnim(uint8_t, uint8_t) {}
void CPlayerSendPackets::RequestAmmuWeapon(uint8_t, uint8_t, uint8_t) {}
void CPlayerSendPackets::RequestAmmunation(uint8_t, uint8_t) {}
void CPlayerSendPackets::RequestClass(uint8_t, uint8_t, uint8_t, uint8_t) {}
void CPlayerSendPackets::StartSpectating(uint8_t) {}
void CPlayerSendPackets::StopSpectating(uint8_t) {}
