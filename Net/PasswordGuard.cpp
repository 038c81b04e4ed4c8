// The two password guards of the server, their rule from the settings and the console
// line that tells the operator an address is held back.
#include "PasswordGuard.h"

#include "ConfigLoader.h"
#include "Console.h"

namespace {

// One entry per PasswordKind: the tag and the word used in its console hold line, and the guard
// that keeps its count.
struct Secret {
	const char* szTag;
	const char* szName;
	std::shared_ptr<netkit::PasswordGuard> pGuard;
};

Secret& Of(PasswordKind kind)
{
	// Built once, on the first call; the entries are indexed by the enum's value, so their order
	// must follow PasswordKind (Join first, Admin second).
	static Secret secrets[] = {
		{"CONNECTION", "join", std::make_shared<netkit::PasswordGuard>()},
		{"ADMIN", "admin", std::make_shared<netkit::PasswordGuard>()},
	};
	// The enum value picks the entry directly, with no range check, so only the two declared kinds
	// may be passed.
	return secrets[static_cast<int>(kind)];
}

} // namespace

void CPasswordGuard::Configure()
{
	// One rule, read from the settings, is given to both guards, so join and admin passwords are
	// limited alike.
	netkit::GuardRule rule;
	rule.tries = CConfigLoader::GetPasswordTries();
	rule.windowMs = CConfigLoader::GetPasswordWindow();
	rule.holdMs = CConfigLoader::GetPasswordHold();
	rule.holdMaxMs = CConfigLoader::GetPasswordHoldMax();
	for (PasswordKind kind : {PasswordKind::Join, PasswordKind::Admin})
		Of(kind).pGuard->SetRule(rule);
}

const std::shared_ptr<netkit::PasswordGuard>& CPasswordGuard::Get(PasswordKind kind)
{
	return Of(kind).pGuard;
}

void CPasswordGuard::Install(netkit::Server& server, PasswordKind kind)
{
	server.SetPasswordGuard(Get(kind));
	// The hook keeps kind, so a hold the endpoint starts prints the same console line as one
	// started through Attempt.
	server.SetHoldHook([kind](const char* szIP, uint32_t uiHoldMs) { Held(kind, szIP, uiHoldMs); });
}

bool CPasswordGuard::Attempt(PasswordKind kind, uint32_t uiAddress, const std::function<bool()>& check)
{
	netkit::PasswordGuard::Outcome outcome = Get(kind)->Attempt(uiAddress, check);
	// A non-zero holdStartedMs means this very attempt started a hold, and its value is the hold's
	// length; the address is printed with port 0.
	if (outcome.holdStartedMs != 0)
		Held(kind, netkit::IPString(netkit::PlayerID{uiAddress, 0}).c_str(), outcome.holdStartedMs);
	return outcome.right;
}

void CPasswordGuard::Held(PasswordKind kind, const char* szIP, uint32_t uiHoldMs)
{
	const Secret& secret = Of(kind);
	// Rounds the hold up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2 s, 1000 ms gives
	// 1 s.
	CConsole::PrintC(secret.szTag, COLOUR_RED, "Too many wrong %s passwords from [%s]: its attempts are refused for %u s",
	                 secret.szName, szIP, (uiHoldMs + 999) / 1000);
}
