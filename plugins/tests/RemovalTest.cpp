// Each way a player leaves, with a plug-in that kicks and bans the parting player in its
// PlayerPart callback: the player still leaves once, with one part event and one "ServerQuit",
// and the ban still bans its address.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "Feed.h"
#include "Messages.h"
#include "NetRPC.h"
#include "NetSends.h"
#include "PlayerPool.h"
#include "PluginFixture.h"
#include "PluginManager.h"

namespace {

using Lines = std::vector<std::string>;

// Every test here starts with the remover plug-in loaded; if the load fails, SetUp stops.
class RemovalTest : public PluginFixture {
protected:
	void SetUp() override
	{
		PluginFixture::SetUp();
		ASSERT_TRUE(CPluginManager::RequestLoad("remover"));
	}
	// The peer address is registered before the connection event and the join call are fed. The
	// bit count is the byte count times 8, so 10 bytes give 80 bits.
	void Join(uint8_t id, const std::string& nick)
	{
		m_fake.peers[id] = AddressOf(id);
		FeedEvent(id, netkit::ID_NEW_INCOMING_CONNECTION);
		netkit::BitStream bs = bot::EncodeClientJoin(nick);
		FeedCall(&ClientJoin, id, bs.GetData(), bs.GetNumberOfBytesUsed(),
		         static_cast<int32_t>(bs.GetNumberOfBytesUsed() * 8));
	}
	size_t CountSent(const std::string& prefix) const
	{
		Lines sent = Sent();
		// rfind(prefix, 0) == 0 tests whether the line starts with prefix.
		return std::count_if(sent.begin(), sent.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
	}
	static std::string BanFile()
	{
		// Reads bans.lst from the working directory, the test's temporary folder. A missing file
		// gives an empty string.
		std::ifstream in("bans.lst");
		std::stringstream ss;
		ss << in.rdbuf();
		return ss.str();
	}
};

TEST_F(RemovalTest, APlayerLeavesOnceWhateverThePartCallbackDoes)
{
	struct Path {
		const char* name;
		std::function<void()> leave;
		uint8_t reason;
		const char* announcement;   // "Kicked" or "Banned" once, or nothing
	} paths[] = {
		{"kick", [] { CNetSends::KickPlayer(2); }, 2, "Kicked"},
		{"ban", [] { CNetSends::BanPlayer(2); }, 3, "Banned"},
		{"close", [] { FeedEvent(2, netkit::ID_DISCONNECTION_NOTIFICATION); }, 1, nullptr},
		{"lost", [] { FeedEvent(2, netkit::ID_CONNECTION_LOST); }, 0, nullptr},
		{"quit", [] { FeedCall(&Quit, 2, nullptr, 0, 0); }, 1, nullptr},
	};
	for (const Path& path : paths) {
		SCOPED_TRACE(path.name);
		// The file is removed so each path's ban line is its own; the plug-in bans in every path.
		std::remove("bans.lst");
		Join(1, "Watcher");
		Join(2, "Leaver");
		ASSERT_NE(CPlayerPoolManager::Find(2), nullptr);
		Log().clear();
		ClearSent();

		path.leave();
		// The reason byte differs by path: kick 2, ban 3, close 1, lost 0, quit 1.
		EXPECT_EQ(Log(), Lines{"remover PlayerPart " + std::to_string(path.reason)});
		EXPECT_EQ(CPlayerPoolManager::Find(2), nullptr);
		EXPECT_EQ(CountSent("ServerQuit"), 1u);
		EXPECT_EQ(CountSent("Kicked"), path.announcement && std::string(path.announcement) == "Kicked" ? 1u : 0u);
		EXPECT_EQ(CountSent("Banned"), path.announcement && std::string(path.announcement) == "Banned" ? 1u : 0u);
		EXPECT_EQ(BanFile(), "10.0.0.2\n");
		// Player 2 has already left. Removing player 1 lets the next path join both ids afresh.
		CPlayerPoolManager::Remove(uint8_t{1});
	}
}

} // namespace
