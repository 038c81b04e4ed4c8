// Remote console notices outside the entity families. Not written yet.
#include "MiscSendPackets.h"

void CMiscSendPackets::AdminChat(uint8_t, const char*) {}
void CMiscSendPackets::RconCommand(const char*, const char*) {}
