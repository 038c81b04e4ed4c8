// The master-list announcer. Not written yet.
#include "Announce.h"

void CAnnounce::Init() {}
void CAnnounce::Close() {}
