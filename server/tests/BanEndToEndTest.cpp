// Kick and ban end to end: game clients on the real kit join the built server, the
// operator kicks one and bans the other on the console, and the banned address
// comes back to the kit's banned reply.
#include <netkit/netkit.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "Protocol.h"
#include "ServerProcess.h"

namespace {

std::string Event(unsigned char id)
{
	return "event " + std::to_string(id);
}

// A minimal game client: it joins with a nick and notes the calls it receives and
// how its connection ends.
class Bot {
public:
	Bot()
	{
		m_pClient = netkit::Client::Create();
		for (const char* name : {"InitGame", "Kicked", "Banned", "ServerQuit"}) {
			std::string strName = name;
			m_pClient->RegisterAsRemoteProcedureCall(name, [this, strName](netkit::RPCParameters* p) {
				std::string entry = strName;
				for (int i = 0; i < p->numberOfBitsOfData / 8; ++i)
					entry += " " + std::to_string(p->input[i]);
				if (strName != "InitGame" || m_events.empty() || m_events.back().rfind("InitGame", 0) != 0)
					m_events.push_back(strName == "InitGame" ? "InitGame" : entry);
			});
		}
	}

	// Pumps the client until an event starting with prefix arrives; false on a hang.
	bool WaitFor(const std::string& prefix)
	{
		auto deadline = std::chrono::steady_clock::now() + kHangGuard;
		while (std::chrono::steady_clock::now() < deadline) {
			for (const std::string& e : m_events)
				if (e.rfind(prefix, 0) == 0)
					return true;
			while (netkit::Packet* packet = m_pClient->Receive()) {
				m_events.push_back("event " + std::to_string(packet->data[0]));
				m_pClient->DeallocatePacket(packet);
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return false;
	}

	bool Join(unsigned short port, const std::string& nick)
	{
		// The first event tells how the connection attempt ended.
		if (!m_pClient->Connect("127.0.0.1", port, nullptr) || !WaitFor("event ") ||
		    Since("event") != std::vector<std::string>{Event(netkit::ID_CONNECTION_ACCEPTED)})
			return false;
		netkit::BitStream bs;
		bs.Write(JOIN_WORD_1);
		bs.Write(JOIN_WORD_2);
		bs.Write(static_cast<uint8_t>(nick.size()));
		bs.Write(nick.data(), nick.size());
		m_pClient->RPC("ClientJoin", bs, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0);
		return WaitFor("InitGame");
	}

	int Index() const { return m_pClient->GetIndex(); }
	// What arrived after the join, in order.
	std::vector<std::string> Since(const std::string& first) const
	{
		std::vector<std::string> out;
		bool bFound = false;
		for (const std::string& e : m_events) {
			bFound = bFound || e.rfind(first, 0) == 0;
			if (bFound)
				out.push_back(e);
		}
		return out;
	}

private:
	std::unique_ptr<netkit::Client> m_pClient;
	std::vector<std::string> m_events;
};

TEST(BanEndToEnd, KickedAndBannedClientsHearItFirstAndTheBannedOneStaysOut)
{
	const unsigned short port = static_cast<unsigned short>(20000 + getpid() % 20000);
	const std::string strPort = std::to_string(port);
	ServerProcess server({"-port", strPort}, Input::OpenPipe);
	ASSERT_TRUE(server.WaitFor(Typed("*** Server started on port " + strPort + " ***"))) << server.Output();

	Bot kicked, banned;
	ASSERT_TRUE(kicked.Join(port, "Kicky")) << server.Output();
	ASSERT_TRUE(banned.Join(port, "Banny")) << server.Output();
	std::string k = std::to_string(kicked.Index()), b = std::to_string(banned.Index());

	server.Send("kick " + k + "\n");
	ASSERT_TRUE(kicked.WaitFor(Event(netkit::ID_DISCONNECTION_NOTIFICATION))) << server.Output();
	EXPECT_EQ(kicked.Since("Kicked"), (std::vector<std::string>{"Kicked " + k, "ServerQuit " + k + " 2",
	                                                            Event(netkit::ID_DISCONNECTION_NOTIFICATION)}));
	ASSERT_TRUE(banned.WaitFor("ServerQuit " + k));
	EXPECT_EQ(banned.Since("Kicked"), (std::vector<std::string>{"Kicked " + k, "ServerQuit " + k + " 2"}));

	server.Send("ban " + b + "\n");
	ASSERT_TRUE(banned.WaitFor(Event(netkit::ID_DISCONNECTION_NOTIFICATION))) << server.Output();
	// Told of the ban with the kick reason.
	EXPECT_EQ(banned.Since("Banned"), (std::vector<std::string>{"Banned " + b, "ServerQuit " + b + " 2",
	                                                            Event(netkit::ID_DISCONNECTION_NOTIFICATION)}));
	ASSERT_TRUE(server.WaitFor("Banned [Banny] | IP [127.0.0.1] | Index [" + b + "]")) << server.Output();
	EXPECT_NE(server.Output().find("Kicked [Kicky] | Index [" + k + "]"), std::string::npos) << server.Output();

	// Back again from the banned address: the kit's banned reply, no connection.
	Bot again;
	EXPECT_FALSE(again.Join(port, "Again"));
	EXPECT_EQ(again.Since("event"), (std::vector<std::string>{Event(netkit::ID_CONNECTION_BANNED)}));
	std::ifstream bans(server.Dir() + "/bans.lst");
	std::stringstream text;
	text << bans.rdbuf();
	EXPECT_EQ(text.str(), "127.0.0.1\n");

	server.Send("quit\n");
	EXPECT_EQ(server.Finish(), 0) << server.Output();
}

} // namespace
