// The server binary started with standard streams closed, as "./server 0<&- &" or a
// process manager may start it: none of its sockets or files takes their numbers, so
// datagrams to either port are never read as console commands, and players, queries
// and the console's own input are served as with the streams open.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "EndToEndFixture.h"
#include "QueryProbe.h"

namespace {

struct StreamsCase {
	const char* name;
	std::vector<int> closed;
	// Standard input a pipe the test types into.
	bool consoleInput = false;
};

void PrintTo(const StreamsCase& c, std::ostream* os)
{
	*os << c.name;
}

class StandardStreamsTest : public ::testing::TestWithParam<StreamsCase> {};

std::string ReadFile(const std::string& path)
{
	std::ifstream in(path);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

QueryBytes Text(const std::string& text)
{
	return QueryBytes(text.begin(), text.end());
}

TEST_P(StandardStreamsTest, NoSocketTakesAStandardNumberAndDatagramsAreNeverCommands)
{
	const StreamsCase& c = GetParam();
	bot::ServerProcess server;
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	options.rcon = true;
	options.closedStreams = c.closed;
	options.consoleInput = c.consoleInput;
	ASSERT_TRUE(server.Start(options)) << server.Error();

	std::map<int, std::string> fds = server.Descriptors();
	for (int fd : {0, 1, 2}) {
		ASSERT_TRUE(fds.count(fd)) << fd;
		EXPECT_EQ(fds[fd].rfind("socket:", 0), std::string::npos) << fd << " is " << fds[fd];
		if (std::find(c.closed.begin(), c.closed.end(), fd) != c.closed.end()) {
			EXPECT_EQ(fds[fd], "/dev/null") << fd;
		}
	}
	// The console starts after the game port; its banner may not be readable.
	std::vector<uint16_t> ports;
	for (int i = 0; i < 500 && (ports = server.UdpPorts()).size() < 2; ++i)
		usleep(20000);
	ASSERT_EQ(ports.size(), 2u) << "the game port and the console port";
	ASSERT_NE(std::find(ports.begin(), ports.end(), server.Port()), ports.end());
	const uint16_t usConsole = ports[0] == server.Port() ? ports[1] : ports[0];

	QueryProbe probe;
	for (uint16_t port : {server.Port(), usConsole})
		for (const char* command : {"banip 10.9.8.7\n", "banip 10.9.8.6", "quit\n", "quit"})
			probe.Send(port, Text(command));
	// Answered in order, so the datagrams before them have been handled.
	for (uint16_t port : {server.Port(), usConsole})
		EXPECT_EQ(probe.Exchange(port, {QueryDatagram('i'), QueryDatagram('c')}).size(), 2u) << port;

	std::unique_ptr<bot::Bot> ann = Joined(server.Port(), "Ann");
	std::unique_ptr<bot::Bot> ben = Joined(server.Port(), "Ben");
	EXPECT_TRUE(server.Running());
	EXPECT_EQ(ReadFile(server.Folder() + "/bans.lst").find("10.9.8"), std::string::npos);

	if (c.consoleInput) {
		ASSERT_TRUE(server.Type("banip 10.1.1.1"));
		std::string bans;
		for (int i = 0; i < 500 && (bans = ReadFile(server.Folder() + "/bans.lst")).empty(); ++i)
			usleep(20000);
		EXPECT_EQ(bans, "10.1.1.1\n") << "the console still reads its own input";
	}
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

INSTANTIATE_TEST_SUITE_P(Streams, StandardStreamsTest,
                         ::testing::Values(StreamsCase{"InputClosed", {0}},
                                           StreamsCase{"AllClosed", {0, 1, 2}},
                                           StreamsCase{"OutputAndErrorClosed", {1, 2}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
