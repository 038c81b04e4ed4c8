// The tables of global and per-player pickups.
// Minimal stand-in until the table exists.
#pragma once

class CPickupPool;

class CPickupPoolManager {
public:
	static void RemoveAll();
};

class CClientPickupPoolManager {
public:
	static void Initialize();
	static void RemoveAll();
};

