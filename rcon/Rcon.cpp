// The remote console endpoint. Not opened yet.
#include "Rcon.h"

bool CRcon::Start()
{
	return true;
}

void CRcon::Listen() {}
void CRcon::Stop() {}

RakServerInterface* CRcon::GetInterface()
{
	return nullptr;
}
