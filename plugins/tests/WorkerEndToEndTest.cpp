// The real server with plug-ins whose own thread calls the table all the time, busy or pausing
// 1 ms between calls, and whose Shutdown joins that thread: no Initialize or Shutdown waits on the
// server's lock, so a refused load (at start-up and on "load_plugin") and the stop both end.
#include <signal.h>

#include <chrono>
#include <thread>

#include "EndToEnd.h"
#include "EndToEndFixture.h"

namespace {

using e2e::OutputShows;

size_t Count(const std::string& text, const std::string& part)
{
	size_t n = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
		++n;
	return n;
}

// Only a guard against a hung server: the wait ends as soon as the line is there n times.
bool OutputCounts(const bot::ServerProcess& server, const std::string& text, size_t n)
{
	for (int waited = 0; waited < e2e::kWaitMs; waited += 20) {
		if (Count(server.Output(), text) >= n)
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return false;
}

bool Ended(bot::ServerProcess& server)
{
	for (int waited = 0; waited < e2e::kWaitMs && server.Running(); waited += 20)
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	return !server.Running();
}

class WorkerSuite : public ::testing::TestWithParam<const char*> {};

// The accepted worker's Shutdown comes at exit, once the table is closed: its last call wrote
// nothing. The refused one's comes while the server runs on, and its call worked.
TEST_P(WorkerSuite, TheStopEndsTheServerWhileAWorkerThreadCalls)
{
	const std::string worker = GetParam();
	const std::string refused = "worker_refusing thread joined after some calls, table open";
	const struct {
		const char* how;
		int signal; // 0: the console's "quit"
	} stops[] = {
		{"quit", 0}, {"quit", 0}, {"quit", 0}, {"quit", 0}, {"quit", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT},
	};
	int run = 0;
	for (const auto& stop : stops) {
		SCOPED_TRACE(std::string(stop.how) + ", run " + std::to_string(++run));
		bot::ServerProcess server;
		bot::ServerOptions options;
		options.binary = SERVER_BINARY;
		options.consoleInput = true;
		options.extraElements = "<plugin>" + worker + "</plugin>\n<plugin>worker_refusing</plugin>\n";
		const char* szBuilt = worker == "worker_busy" ? WORKER_BUSY_PLUGIN : WORKER_SLEEPER_PLUGIN;
		options.files = {{szBuilt, "Plugins/" + worker + ".so"}, {WORKER_REFUSING_PLUGIN, "Plugins/worker_refusing.so"}};
		ASSERT_TRUE(server.Start(options)) << server.Error();
		ASSERT_TRUE(OutputShows(server, worker + " thread running")) << server.Output();
		ASSERT_TRUE(OutputCounts(server, refused, 1)) << server.Output();
		ASSERT_TRUE(server.Type("load_plugin worker_refusing"));
		ASSERT_TRUE(OutputCounts(server, refused, 2)) << server.Output();

		if (stop.signal)
			ASSERT_EQ(kill(server.Pid(), stop.signal), 0);
		else
			ASSERT_TRUE(server.Type("quit"));
		EXPECT_TRUE(Ended(server)) << server.Output();
		EXPECT_EQ(server.Stop(), 0);
		const std::string output = server.Output();
		EXPECT_EQ(Count(output, worker + " thread joined after some calls, table closed"), 1u) << output;
		EXPECT_EQ(Count(output, "worker_refusing thread running"), 2u) << output;
		EXPECT_EQ(Count(output, "never came back"), 0u) << output;
		EXPECT_FALSE(bot::HasSanitizerReport(output)) << output;
	}
}

INSTANTIATE_TEST_SUITE_P(Workers, WorkerSuite, ::testing::Values("worker_busy", "worker_sleeper"));

} // namespace
