// Script key-value stores, shared between scripts by name.
#pragma once

class CHashPool;

class CHashPoolManager {
public:
	// Frees a store and takes it off every script's list; false when it is not one of ours.
	static bool Remove(CHashPool* pHash);
};
