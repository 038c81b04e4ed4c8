// The game server endpoint. Not opened yet: start-up always succeeds.
#include "Net.h"

bool CNet::Start()
{
	return true;
}

void CNet::Listen() {}
void CNet::Stop() {}

RakServerInterface* CNet::GetInterface()
{
	return nullptr;
}
