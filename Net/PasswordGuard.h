// The guards that slow password guessing, one per secret: the join password (the game
// endpoint's connection password) and the administrator password (the remote console's
// connection password and the in-game "Admin" login, which share one count).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <netkit/netkit.h>
#include <netkit/password_guard.h>

enum class PasswordKind : uint8_t { Join, Admin };

class CPasswordGuard {
public:
	// Both guards take the rule of the settings; every record starts afresh.
	static void Configure();
	static const std::shared_ptr<netkit::PasswordGuard>& Get(PasswordKind kind);
	// Puts the guard of that password on an endpoint, with its console line for a hold.
	static void Install(netkit::Server& server, PasswordKind kind);
	// One login attempt from an address (network byte order) outside an endpoint: checked
	// by check unless the address is held; a hold it starts prints the console line.
	// Whether the password was right.
	static bool Attempt(PasswordKind kind, uint32_t uiAddress, const std::function<bool()>& check);
	// The one console line of a hold: the address and the time, never a password.
	static void Held(PasswordKind kind, const char* szIP, uint32_t uiHoldMs);
};
