// CAnnounce: the master-list announcer, started and stopped with the game endpoint.
// Not written yet: both steps do nothing.
#pragma once

class CAnnounce {
public:
	static void Init();
	static void Close();
};
