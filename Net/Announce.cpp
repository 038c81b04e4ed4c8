// The master-list announcer: the two listing requests, built once per start, and the
// thread that sends them every 300 s. Every wait (the pacing, a connection, a send) also
// watches a wake-up descriptor, so Close never waits out a round or a silent host.
#include "Announce.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <netkit/netkit.h>

#include "ConfigLoader.h"
#include "Utils.h"

namespace {

constexpr uint32_t kRoundInterval = 300000;  // ms between rounds
constexpr int kPaceMs = 50;                  // how often the thread looks at the clock
constexpr int kConnectTimeoutMs = 10000;
constexpr int kSendTimeoutMs = 10000;
constexpr const char* kUserAgent = "KWTZ/0.9qk7";

// One listing site: the host text as configured (it goes into the request's header
// lines), the name to resolve and the port, taken from a trailing ":port".
struct Listing {
	std::string strHost;
	std::string strName;
	uint16_t usPort = 80;
	bool bValid = false;
	std::string strRequest;
};

// Shared by the network thread and the announcer thread, which may outlive Close
// while it finishes a host-name lookup.
struct AnnouncerState {
	Listing listings[2];
	bool bBind = false;
	bool bBindable = false;
	sockaddr_in local{};
	int iWake = -1;

	std::mutex mutex;
	bool bStop = false;
	bool bResolving = false;

	~AnnouncerState()
	{
		if (iWake >= 0)
			close(iWake);
	}
	bool Stopping()
	{
		std::lock_guard<std::mutex> lock(mutex);
		return bStop;
	}
};

// The announcer thread, detached rather than left joinable if the process ends without Close.
struct AnnouncerThread {
	std::thread thread;
	~AnnouncerThread()
	{
		if (thread.joinable())
			thread.detach();
	}
};

std::shared_ptr<AnnouncerState> s_pState;
AnnouncerThread s_thread;
std::atomic<uint32_t> s_uiLastUpdate{0};
std::atomic<uint32_t> s_uiChecks{0};
std::atomic<uint32_t> s_uiRounds{0};

// The host text from the environment when it is set there, else from the setting. A
// ":port" that is not a port 1-65535 leaves the listing unused.
Listing MakeListing(const char* szEnvironment, const char* szSetting)
{
	const char* szOverride = getenv(szEnvironment);
	Listing l;
	l.strHost = szOverride && szOverride[0] ? szOverride : szSetting;
	l.strName = l.strHost;
	size_t colon = l.strHost.rfind(':');
	if (colon != std::string::npos) {
		std::string strPort = l.strHost.substr(colon + 1);
		unsigned long ulPort = CUtils::IsNum(strPort.c_str()) && strPort.size() <= 5 ? std::stoul(strPort) : 0;
		if (ulPort == 0 || ulPort > 65535)
			return l;
		l.usPort = static_cast<uint16_t>(ulPort);
		l.strName = l.strHost.substr(0, colon);
	}
	l.bValid = !l.strName.empty();
	return l;
}

// Lines end in a bare LF, and the Content-length is that of the path, not of the body:
// the master list has always been sent it so.
std::string MasterListRequest(const std::string& strHost, uint16_t usPort)
{
	const std::string strPath = "/masterlist.php?port=" + std::to_string(usPort);
	return "POST " + strPath + " HTTP/1.0\n" + "User-Agent: " + kUserAgent + "\n" + "Referer: http://" + strHost +
	       "\n" + "Host: " + strHost + "\n" + "Content-length: " + std::to_string(strPath.size()) + "\n" + "\n" +
	       "HEAD /masterlist.php";
}

std::string ListingReportRequest(const std::string& strHost, uint16_t usPort)
{
	const std::string strBody = "port=" + std::to_string(usPort);
	return std::string("POST /kwtz/report.php HTTP/1.0\r\n") + "Host: " + strHost + "\r\n" + "User-Agent: " +
	       kUserAgent + "\r\n" + "Content-type: application/x-www-form-urlencoded\r\n" +
	       "Content-length: " + std::to_string(strBody.size()) + "\r\n" + "\r\n" + strBody;
}

// Waits until fd is ready for events; false on timeout, an error or a wake-up.
bool WaitFor(AnnouncerState& s, int fd, short events, int timeoutMs)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	for (;;) {
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
		if (left.count() <= 0)
			return false;
		pollfd fds[2] = {{s.iWake, POLLIN, 0}, {fd, events, 0}};
		int n = poll(fds, 2, static_cast<int>(left.count()));
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0 || fds[0].revents)
			return false;
		if (fds[1].revents)
			return (fds[1].revents & events) != 0 && !(fds[1].revents & (POLLERR | POLLNVAL));
	}
}

// The listing's IPv4 address, or false, this round, for a name that does not resolve:
// an address left at 0 would reach this very machine.
bool Resolve(AnnouncerState& s, const Listing& l, sockaddr_in& out)
{
	if (!l.bValid)
		return false;
	{
		std::lock_guard<std::mutex> lock(s.mutex);
		if (s.bStop)
			return false;
		s.bResolving = true;
	}
	addrinfo hints{};
	hints.ai_family = AF_INET;
	hints.ai_socktype = SOCK_STREAM;
	addrinfo* pResult = nullptr;
	bool bFound = getaddrinfo(l.strName.c_str(), nullptr, &hints, &pResult) == 0 && pResult &&
	              pResult->ai_addrlen >= sizeof(sockaddr_in);
	if (bFound) {
		out = *reinterpret_cast<const sockaddr_in*>(pResult->ai_addr);
		out.sin_port = htons(l.usPort);
	}
	if (pResult)
		freeaddrinfo(pResult);
	std::lock_guard<std::mutex> lock(s.mutex);
	s.bResolving = false;
	return bFound && !s.bStop;
}

// Connects, sends the whole request and closes; any failure just skips it.
void SendRequest(AnnouncerState& s, const sockaddr_in& to, const std::string& strRequest)
{
	int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return;
	bool bOk = true;
	if (s.bBind)
		bOk = s.bBindable && bind(fd, reinterpret_cast<const sockaddr*>(&s.local), sizeof(s.local)) == 0;
	if (bOk && connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) != 0) {
		int iError = 0;
		socklen_t len = sizeof(iError);
		bOk = errno == EINPROGRESS && WaitFor(s, fd, POLLOUT, kConnectTimeoutMs) &&
		      getsockopt(fd, SOL_SOCKET, SO_ERROR, &iError, &len) == 0 && iError == 0;
	}
	size_t sent = 0;
	while (bOk && sent < strRequest.size()) {
		ssize_t n = send(fd, strRequest.data() + sent, strRequest.size() - sent, MSG_NOSIGNAL);
		if (n > 0)
			sent += static_cast<size_t>(n);
		else if (n < 0 && errno == EINTR)
			continue;
		else
			bOk = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(s, fd, POLLOUT, kSendTimeoutMs);
	}
	close(fd);
}

void Round(AnnouncerState& s)
{
	++s_uiRounds;
	for (const Listing& l : s.listings) {
		sockaddr_in to{};
		if (Resolve(s, l, to))
			SendRequest(s, to, l.strRequest);
	}
}

// A round whenever more than 299999 ms have passed since the last; one with Announce off
// sends nothing but still counts, so switching it on waits for the next round.
void AnnounceThread(std::shared_ptr<AnnouncerState> pState)
{
	AnnouncerState& s = *pState;
	while (!s.Stopping()) {
		uint32_t uiNow = netkit::GetTime();
		if (uiNow - s_uiLastUpdate.load() >= kRoundInterval) {
			if (CConfigLoader::GetAnnounce())
				Round(s);
			s_uiLastUpdate = uiNow;
		}
		++s_uiChecks;
		pollfd wake = {s.iWake, POLLIN, 0};
		if (poll(&wake, 1, kPaceMs) > 0)
			break;
	}
}

} // namespace

void CAnnounce::Init()
{
	Close();
	auto pState = std::make_shared<AnnouncerState>();
	pState->iWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	// Without a way to stop it, no thread is started.
	if (pState->iWake < 0)
		return;
	const uint16_t usPort = CConfigLoader::GetListenPort();
	pState->listings[0] = MakeListing("GS_MASTER_LIST_HOST", CConfigLoader::GetMasterListHost());
	pState->listings[0].strRequest = MasterListRequest(pState->listings[0].strHost, usPort);
	pState->listings[1] = MakeListing("GS_LISTING_REPORT_HOST", CConfigLoader::GetListingReportHost());
	pState->listings[1].strRequest = ListingReportRequest(pState->listings[1].strHost, usPort);
	const char* szListenIP = CConfigLoader::GetListenIP();
	if (szListenIP[0]) {
		// An address that is not IPv4 text fails to bind, which skips the request.
		pState->bBind = true;
		pState->local.sin_family = AF_INET;
		pState->bBindable = inet_pton(AF_INET, szListenIP, &pState->local.sin_addr) == 1;
	}
	try {
		s_thread.thread = std::thread(AnnounceThread, pState);
	} catch (const std::system_error&) {
		return;
	}
	s_pState = std::move(pState);
}

void CAnnounce::Announce()
{
	if (s_pState && !s_pState->Stopping())
		Round(*s_pState);
}

void CAnnounce::Close()
{
	std::shared_ptr<AnnouncerState> pState = std::move(s_pState);
	if (!pState)
		return;
	bool bResolving = false;
	{
		std::lock_guard<std::mutex> lock(pState->mutex);
		pState->bStop = true;
		bResolving = pState->bResolving;
	}
	const uint64_t one = 1;
	[[maybe_unused]] ssize_t n = write(pState->iWake, &one, sizeof(one));
	if (!s_thread.thread.joinable())
		return;
	if (bResolving)
		s_thread.thread.detach();
	else
		s_thread.thread.join();
}

uint32_t CAnnounce::GetLastUpdate()
{
	return s_uiLastUpdate;
}

uint32_t CAnnounce::GetChecks()
{
	return s_uiChecks;
}

uint32_t CAnnounce::GetRounds()
{
	return s_uiRounds;
}
