// The server binary with standard output and error a pipe whose reader stops reading, as
// "./server | less" left on its first page or a log collector that stalls, while a script
// prints lines as fast as its timer runs: play goes on meanwhile, and once the reader reads
// again the lines come in order, with one line that counts those the backlog could not hold.
// The stall lasts CONSOLE_STALL_SECONDS (default 8).
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EndToEndFixture.h"
#include "GameplayMessages.h"
#include "QueryProbe.h"

namespace {

using bot::Bot;
using bot::Message;

// Six long lines every network turn (and now and then one on standard error, the same
// pipe): the pipe is full within a second or two and the backlog some seconds later.
const char kScript[] = "run <- 0;\n"
                       "pad <- \"\";\n"
                       "for (local i = 0; i < 200; i++) pad += \"x\";\n"
                       "function onServerStart() { NewTimer(\"Tick\", 0, 0); }\n"
                       "function Tick() {\n"
                       "  run++;\n"
                       "  for (local k = 0; k < 6; k++) print(\"tick \" + (run * 6 + k) + \" \" + pad);\n"
                       "  if (run % 20) return;\n"
                       "  local b = blob();\n"
                       "  foreach (c in \"stderr \" + run / 20 + \"\\n\") b.writen(c, 'c');\n"
                       "  stderr.writeblob(b);\n"
                       "}\n";

int StallSeconds()
{
	const char* sz = getenv("CONSOLE_STALL_SECONDS");
	int i = sz ? atoi(sz) : 0;
	return i > 0 ? i : 8;
}

// Reads the server's output pipe on a thread of its own, except while paused.
class PipeReader {
public:
	explicit PipeReader(int iFd) : m_iFd(iFd), m_thread([this] { Run(); }) {}
	~PipeReader()
	{
		m_bEnd = true;
		m_thread.join();
	}
	void Pause(bool b) { m_bPaused = b; }
	std::string Text()
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		return m_text;
	}
	// Bytes in the pipe that nobody has read.
	int Unread() const
	{
		int n = 0;
		ioctl(m_iFd, FIONREAD, &n);
		return n;
	}
	bool Ended() const { return m_bEnded; }

private:
	void Run()
	{
		char buf[65536];
		while (!m_bEnd) {
			if (m_bPaused) {
				usleep(10000);
				continue;
			}
			pollfd pfd = {m_iFd, POLLIN, 0};
			if (poll(&pfd, 1, 50) <= 0)
				continue;
			ssize_t n = read(m_iFd, buf, sizeof(buf));
			if (n <= 0) {
				m_bEnded = true;
				return;
			}
			std::lock_guard<std::mutex> lock(m_mutex);
			m_text.append(buf, static_cast<size_t>(n));
		}
	}

	int m_iFd;
	std::atomic<bool> m_bPaused{false};
	std::atomic<bool> m_bEnd{false};
	std::atomic<bool> m_bEnded{false};
	std::mutex m_mutex;
	std::string m_text;
	std::thread m_thread;
};

bool WaitUntil(const std::function<bool()>& done, uint32_t timeoutMs)
{
	for (uint32_t waited = 0; waited < timeoutMs; waited += 20) {
		if (done())
			return true;
		usleep(20000);
	}
	return done();
}

std::vector<std::string> Lines(const std::string& text)
{
	std::vector<std::string> lines;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

// The number after "tick " in a script's line, or -1 for another line.
long TickOf(const std::string& line)
{
	size_t at = line.find("SCRIPT: \x1b[0;1mtick ");
	return at == std::string::npos ? -1 : atol(line.c_str() + at + 19);
}

// The number after "chat " in a chat line, or -1 for another line.
long ChatOf(const std::string& line)
{
	size_t at = line.find("CHAT: ");
	size_t said = line.find("said ", at == std::string::npos ? line.size() : at);
	return said == std::string::npos ? -1 : atol(line.c_str() + said + 5);
}

const char kDroppedPrefix[] = "\x1b[31;1mWARNING: \x1b[0;1m";
const char kDroppedSuffix[] = " console lines were dropped: standard output took none for a while\x1b[0m";

// The number of a line the script wrote to standard error, or -1 for another line.
long ErrorLineOf(const std::string& line)
{
	return line.rfind("stderr ", 0) == 0 ? atol(line.c_str() + 7) : -1;
}

// The number of dropped lines a line counts, or -1 for another line.
long DroppedOf(const std::string& line)
{
	if (line.rfind(kDroppedPrefix, 0) != 0 || line.find(kDroppedSuffix) == std::string::npos)
		return -1;
	return atol(line.c_str() + strlen(kDroppedPrefix));
}

} // namespace

TEST(ConsoleOutput, PlayGoesOnWhileStandardOutputTakesNothing)
{
	const int iStallSeconds = StallSeconds();
	char szDir[] = "/tmp/console-output-e2e-XXXXXX";
	ASSERT_NE(mkdtemp(szDir), nullptr);
	const std::string strScript = std::string(szDir) + "/ticks.nut";
	std::ofstream(strScript) << kScript;
	bot::ServerProcess server;
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	options.outputPipe = true;
	options.files = {{strScript, "ticks.nut"}};
	options.extraElements = "<script>ticks.nut</script>\n";
	ASSERT_TRUE(server.Start(options)) << server.Error();
	PipeReader reader(server.OutputPipe());

	std::unique_ptr<Bot> ann = Joined(server.Port(), "Ann");
	std::unique_ptr<Bot> ben = Joined(server.Port(), "Ben");
	std::unique_ptr<Bot> cid = Joined(server.Port(), "Cid");
	ASSERT_TRUE(WaitUntil([&] { return reader.Text().find("tick ") != std::string::npos; }, kWait));

	reader.Pause(true);
	const int iPipeSize = fcntl(server.OutputPipe(), F_GETPIPE_SZ);
	// Full: half its size at least, and it takes no more.
	int iUnread = -1;
	ASSERT_TRUE(WaitUntil(
		[&] {
			int iBefore = iUnread;
			iUnread = reader.Unread();
			usleep(200000);
			return iUnread >= iPipeSize / 2 && iUnread == iBefore;
		},
		kWait))
		<< "the pipe fills: " << reader.Unread() << " of " << iPipeSize;

	// 20 reports a second from each player, a chat line each half second, a newcomer and a
	// server browser's question halfway.
	for (Bot* b : {ann.get(), ben.get(), cid.get()})
		b->Clear();
	std::map<Bot*, int> relays;
	int iSent = 0, iChats = 0, iChatsHeard = 0;
	std::unique_ptr<Bot> dee;
	bool bQueryAnswered = false;
	const int iTicks = iStallSeconds * 20;
	for (int i = 0; i < iTicks; ++i) {
		ann->SendOnFoot(bot::OnFootAt(1.0f, 2.0f, 3.0f));
		ben->SendOnFoot(bot::OnFootAt(4.0f, 5.0f, 6.0f));
		++iSent;
		if (i % 10 == 0)
			cid->Call("Chat", bot::EncodeText("said " + std::to_string(iChats++)));
		if (i == iTicks / 2) {
			dee = Joined(server.Port(), "Dee");
			QueryProbe probe;
			bQueryAnswered = probe.Exchange(server.Port(), {QueryDatagram('i')}).size() == 1;
		}
		usleep(50000);
		for (Bot* b : {ann.get(), ben.get()}) {
			while (std::optional<Message> m = b->WaitFor("PlayerSync", 0))
				++relays[b];
			while (b->WaitFor("Chat", 0))
				if (b == ann.get())
					++iChatsHeard;
		}
		cid->Poll();
		cid->Clear();
		if (dee) {
			dee->Poll();
			dee->Clear();
		}
	}
	EXPECT_EQ(reader.Unread(), iUnread) << "nothing was read meanwhile";
	// Unreliable over loopback: nearly all arrive; a held server relays a handful.
	EXPECT_GE(relays[ann.get()], iSent / 2);
	EXPECT_GE(relays[ben.get()], iSent / 2);
	EXPECT_GE(iChatsHeard, iChats / 2);
	EXPECT_TRUE(dee && dee->IsConnected()) << "the newcomer is let in";
	EXPECT_TRUE(bQueryAnswered);
	for (Bot* b : {ann.get(), ben.get(), cid.get()})
		EXPECT_TRUE(b->IsConnected());

	reader.Pause(false);
	// Lines printed after the stall come after the count line.
	ASSERT_TRUE(WaitUntil(
		[&] {
			std::vector<std::string> lines = Lines(reader.Text());
			bool bCounted = false;
			for (const std::string& line : lines) {
				bCounted = bCounted || DroppedOf(line) >= 0;
				if (bCounted && TickOf(line) >= 0)
					return true;
			}
			return false;
		},
		kWait));
	ann->Call("Chat", bot::EncodeText("back again"));
	ASSERT_TRUE(WaitUntil([&] { return reader.Text().find("back again") != std::string::npos; }, kWait));
	EXPECT_EQ(server.Stop(), 0);
	ASSERT_TRUE(WaitUntil([&] { return reader.Ended(); }, kWait));

	// In order; where lines were dropped, one line counts them.
	std::vector<std::string> lines = Lines(reader.Text());
	long lLastTick = -1, lLastChat = -1, lLastError = -1, lMissing = 0, lCounted = 0;
	int iCountLines = 0;
	for (const std::string& line : lines) {
		if (long lTick = TickOf(line); lTick >= 0) {
			ASSERT_GT(lTick, lLastTick) << line.substr(0, 40);
			if (lLastTick >= 0 && !iCountLines) {
				ASSERT_EQ(lTick, lLastTick + 1) << "nothing is dropped before the count line";
			}
			if (lLastTick >= 0)
				lMissing += lTick - lLastTick - 1;
			lLastTick = lTick;
		} else if (long lChat = ChatOf(line); lChat >= 0) {
			EXPECT_GT(lChat, lLastChat) << line;
			lMissing += lChat - lLastChat - 1;
			lLastChat = lChat;
		} else if (long lError = ErrorLineOf(line); lError >= 0) {
			ASSERT_GT(lError, lLastError) << line;
			if (lLastError >= 0)
				lMissing += lError - lLastError - 1;
			lLastError = lError;
		} else if (long lDropped = DroppedOf(line); lDropped >= 0) {
			++iCountLines;
			lCounted += lDropped;
		}
	}
	lMissing += iChats - 1 - lLastChat;
	lMissing += lLastTick / 6 / 20 - lLastError; // the script's last run wrote the last tick
	EXPECT_EQ(iCountLines, 1);
	EXPECT_GT(lCounted, 0);
	EXPECT_GE(lLastError, 0) << "the script's standard error reaches the pipe";
	// Besides the ticks, the chat lines and the script's standard error, the newcomer's lines may be among the dropped.
	EXPECT_GE(lCounted, lMissing);
	EXPECT_LE(lCounted, lMissing + 10);
	std::string cmd = std::string("rm -rf '") + szDir + "'";
	EXPECT_EQ(system(cmd.c_str()), 0);
}
