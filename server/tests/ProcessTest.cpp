// The built server binary, started in a temporary folder and stopped the three ways
// an operator stops it; and the owner's numbers (ports, player limit, car colour models)
// at their bounds, as the running server takes them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QueryProbe.h"

namespace {

// Only guards against a hung server; no test depends on how fast it is.
constexpr auto kHangGuard = std::chrono::seconds(60);

// Text as a banner types it, one coloured character at a time.
std::string TypedChars(const std::string& text)
{
	std::string out;
	for (char c : text)
		out += std::string("\x1b[37;22m") + c;
	return out;
}

std::string Typed(const std::string& text)
{
	return TypedChars(text) + "\x1b[0;1m\x1b[0m\n";
}

const std::string kStartedBanner = Typed("*** Server started on port 5192 ***");
const std::string kShutdownBanner = Typed("*** Server shutting down... ***");

enum class Input { OpenPipe, EmptyFile };

class ServerProcess {
public:
	// files: name and contents of each file to write into the server's folder first.
	ServerProcess(const std::vector<std::string>& args, Input input,
	              const std::vector<std::pair<std::string, std::string>>& files = {})
	{
		char dirTemplate[] = "/tmp/server_test_XXXXXX";
		m_dir = mkdtemp(dirTemplate);
		for (const auto& [name, text] : files)
			std::ofstream(m_dir + "/" + name, std::ios::binary) << text;
		int out[2], in[2] = {-1, -1};
		// Close-on-exec, so the server holds no end but the ones it is given.
		EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
		if (input == Input::OpenPipe) {
			EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
		}
		m_pid = fork();
		if (m_pid == 0) {
			if (chdir(m_dir.c_str()) != 0)
				_exit(126);
			int stdinFd = input == Input::OpenPipe ? in[0] : open("/dev/null", O_RDONLY);
			dup2(stdinFd, STDIN_FILENO);
			dup2(out[1], STDOUT_FILENO);
			// Some runs have no configuration, where Announce is on: the listing hosts
			// are this machine's discard port.
			setenv("GS_MASTER_LIST_HOST", "127.0.0.1:9", 1);
			setenv("GS_LISTING_REPORT_HOST", "127.0.0.1:9", 1);
			std::vector<char*> argv{const_cast<char*>(SERVER_BINARY)};
			for (const std::string& a : args)
				argv.push_back(const_cast<char*>(a.c_str()));
			argv.push_back(nullptr);
			execv(SERVER_BINARY, argv.data());
			_exit(127);
		}
		close(out[1]);
		m_out = out[0];
		if (input == Input::OpenPipe) {
			close(in[0]);
			m_in = in[1];
		}
	}

	~ServerProcess()
	{
		if (m_pid > 0 && !m_bReaped) {
			kill(m_pid, SIGKILL);
			waitpid(m_pid, nullptr, 0);
		}
		if (m_in >= 0)
			close(m_in);
		if (m_out >= 0)
			close(m_out);
		std::string command = "rm -rf '" + m_dir + "'";
		EXPECT_EQ(system(command.c_str()), 0);
	}

	// Reads output until it holds text; false at end of output or on a hang.
	bool WaitFor(const std::string& text)
	{
		return WaitUntil([&](const std::string& out) { return out.find(text) != std::string::npos; });
	}
	bool WaitUntil(const std::function<bool(const std::string&)>& done)
	{
		auto deadline = std::chrono::steady_clock::now() + kHangGuard;
		while (!done(m_output)) {
			if (std::chrono::steady_clock::now() > deadline || !ReadSome())
				return false;
		}
		return true;
	}

	void Send(const std::string& text) { ASSERT_EQ(write(m_in, text.data(), text.size()), (ssize_t)text.size()); }
	void Signal(int sig) { kill(m_pid, sig); }

	bool StillRunning() { return waitpid(m_pid, nullptr, WNOHANG) == 0; }

	// Reads to the end of output and returns the exit status, -1 on a hang or a crash.
	int Finish()
	{
		auto deadline = std::chrono::steady_clock::now() + kHangGuard;
		while (ReadSome())
			if (std::chrono::steady_clock::now() > deadline)
				return -1;
		int status = 0;
		waitpid(m_pid, &status, 0);
		m_bReaped = true;
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

	const std::string& Output() const { return m_output; }
	const std::string& Folder() const { return m_dir; }

	// Closes our end of the server's output, as a log reader that went away.
	void CloseOutput()
	{
		close(m_out);
		m_out = -1;
	}

	// The exit status without reading output, -1 on a hang or a crash.
	int Wait()
	{
		int status = 0;
		for (auto deadline = std::chrono::steady_clock::now() + kHangGuard;;) {
			pid_t done = waitpid(m_pid, &status, WNOHANG);
			if (done == m_pid)
				break;
			if (done < 0 || std::chrono::steady_clock::now() > deadline)
				return -1;
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		m_bReaped = true;
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

private:
	bool ReadSome()
	{
		pollfd pfd{m_out, POLLIN, 0};
		if (poll(&pfd, 1, 1000) == 0)
			return true;
		char buf[4096];
		ssize_t n = read(m_out, buf, sizeof(buf));
		if (n <= 0)
			return false;
		m_output.append(buf, static_cast<size_t>(n));
		return true;
	}

	std::string m_dir;
	pid_t m_pid = -1;
	int m_out = -1;
	int m_in = -1;
	bool m_bReaped = false;
	std::string m_output;
};

// Tests that need no particular port take one of their own, so that runs beside other
// servers on this machine (another test binary, a developer's server) never collide.
std::string OwnPort(int offset)
{
	return std::to_string(20000 + (getpid() * 4 + offset) % 20000);
}

std::string StartedBanner(const std::string& port)
{
	return Typed("*** Server started on port " + port + " ***");
}

void ExpectCleanShutdown(ServerProcess& server, const std::string& startedBanner = kStartedBanner)
{
	EXPECT_EQ(server.Finish(), 0) << server.Output();
	const std::string& out = server.Output();
	size_t started = out.find(startedBanner);
	size_t shutdown = out.find(kShutdownBanner);
	EXPECT_NE(started, std::string::npos) << out;
	EXPECT_NE(shutdown, std::string::npos) << out;
	EXPECT_LT(started, shutdown) << out;
	EXPECT_EQ(out.substr(out.size() - kShutdownBanner.size()), kShutdownBanner) << "shutdown banner comes last";
}

} // namespace

TEST(ServerProcess, NoInputWarnsOfMissingConfigAndStopsOnSigterm)
{
	ServerProcess server({"-noinput"}, Input::OpenPipe);
	ASSERT_TRUE(server.WaitFor(kStartedBanner)) << server.Output();
	EXPECT_EQ(server.Output().find("\x1b[31;1mWARNING: \x1b[0;1mConfig file not found (./server.conf), "
	                               "Starting with default options...\x1b[0m\n"),
	          0u)
	    << server.Output();
	server.Signal(SIGTERM);
	ExpectCleanShutdown(server);
}

TEST(ServerProcess, QuitOnStandardInput)
{
	const std::string port = OwnPort(1);
	ServerProcess server({"-port", port}, Input::OpenPipe);
	server.Send("status\nquit\n");
	ExpectCleanShutdown(server, StartedBanner(port));
}

TEST(ServerProcess, SigtermWhileWaitingForInput)
{
	const std::string port = OwnPort(2);
	ServerProcess server({"-port", port}, Input::OpenPipe);
	ASSERT_TRUE(server.WaitFor(StartedBanner(port))) << server.Output();
	server.Signal(SIGTERM);
	EXPECT_EQ(server.Finish(), 0) << server.Output();
	EXPECT_NE(server.Output().find(kShutdownBanner), std::string::npos) << server.Output();
}

TEST(ServerProcess, EndOfInputKeepsRunningUntilSigint)
{
	const std::string port = OwnPort(3);
	ServerProcess server({"-port", port}, Input::EmptyFile);
	ASSERT_TRUE(server.WaitFor(StartedBanner(port))) << server.Output();
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	EXPECT_TRUE(server.StillRunning()) << "the end of standard input must not stop the server";
	server.Signal(SIGINT);
	ExpectCleanShutdown(server, StartedBanner(port));
}

TEST(ServerProcess, ConsoleLinesReachTheConfiguredScriptAndReloadIt)
{
	const std::string port = OwnPort(4);
	ServerProcess server({"-port", port}, Input::OpenPipe,
	                     {{"server.conf", "<Settings><ServerName>S</ServerName></Settings>\n"
	                                      "<script>console.nut</script>\n"},
	                      {"console.nut", "function onScriptLoad() { print(\"console.nut loaded\"); }\n"
	                                      "function onScriptUnload() { print(\"console.nut unloaded\"); }\n"
	                                      "function onConsoleInput(command, arguments) {\n"
	                                      "  print(\"input \" + command + \" \" + arguments);\n"
	                                      "}\n"}});
	server.Send("hello there\nreload_scripts\nunload_script console.nut\nquit\n");
	ExpectCleanShutdown(server, StartedBanner(port));
	const std::string& out = server.Output();
	size_t at = 0;
	for (const char* text : {"console.nut loaded", "input hello there", "console.nut unloaded", "console.nut loaded",
	                         "console.nut unloaded", "console.nut has been unloaded successfully"}) {
		size_t found = out.find(text, at);
		ASSERT_NE(found, std::string::npos) << "missing in order: " << text << "\n" << out;
		at = found + 1;
	}
}

// The reader of the server's output goes away; the console lines that follow are lost, but
// the server still runs its shutdown, unload events included, and exits cleanly.
TEST(ServerProcess, ClosedOutputPipeStillShutsDownInOrder)
{
	const std::string port = OwnPort(5);
	ServerProcess server({"-port", port}, Input::OpenPipe,
	                     {{"server.conf", "<script>unload.nut</script>\n"},
	                      {"unload.nut", "function onScriptUnload() {\n"
	                                     "  print(\"going\");\n"
	                                     "  local f = file(\"unloaded.txt\", \"w\"); f.writen(1, 'c'); f.close();\n"
	                                     "}\n"}});
	ASSERT_TRUE(server.WaitFor(StartedBanner(port))) << server.Output();
	server.CloseOutput();
	server.Send("say nobody reads this\nquit\n");
	EXPECT_EQ(server.Wait(), 0);
	EXPECT_EQ(access((server.Folder() + "/unloaded.txt").c_str(), F_OK), 0) << "the unload event did not run";
}

namespace {

// The output without its colour sequences (banners are typed one coloured character at a time).
std::string Plain(const std::string& text)
{
	std::string plain;
	for (size_t i = 0; i < text.size(); ++i) {
		if (text[i] == '\x1b') {
			i = text.find('m', i);
			if (i == std::string::npos)
				break;
			continue;
		}
		plain += text[i];
	}
	return plain;
}

// The port a banner such as "*** Server started on port N ***" names; -1 when it never comes.
int BannerPort(ServerProcess& server, const std::string& strBanner)
{
	const std::string prefix = TypedChars("*** " + strBanner + " on port ");
	const std::string end = "\x1b[0;1m\x1b[0m\n";
	size_t at = std::string::npos;
	bool bDone = server.WaitUntil([&](const std::string& out) {
		at = out.find(prefix);
		return at != std::string::npos && out.find(end, at) != std::string::npos;
	});
	if (!bDone)
		return -1;
	std::string banner = server.Output().substr(at, server.Output().find(end, at) - at);
	return atoi(Plain(banner).substr(Plain(prefix).size()).c_str());
}

// Whether the server answers a browser's ping on that port.
bool AnswersOn(int port)
{
	QueryProbe probe;
	probe.Send(static_cast<uint16_t>(port), QueryDatagram('p'));
	std::optional<QueryReply> reply = probe.Receive(10000);
	return reply && reply->bytes == QueryDatagram('p');
}

// The player limit the server advertises.
int AdvertisedLimit(int port)
{
	QueryProbe probe;
	probe.Send(static_cast<uint16_t>(port), QueryDatagram('i'));
	std::optional<QueryReply> reply = probe.Receive(10000);
	if (!reply || reply->bytes.size() < 16)
		return -1;
	return reply->bytes[14] | reply->bytes[15] << 8;
}

std::string Conf(const std::string& strSettings, const std::string& strElements = "")
{
	return "<Settings><ServerName>S</ServerName><AdminPassword>numbers-test</AdminPassword>"
	       "<Announce>false</Announce>" + strSettings + "</Settings>\n" + strElements;
}

} // namespace

// Port 0 leaves the choice to the system; the banners then name the port bound, which answers.
TEST(ServerProcess, ASystemPickedPortIsThePortPrintedAndAnswered)
{
	ServerProcess server({"-noinput"}, Input::OpenPipe,
	                     {{"server.conf", Conf("<ListenIP>127.0.0.1</ListenIP><ListenPort>0</ListenPort>"
	                                           "<RconPort>0</RconPort>")}});
	int game = BannerPort(server, "Server started");
	int console = BannerPort(server, "Remote Console started");
	ASSERT_GT(game, 0) << server.Output();
	ASSERT_GT(console, 0) << server.Output();
	EXPECT_NE(game, console);
	EXPECT_TRUE(AnswersOn(game));
	EXPECT_TRUE(AnswersOn(console));
	EXPECT_EQ(Plain(server.Output()).find("port 0 "), std::string::npos) << server.Output();
	server.Signal(SIGTERM);
	EXPECT_EQ(server.Finish(), 0) << server.Output();
}

// A port number above 65535 is refused with a line, never cut to its low 16 bits (65536 is not
// port 0): from server.conf the default stands, from -port the configured port.
TEST(ServerProcess, APortAboveTheRangeIsRefusedWithALine)
{
	const std::string port = OwnPort(6);
	{
		ServerProcess server({"-noinput", "-port", port}, Input::OpenPipe,
		                     {{"server.conf", Conf("<ListenPort>65536</ListenPort><RconPort>70000</RconPort>"
		                                           "<RconEnabled>false</RconEnabled>")}});
		ASSERT_TRUE(server.WaitFor(StartedBanner(port))) << server.Output();
		const std::string out = Plain(server.Output());
		for (const char* line : {"Error: 'ListenPort' 65536 in ./server.conf is not a port (0 to 65535) - Using 5192\n",
		                         "Error: 'RconPort' 70000 in ./server.conf is not a port (0 to 65535) - Using 5315\n"})
			EXPECT_NE(out.find(line), std::string::npos) << line << out;
		EXPECT_TRUE(AnswersOn(std::stoi(port)));
		server.Signal(SIGTERM);
		EXPECT_EQ(server.Finish(), 0) << server.Output();
	}
	ServerProcess server({"-noinput", "-port", "65536"}, Input::OpenPipe,
	                     {{"server.conf", Conf("<ListenPort>" + port + "</ListenPort><RconEnabled>false</RconEnabled>")}});
	ASSERT_TRUE(server.WaitFor(StartedBanner(port))) << server.Output();
	EXPECT_NE(Plain(server.Output()).find("WARNING: -port 65536 is not a port (1 to 65535): the configured port is kept\n"),
	          std::string::npos)
	    << server.Output();
	EXPECT_TRUE(AnswersOn(std::stoi(port)));
	server.Signal(SIGTERM);
	EXPECT_EQ(server.Finish(), 0) << server.Output();
}

// -maxplayers only ever lowers MaxPlayers: a number at or above it leaves it, never its low byte
// (256 is not 0, 300 not 44); a value that is no number is refused with a line.
TEST(ServerProcess, MaxPlayersOnTheCommandLineOnlyLowersTheLimit)
{
	const struct {
		int configured;
		const char* szValue;
		int advertised;
		const char* szLine;
	} cases[] = {
		{32, "256", 32, nullptr},
		{50, "300", 50, nullptr},
		{32, "32", 32, nullptr},
		{32, "10", 10, nullptr},
		{32, "ten", 32, "WARNING: -maxplayers ten is not a number: the player limit is kept\n"},
	};
	const std::string port = OwnPort(7);
	for (const auto& c : cases) {
		SCOPED_TRACE(c.szValue);
		ServerProcess server({"-noinput", "-port", port, "-maxplayers", c.szValue}, Input::OpenPipe,
		                     {{"server.conf", Conf("<MaxPlayers>" + std::to_string(c.configured) +
		                                           "</MaxPlayers><RconEnabled>false</RconEnabled>")}});
		ASSERT_TRUE(server.WaitFor(StartedBanner(port))) << server.Output();
		EXPECT_EQ(AdvertisedLimit(std::stoi(port)), c.advertised);
		EXPECT_EQ(Plain(server.Output()).find("WARNING: -maxplayers") != std::string::npos, c.szLine != nullptr);
		if (c.szLine) {
			EXPECT_NE(Plain(server.Output()).find(c.szLine), std::string::npos) << server.Output();
		}
		server.Signal(SIGTERM);
		EXPECT_EQ(server.Finish(), 0) << server.Output();
	}
}

// A carcols.conf model or colour beyond a byte is ignored, and a vehicle with one is skipped
// with a line: never applied to the model or colour of its low 8 bits (397 is not 141).
TEST(ServerProcess, CarColourNumbersBeyondAByteAreNeverCut)
{
	const std::string port = OwnPort(8);
	ServerProcess server(
		{"-noinput", "-port", port}, Input::OpenPipe,
		{{"carcols.conf", "<Colours model=\"397\" col1=\"7\" col2=\"8\" />\n"
		                  "<Colours model=\"130\" col1=\"3\" col2=\"4\" />\n"
		                  "<Colours model=\"386\" col1=\"9\" col2=\"9\" />\n"
		                  "<Colours model=\"130\" col1=\"300\" col2=\"9\" />\n"},
		 {"server.conf", Conf("<RconEnabled>false</RconEnabled>",
		                      "<Vehicle model=\"141\" col1=\"255\" col2=\"255\"/>\n"
		                      "<Vehicle model=\"130\" col1=\"255\" col2=\"255\"/>\n"
		                      "<Vehicle model=\"397\" col1=\"1\" col2=\"2\"/>\n"
		                      "<script>colours.nut</script>\n")},
		 {"colours.nut", "function onScriptLoad() {\n"
		                 "  for (local id = 1; id <= 3; ++id) {\n"
		                 "    local v = FindVehicle(id);\n"
		                 "    print(v ? \"vehicle \" + id + \" model \" + v.Model + \" colours \" + v.Colour1 + \" \" + "
		                 "v.Colour2 : \"vehicle \" + id + \" none\");\n"
		                 "  }\n"
		                 "}\n"}});
	ASSERT_TRUE(server.WaitFor(StartedBanner(port))) << server.Output();
	const std::string out = Plain(server.Output());
	for (const char* line : {"vehicle 1 model 141 colours 0 0\n", "vehicle 2 model 130 colours 3 4\n", "vehicle 3 none\n",
	                         "WARNING: <Vehicle> with model=\"397\" in ./server.conf skipped: model is 0 to 255\n"})
		EXPECT_NE(out.find(line), std::string::npos) << line << out;
	server.Signal(SIGTERM);
	EXPECT_EQ(server.Finish(), 0) << server.Output();
}
