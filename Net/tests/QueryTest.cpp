// The server-query responder on a real endpoint of this process, asked over loopback
// with raw datagrams: each opcode and length, the info and client-list layouts byte for
// byte, a full list of long nicks, and a banned sender's event and replies.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "ConfigLoader.h"
#include "PlayerPool.h"
#include "Query.h"
#include "QueryProbe.h"
#include "Scripting.h"
#include "SquirrelMain.h"

namespace {

class QueryTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		CConfigLoader::ResetToStartValues();
		CPlayerPoolManager::RemoveAll();
		memset(pServerInfo, 0, sizeof(pServerInfo));
		m_pServer = netkit::Server::Create();
		ASSERT_TRUE(m_pServer);
		ASSERT_TRUE(m_pServer->Start(4, 0, "127.0.0.1"));
		InstallQueryHooks(*m_pServer);
		m_usPort = m_pServer->GetPort();
	}
	void TearDown() override
	{
		m_pServer->Disconnect(0);
		CPlayerPoolManager::RemoveAll();
		CSquirrelManager::RemoveAll();
		CConfigLoader::ResetToStartValues();
	}

	// The endpoint does its socket work, and so runs the hooks, on the thread that polls it.
	void Pump()
	{
		while (netkit::Packet* p = m_pServer->Receive())
			m_pServer->DeallocatePacket(p);
	}
	std::vector<QueryReply> Exchange(const std::vector<QueryBytes>& datagrams)
	{
		return m_probe.Exchange(m_usPort, datagrams, [this] { Pump(); });
	}
	// The one reply to a query, or an empty one.
	QueryBytes Ask(const QueryBytes& query)
	{
		std::vector<QueryReply> replies = Exchange({query});
		EXPECT_EQ(replies.size(), 1u);
		if (replies.size() != 1)
			return {};
		EXPECT_EQ(replies[0].usFromPort, m_usPort) << "a reply leaves from the port that was asked";
		return replies[0].bytes;
	}
	static CPlayerPool* AddPlayer(uint8_t ucID, const std::string& nick, int32_t iScore)
	{
		CPlayerPool* p = CPlayerPoolManager::New(ucID);
		if (p) {
			if (!nick.empty())
				p->SetNick(nick.c_str());
			p->SetScore(iScore);
		}
		return p;
	}

	std::unique_ptr<netkit::Server> m_pServer;
	uint16_t m_usPort = 0;
	QueryProbe m_probe;
};

TEST_F(QueryTest, OnlyTheExactLengthOfEachOpcodeIsAnswered)
{
	auto withLength = [](char opcode, size_t length) {
		QueryBytes q = QueryDatagram(opcode);
		q.resize(length, 0x55);
		return q;
	};
	QueryBytes wrongMagic = QueryDatagram('p');
	wrongMagic[3] = 'Y';
	const std::vector<QueryBytes> unanswered = {
	    withLength('i', 12), withLength('c', 12), withLength('c', 10), withLength('p', 14),
	    withLength('p', 11), withLength('p', 16), withLength('x', 11), QueryBytes{'K', 'W', 'T', 'Z'},
	    QueryBytes{'K', 'W', 'T', 'Z', 1, 2, 3, 4, 5, 6}, wrongMagic, QueryBytes{},
	};
	for (const QueryBytes& q : unanswered)
		EXPECT_TRUE(Exchange({q}).empty()) << q.size() << " bytes, opcode " << (q.size() > 10 ? q[10] : '-');

	const QueryBytes ping = QueryDatagram('p', 3);
	EXPECT_EQ(Ask(ping), ping);
	EXPECT_EQ(Ask(QueryDatagram('c')).size(), 13u);
	EXPECT_FALSE(Ask(QueryDatagram('i')).empty());
}

TEST_F(QueryTest, InfoCarriesTheAdvertisedRecord)
{
	CConfigLoader::SetServerName("My Server");
	CConfigLoader::SetGamemodeName("Team Deathmatch");
	CConfigLoader::SetMaxPlayers(32);
	CConfigLoader::BuildAdvertisedRecords("[EU]");
	pServerInfo[SERVER_INFO_PASSWORD] = 1;
	AddPlayer(0, "alice", 0);
	AddPlayer(7, "", 0); // connected, not joined: counted too

	const QueryBytes query = QueryDatagram('i');
	QueryBytes expected = query;
	expected.push_back(1);
	AppendLe(expected, 2, 2);
	AppendLe(expected, 32, 2);
	AppendText(expected, "My Server [EU]");
	AppendText(expected, "Team Deathmatch");
	AppendText(expected, "Tarn-City");
	EXPECT_EQ(Ask(query), expected);
}

TEST_F(QueryTest, InfoTextsStayWithinTheirFields)
{
	// A record whose texts fill their fields to the last byte, and a name length that
	// claims more than the field holds.
	memset(pServerInfo + SERVER_INFO_NAME, 'n', SERVER_INFO_NAME_SIZE);
	memset(pServerInfo + SERVER_INFO_GAMEMODE, 'g', SERVER_INFO_GAMEMODE_SIZE);
	memset(pServerInfo + SERVER_INFO_MAP, 'm', SERVER_INFO_MAP_SIZE);
	pServerInfo[SERVER_INFO_NAMELEN] = 255;

	const QueryBytes query = QueryDatagram('i');
	QueryBytes expected = query;
	expected.insert(expected.end(), 5, 0); // no password, no players, no limit
	AppendText(expected, std::string(SERVER_INFO_NAME_SIZE, 'n'));
	AppendText(expected, std::string(SERVER_INFO_GAMEMODE_SIZE, 'g'));
	AppendText(expected, std::string(SERVER_INFO_MAP_SIZE, 'm'));
	QueryBytes reply = Ask(query);
	EXPECT_EQ(reply, expected);
	EXPECT_LE(reply.size(), 256u);
}

TEST_F(QueryTest, ClientListEntriesInIdOrder)
{
	const QueryBytes query = QueryDatagram('c');
	QueryBytes empty = query;
	AppendLe(empty, 0, 2);
	EXPECT_EQ(Ask(query), empty);

	AddPlayer(9, "bob", -2);
	AddPlayer(2, "", 15); // not joined yet: the default nick
	AddPlayer(4, std::string(300, 'x'), 1); // 300 & 0xFF: an entry of 44 nick bytes
	AddPlayer(5, std::string(51, 'y'), 2);  // 51 bytes, the last one zero
	QueryBytes expected = query;
	AppendLe(expected, 4, 2);
	expected.push_back(6);
	Append(expected, "Player");
	AppendLe(expected, 15, 4);
	expected.push_back(44);
	Append(expected, std::string(44, 'x'));
	AppendLe(expected, 1, 4);
	expected.push_back(51);
	Append(expected, std::string(50, 'y'));
	expected.push_back(0);
	AppendLe(expected, 2, 4);
	expected.push_back(3);
	Append(expected, "bob");
	AppendLe(expected, static_cast<uint32_t>(-2), 4);
	EXPECT_EQ(Ask(query), expected);
}

TEST_F(QueryTest, AFullListOfLongNicksStopsAtItsBuffer)
{
	for (uint8_t id = 0; id < PLAYER_SLOTS; ++id)
		AddPlayer(id, std::string(60, static_cast<char>('A' + id % 26)), id);
	const QueryBytes query = QueryDatagram('c');
	// 65 bytes an entry: 31 fit after the 13-byte head, the 32nd would pass 2048.
	QueryBytes expected = query;
	AppendLe(expected, 31, 2);
	for (uint32_t id = 0; id < 31; ++id) {
		expected.push_back(60);
		Append(expected, std::string(50, static_cast<char>('A' + id % 26)));
		expected.insert(expected.end(), 10, 0);
		AppendLe(expected, id, 4);
	}
	QueryBytes reply = Ask(query);
	EXPECT_EQ(reply.size(), 13u + 31 * 65);
	EXPECT_EQ(reply, expected);
}

TEST_F(QueryTest, ABannedSenderIsAnsweredThenRefusedAndScriptsHearOfIt)
{
	char szOldDir[PATH_MAX];
	ASSERT_NE(getcwd(szOldDir, sizeof(szOldDir)), nullptr);
	char szDir[] = "/tmp/query-test-XXXXXX";
	ASSERT_NE(mkdtemp(szDir), nullptr);
	ASSERT_EQ(chdir(szDir), 0);
	std::ofstream("banned.nut") << "function onBannedConnectionAttempt(ip) { print(\"refused \" + ip); return 1; }\n";
	ASSERT_NE(CSquirrelManager::New("banned.nut"), nullptr);

	m_pServer->AddToBanList("127.0.*");
	const QueryBytes ping = QueryDatagram('p', 9);
	m_probe.Send(m_usPort, ping);
	::testing::internal::CaptureStdout();
	std::optional<QueryReply> first = m_probe.Receive(10000, [this] { Pump(); });
	std::optional<QueryReply> second = m_probe.Receive(10000, [this] { Pump(); });
	std::string output = ::testing::internal::GetCapturedStdout();
	ASSERT_TRUE(first && second);
	EXPECT_EQ(first->bytes, ping) << "the query hook runs before the ban test";
	EXPECT_EQ(second->bytes, (QueryBytes{netkit::ID_CONNECTION_BANNED, 0}));
	EXPECT_NE(output.find("refused 127.0.0.1"), std::string::npos) << output;
	EXPECT_EQ(CScripting::GetPendingCalls(), 0u);

	CSquirrelManager::RemoveAll();
	EXPECT_EQ(chdir(szOldDir), 0);
	EXPECT_EQ(system((std::string("rm -rf '") + szDir + "'").c_str()), 0);
}

} // namespace
