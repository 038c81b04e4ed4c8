// The built server binary, started in a temporary folder and stopped the three ways
// an operator stops it.
#include "ServerProcess.h"

namespace {

const std::string kStartedBanner = Typed("*** Server started on port 5192 ***");
const std::string kShutdownBanner = Typed("*** Server shutting down... ***");

void ExpectCleanShutdown(ServerProcess& server)
{
	EXPECT_EQ(server.Finish(), 0) << server.Output();
	const std::string& out = server.Output();
	size_t started = out.find(kStartedBanner);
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
	ServerProcess server({}, Input::OpenPipe);
	server.Send("status\nquit\n");
	ExpectCleanShutdown(server);
}

TEST(ServerProcess, SigtermWhileWaitingForInput)
{
	ServerProcess server({"-port", "6001"}, Input::OpenPipe);
	ASSERT_TRUE(server.WaitFor(Typed("*** Server started on port 6001 ***"))) << server.Output();
	server.Signal(SIGTERM);
	EXPECT_EQ(server.Finish(), 0) << server.Output();
	EXPECT_NE(server.Output().find(kShutdownBanner), std::string::npos) << server.Output();
}

TEST(ServerProcess, EndOfInputKeepsRunningUntilSigint)
{
	ServerProcess server({}, Input::EmptyFile);
	ASSERT_TRUE(server.WaitFor(kStartedBanner)) << server.Output();
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	EXPECT_TRUE(server.StillRunning()) << "the end of standard input must not stop the server";
	server.Signal(SIGINT);
	ExpectCleanShutdown(server);
}
