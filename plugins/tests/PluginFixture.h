// The test plug-ins' world: a fresh working folder whose Plugins/ holds copies of the built test
// plug-ins, the shared event log they write, the verdicts they return, and the in-memory game
// endpoint that records every send.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FakeEndpoint.h"
#include "PluginHandles.h"
#include "PluginTestHooks.h"

// The handle a plug-in is given for a record, and the way the test plug-ins log it.
template <class TRecord>
void* H(const TRecord* pRecord)
{
	return CPluginHandles::Of(pRecord);
}
inline std::string ArgText(const CPlayerPool* p) { return ArgText(static_cast<const void*>(H(p))); }
inline std::string ArgText(const CVehiclePool* p) { return ArgText(static_cast<const void*>(H(p))); }
inline std::string ArgText(const CPickupPool* p) { return ArgText(static_cast<const void*>(H(p))); }

class PluginFixture : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	static std::vector<std::string>& Log();
	// What plugin (its tag) returns from event; 0 unless set.
	static void SetVerdict(const std::string& plugin, const std::string& event, int iVerdict);
	// Runs inside every call of event ("Initialize" or a callback's name) in a recorder plug-in,
	// before it returns: the test acts as that plug-in would.
	static void OnEvent(const std::string& event, std::function<void()> fn);
	// The records of the list, head first.
	static std::vector<struct ServerPlugin*> Listed();

	// A player record with the address its connection would have (10.0.0.<id>).
	CPlayerPool* NewPlayer(uint8_t ucID);
	// The sends since the last ClearSent, one line each: "name recipients: payload", where the
	// recipients are "all", "to <id>" or "but <id>", and the payload is decoded for the messages
	// the tests read (numbered commands show their text).
	std::vector<std::string> Sent() const;
	void ClearSent() { m_fake.sent.clear(); }
	// From now on every send also lands in Log(), as "sent " and its line, in order with the
	// plug-ins' calls.
	void LogSends();

	std::string m_strFolder;
	FakeEndpoint m_fake;

private:
	std::string m_strPrevious;
};
