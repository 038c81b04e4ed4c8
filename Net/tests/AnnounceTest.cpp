// The master-list announcer against TCP listeners of the test on loopback: both
// requests byte for byte (with the game port really bound), the 300 s rounds on the
// driven clock, a host that does not resolve, and a host that never answers while the
// announcer is closed.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <netkit/netkit.h>

#include "Announce.h"
#include "ConfigLoader.h"
#include "Net.h"

namespace {

// Only a guard against a hang; no test depends on how fast anything is.
constexpr auto kHangGuard = std::chrono::seconds(10);

bool WaitUntil(const std::function<bool()>& done)
{
	auto until = std::chrono::steady_clock::now() + kHangGuard;
	while (!done()) {
		if (std::chrono::steady_clock::now() > until)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}

class Listener {
public:
	explicit Listener(int backlog = 8)
	{
		m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in self{};
		self.sin_family = AF_INET;
		self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		EXPECT_EQ(bind(m_fd, reinterpret_cast<sockaddr*>(&self), sizeof(self)), 0);
		EXPECT_EQ(listen(m_fd, backlog), 0);
		socklen_t len = sizeof(self);
		getsockname(m_fd, reinterpret_cast<sockaddr*>(&self), &len);
		m_usPort = ntohs(self.sin_port);
	}
	~Listener() { close(m_fd); }
	uint16_t Port() const { return m_usPort; }
	std::string Address() const { return "127.0.0.1:" + std::to_string(m_usPort); }

	// Whether a connection waits to be accepted, now.
	bool Pending() const
	{
		pollfd p{m_fd, POLLIN, 0};
		return poll(&p, 1, 0) == 1;
	}
	// The next connection's bytes up to its close.
	std::optional<std::string> Next() const
	{
		pollfd p{m_fd, POLLIN, 0};
		if (poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kHangGuard).count())) != 1)
			return std::nullopt;
		int c = accept(m_fd, nullptr, nullptr);
		std::string text;
		char buffer[512];
		pollfd in{c, POLLIN, 0};
		while (poll(&in, 1, static_cast<int>(std::chrono::milliseconds(kHangGuard).count())) == 1) {
			ssize_t n = recv(c, buffer, sizeof(buffer), 0);
			if (n <= 0)
				break;
			text.append(buffer, static_cast<size_t>(n));
		}
		close(c);
		return text;
	}

private:
	int m_fd = -1;
	uint16_t m_usPort = 0;
};

// The Content-length of the first is the length of its path, not of its body.
std::string MasterListRequest(const std::string& host, const std::string& port = "5192")
{
	const std::string path = "/masterlist.php?port=" + port;
	return "POST " + path + " HTTP/1.0\n"
	       "User-Agent: KWTZ/0.9qk7\n"
	       "Referer: http://" + host + "\n"
	       "Host: " + host + "\n"
	       "Content-length: " + std::to_string(path.size()) + "\n"
	       "\n"
	       "HEAD /masterlist.php";
}

std::string ListingReportRequest(const std::string& host, const std::string& port = "5192")
{
	const std::string body = "port=" + port;
	return "POST /kwtz/report.php HTTP/1.0\r\n"
	       "Host: " + host + "\r\n"
	       "User-Agent: KWTZ/0.9qk7\r\n"
	       "Content-type: application/x-www-form-urlencoded\r\n"
	       "Content-length: " + std::to_string(body.size()) + "\r\n"
	       "\r\n" + body;
}

class AnnounceTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		CConfigLoader::ResetToStartValues();
		m_uiBase = CAnnounce::GetLastUpdate();
		netkit::SetManualTime(m_uiBase + 1);
		PointAt(m_listener.Address(), m_listener.Address());
	}
	void TearDown() override
	{
		CAnnounce::Close();
		unsetenv("GS_MASTER_LIST_HOST");
		unsetenv("GS_LISTING_REPORT_HOST");
		CConfigLoader::ResetToStartValues();
		netkit::UseRealTime();
	}
	static void PointAt(const std::string& master, const std::string& report)
	{
		setenv("GS_MASTER_LIST_HOST", master.c_str(), 1);
		setenv("GS_LISTING_REPORT_HOST", report.c_str(), 1);
	}
	// Sets the clock (an offset from the last round before the test) and waits until the
	// thread has looked at it at least once.
	void At(uint32_t uiOffset)
	{
		netkit::SetManualTime(m_uiBase + uiOffset);
		uint32_t uiChecks = CAnnounce::GetChecks();
		ASSERT_TRUE(WaitUntil([&] { return CAnnounce::GetChecks() - uiChecks >= 2; }));
	}
	// Nothing at quiet, then both requests at due.
	void ExpectRoundAt(uint32_t uiQuiet, uint32_t uiDue)
	{
		At(uiQuiet);
		EXPECT_FALSE(m_listener.Pending()) << uiQuiet;
		At(uiDue);
		EXPECT_EQ(m_listener.Next(), MasterListRequest(m_listener.Address())) << uiDue;
		EXPECT_EQ(m_listener.Next(), ListingReportRequest(m_listener.Address())) << uiDue;
	}

	Listener m_listener;
	uint32_t m_uiBase = 0;
};

TEST_F(AnnounceTest, BothRequestsByteForByte)
{
	CConfigLoader::SetListenPort(5192);
	CAnnounce::Init();
	CConfigLoader::SetListenPort(6000); // built once: a later change does not reach them
	CAnnounce::Announce();
	EXPECT_EQ(m_listener.Next(), MasterListRequest(m_listener.Address()));
	EXPECT_EQ(m_listener.Next(), ListingReportRequest(m_listener.Address()));
	EXPECT_FALSE(m_listener.Pending());
}

// ListenPort 0 lets the system pick the game port; the master list is told the port bound.
TEST_F(AnnounceTest, ASystemPickedGamePortIsThePortAnnounced)
{
	CConfigLoader::SetListenPort(0);
	CConfigLoader::SetListenIP("127.0.0.1");
	ASSERT_TRUE(CNet::Start());
	const uint16_t usPort = CNet::GetPort();
	EXPECT_NE(usPort, 0);
	EXPECT_EQ(CConfigLoader::GetListenPort(), usPort);
	CAnnounce::Announce();
	EXPECT_EQ(m_listener.Next(), MasterListRequest(m_listener.Address(), std::to_string(usPort)));
	EXPECT_EQ(m_listener.Next(), ListingReportRequest(m_listener.Address(), std::to_string(usPort)));
	CNet::Stop();
}

TEST_F(AnnounceTest, ARoundEvery300Seconds)
{
	CAnnounce::Init();
	ExpectRoundAt(299999, 300000);
	EXPECT_EQ(CAnnounce::GetLastUpdate(), m_uiBase + 300000);
	ExpectRoundAt(599999, 600000);
}

TEST_F(AnnounceTest, RoundsWithAnnounceOffSendNothingButCount)
{
	char szPath[] = "/tmp/announce-test-XXXXXX";
	int fd = mkstemp(szPath);
	ASSERT_GE(fd, 0);
	close(fd);
	std::ofstream(szPath) << "<Settings><Announce>false</Announce><AdminPassword>pw</AdminPassword></Settings>\n";
	ASSERT_TRUE(CConfigLoader::Initialize(szPath));
	::testing::internal::CaptureStdout();
	CConfigLoader::LoadSettings();
	::testing::internal::GetCapturedStdout();
	CConfigLoader::Destroy();
	unlink(szPath);
	ASSERT_FALSE(CConfigLoader::GetAnnounce());

	CAnnounce::Init();
	const uint32_t uiRounds = CAnnounce::GetRounds();
	At(300000);
	EXPECT_EQ(CAnnounce::GetLastUpdate(), m_uiBase + 300000);
	EXPECT_EQ(CAnnounce::GetRounds(), uiRounds);
	EXPECT_FALSE(m_listener.Pending());

	// Switched on, it reports at the next round, not at once.
	CAnnounce::Close();
	CConfigLoader::ResetToStartValues();
	CAnnounce::Init();
	ExpectRoundAt(300001, 600000);
}

TEST_F(AnnounceTest, AHostThatDoesNotResolveIsSkipped)
{
	// A label over 63 characters fails inside the resolver, before any query leaves.
	// Were it left at address 0, its request would reach this listener.
	PointAt(std::string(64, 'a') + ".invalid:" + std::to_string(m_listener.Port()), m_listener.Address());
	CAnnounce::Init();
	CAnnounce::Announce();
	EXPECT_EQ(m_listener.Next(), ListingReportRequest(m_listener.Address()));
	EXPECT_FALSE(m_listener.Pending());
}

// No listing site is set by default: the server reports to nobody until the owner names one.
TEST_F(AnnounceTest, AListingSiteThatIsNotSetIsNotReportedTo)
{
	unsetenv("GS_MASTER_LIST_HOST");
	unsetenv("GS_LISTING_REPORT_HOST");
	ASSERT_STREQ(CConfigLoader::GetMasterListHost(), "");
	setenv("GS_LISTING_REPORT_HOST", m_listener.Address().c_str(), 1);
	CAnnounce::Init();
	CAnnounce::Announce();
	EXPECT_EQ(m_listener.Next(), ListingReportRequest(m_listener.Address()));
	EXPECT_FALSE(m_listener.Pending());
}

TEST_F(AnnounceTest, AHostThatNeverAnswersDoesNotHoldUpClose)
{
	// A full backlog: the kernel drops further connection attempts unanswered.
	Listener silent(0);
	int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in to{};
	to.sin_family = AF_INET;
	to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	to.sin_port = htons(silent.Port());
	ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&to), sizeof(to)), 0);

	PointAt(silent.Address(), silent.Address());
	CAnnounce::Init();
	const uint32_t uiRounds = CAnnounce::GetRounds();
	netkit::SetManualTime(m_uiBase + 300000);
	ASSERT_TRUE(WaitUntil([&] { return CAnnounce::GetRounds() != uiRounds; }));
	CAnnounce::Close();
	close(filler);
}

} // namespace
