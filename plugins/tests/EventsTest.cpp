// Game events as the handlers raise them, through the in-memory endpoint, reaching two loaded
// plug-ins: a join, the four chat kinds with their verdicts, a kill and a death.
#include <gtest/gtest.h>

#include <string>

#include "Feed.h"
#include "GameplayMessages.h"
#include "Messages.h"
#include "NetRPC.h"
#include "PlayerPool.h"
#include "PluginFixture.h"
#include "PluginManager.h"
#include "PluginTestHooks.h"

namespace {

using Lines = std::vector<std::string>;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// Every test starts with recorder_a and then recorder_b loaded and an empty log, which gives the
// a-then-b order that Both builds.
class EventsTest : public PluginFixture {
protected:
	void SetUp() override
	{
		PluginFixture::SetUp();
		ASSERT_TRUE(CPluginManager::RequestLoad("recorder_a"));
		ASSERT_TRUE(CPluginManager::RequestLoad("recorder_b"));
		Log().clear();
	}

	CPlayerPool* Connect(uint8_t id)
	{
		// The fake endpoint is told the peer's address before the new-connection event is fed for
		// that id.
		m_fake.peers[id] = AddressOf(id);
		FeedEvent(id, netkit::ID_NEW_INCOMING_CONNECTION);
		return CPlayerPoolManager::Find(id);
	}
	static void Call(void (*handler)(RPCParameters*), uint8_t id, const netkit::BitStream& bs)
	{
		// The bit count is bytes used times 8, so a 3-byte payload is passed as 24 bits.
		FeedCall(handler, id, bs.GetData(), bs.GetNumberOfBytesUsed(),
		         static_cast<int32_t>(bs.GetNumberOfBytesUsed() * 8));
	}
	CPlayerPool* Join(uint8_t id, const std::string& nick)
	{
		Connect(id);
		// The ClientJoin call is fed only after Connect, so the join arrives for an id that
		// already has a player record.
		Call(&ClientJoin, id, bot::EncodeClientJoin(nick));
		return CPlayerPoolManager::Find(id);
	}
	// The line each of the two plug-ins logs for one callback, in load order.
	template <class... Args>
	static Lines Both(const char* szEvent, const Args&... args)
	{
		return {EventLine("a", szEvent, args...), EventLine("b", szEvent, args...)};
	}
	// H gives the handle the plug-ins receive for a record, so expected lines can be compared with
	// what the recorders logged.
	static const void* Handle(const CPlayerPool* p) { return H(p); }
};

TEST_F(EventsTest, AJoinReachesEveryPluginAfterTheConnect)
{
	CPlayerPool* p = Connect(3);
	ASSERT_NE(p, nullptr);
	// The connection alone raises PlayerConnect in both plug-ins. PlayerJoin waits for the
	// ClientJoin call.
	EXPECT_EQ(Log(), Both("PlayerConnect", Handle(p)));
	Log().clear();
	Call(&ClientJoin, 3, bot::EncodeClientJoin("Alice"));
	EXPECT_EQ(Log(), Both("PlayerJoin", Handle(p)));
	EXPECT_STREQ(p->GetNick(), "Alice");
}

TEST_F(EventsTest, ChatKindsPassOnlyWhenNoPluginObjects)
{
	CPlayerPool* pAlice = Join(0, "Alice");
	// Bob, at id 1, is the only other player, hence "to 1" in every expected relay. The PM payload
	// also addresses id 1.
	CPlayerPool* pBob = Join(1, "Bob");
	ASSERT_TRUE(pAlice && pBob);
	struct Kind {
		const char* callback;
		void (*handler)(RPCParameters*);
		netkit::BitStream payload;
		Lines calls;
		std::string relay;
		const char* tag;
	} kinds[] = {
		{"PlayerChat", &Chat, bot::EncodeText("hi"), Both("PlayerChat", Handle(pAlice), "hi"), "Chat to 1: 0 hi",
		 "CHAT"},
		{"PlayerAction", &ME, bot::EncodeText("waves"), Both("PlayerAction", Handle(pAlice), "waves"),
		 "ME to 1: 0 waves", "ACTION"},
		{"PlayerTeamChat", &TeamChat, bot::EncodeTeamChat(255, "go"),
		 Both("PlayerTeamChat", Handle(pAlice), uint8_t(255), "go"), "TeamChat to 1: 255 0 go", "TEAMCHAT"},
		{"PlayerPM", &MsgChat, bot::EncodeMsgChat(1, "psst"), Both("PlayerPM", Handle(pAlice), Handle(pBob), "psst"),
		 "MsgChat to 1: 0 1 psst", "PM"},
	};
	struct Verdicts {
		int a, b;
		bool passes;
	} verdicts[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}};
	for (const Kind& kind : kinds) {
		for (const Verdicts& v : verdicts) {
			SCOPED_TRACE(std::string(kind.callback) + " " + std::to_string(v.a) + "/" + std::to_string(v.b));
			SetVerdict("a", kind.callback, v.a);
			SetVerdict("b", kind.callback, v.b);
			Log().clear();
			// The sent list and stdout are reset for every round, so a relay or a console line
			// from an earlier verdict cannot be counted.
			ClearSent();
			CaptureStdout();
			Call(kind.handler, 0, kind.payload);
			const std::string output = GetCapturedStdout();
			// Both plug-ins are asked either way; a refusal leaves no line and no relay.
			EXPECT_EQ(Log(), kind.calls);
			EXPECT_EQ(Sent(), v.passes ? Lines{kind.relay} : Lines{});
			// The tag is the console marker of that chat kind, and it is expected only when the
			// line passes.
			EXPECT_EQ(output.find(kind.tag) != std::string::npos, v.passes) << output;
		}
	}
}

TEST_F(EventsTest, AKillAndADeathReachEveryPlugin)
{
	CPlayerPool* pKiller = Join(0, "Alice");
	CPlayerPool* pVictim = Join(1, "Bob");
	ASSERT_TRUE(pKiller && pVictim);
	// Only the living die.
	pKiller->SetSpawned(true);
	pVictim->SetSpawned(true);
	Log().clear();
	// Bob sends EncodeDeath(22, 0, 3). The 0 names Alice as killer, and 22 and 3 arrive as the
	// kill's two byte arguments.
	Call(&Death, 1, bot::EncodeDeath(22, 0, 3));
	EXPECT_EQ(Log(), Both("PlayerKill", Handle(pKiller), Handle(pVictim), uint8_t(22), uint8_t(3)));

	// A killer id with no player is a death without a killer.
	Log().clear();
	Call(&Death, 0, bot::EncodeDeath(14, 40, 0));
	EXPECT_EQ(Log(), Both("PlayerDeath", Handle(pKiller), uint8_t(14)));
	// The death clears Alice's spawned flag, so after it she counts as dead.
	EXPECT_FALSE(pKiller->GetSpawned());
}

} // namespace
