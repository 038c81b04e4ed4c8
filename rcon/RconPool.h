// The table of connected remote console users.
#pragma once

class CRconPoolManager {
public:
	static void RemoveAll();
};
