// The real server with configured plug-ins whose Initialize works until the test lets it go: a
// client that connects meanwhile, on the game port or the console port, waits, and once start-up
// is over gets in only past what the plug-ins set up (a password, a gate kicking in PlayerJoin),
// heard by every plug-in; server-browser queries are answered all the while.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EndToEnd.h"
#include "EndToEndFixture.h"
#include "QueryProbe.h"

namespace {

using e2e::OutputShows;

// Long enough for a loopback handshake many times over; the plug-in holds its load for as long
// as the test wants, so a client let in meanwhile would have been let in by then.
constexpr uint32_t kHeldWindowMs = 500;

struct Plugin {
	const char* name;
	const char* built;
};

class StartupTest : public ::testing::Test {
protected:
	// Starts the server on these plug-ins, in this order, and waits until the first says it is
	// loading: from then on it waits for LetGo.
	void StartLoading(const std::vector<Plugin>& plugins, bool bRcon = false)
	{
		bot::ServerOptions options;
		options.binary = SERVER_BINARY;
		options.rcon = bRcon;
		for (const Plugin& p : plugins) {
			options.extraElements += std::string("<plugin>") + p.name + "</plugin>\n";
			options.files.emplace_back(p.built, std::string("Plugins/") + p.name + ".so");
		}
		ASSERT_TRUE(m_server.Start(options)) << m_server.Error();
		ASSERT_TRUE(OutputShows(m_server, std::string(plugins[0].name) + " loading")) << m_server.Output();
	}
	void LetGo(const std::string& name)
	{
		std::ofstream(std::filesystem::path(m_server.Folder()) / (name + ".go")) << "go\n";
		ASSERT_TRUE(OutputShows(m_server, name + " ready")) << m_server.Output();
	}
	// A client connecting now, with no outcome yet; "" when it had one (its name is in the trace).
	static std::unique_ptr<bot::Bot> Held(uint16_t usPort, const char* szPassword = nullptr)
	{
		std::unique_ptr<bot::Bot> b = bot::Bot::Create();
		EXPECT_NE(b, nullptr);
		std::string outcome = b->Connect("127.0.0.1", usPort, szPassword, kHeldWindowMs);
		EXPECT_EQ(outcome, "") << "an outcome while the plug-ins load";
		return b;
	}
	// The outcome of a connect under way: the name of its event, "" when none came.
	static std::string Outcome(bot::Bot& b)
	{
		for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait);
		     std::chrono::steady_clock::now() < until;) {
			b.Poll();
			for (const char* szName : {"ConnectionAccepted", "InvalidPassword", "ServerFull", "ConnectionBanned",
			                           "ConnectionAttemptFailed"})
				if (b.WaitFor(szName, 0))
					return szName;
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return "";
	}
	void TearDown() override
	{
		EXPECT_EQ(m_server.Stop(), 0);
		EXPECT_FALSE(bot::HasSanitizerReport(m_server.Output())) << m_server.Output();
	}

	bot::ServerProcess m_server;
};

// The password a plug-in sets in Initialize is asked of the client that connected before it was
// set, and of every client after; queries are answered while the plug-in loads.
TEST_F(StartupTest, APasswordSetInInitializeGuardsAClientThatConnectedDuringTheLoad)
{
	StartLoading({{"startup_password", STARTUP_PASSWORD_PLUGIN}});
	QueryProbe probe;
	EXPECT_EQ(probe.Exchange(m_server.Port(), {QueryDatagram('i')}).size(), 1u) << "a query while loading";
	std::unique_ptr<bot::Bot> early = Held(m_server.Port());
	LetGo("startup_password");
	EXPECT_EQ(Outcome(*early), "InvalidPassword");

	std::unique_ptr<bot::Bot> late = bot::Bot::Create();
	EXPECT_EQ(late->Connect("127.0.0.1", m_server.Port(), nullptr, kWait), "InvalidPassword");
	std::unique_ptr<bot::Bot> knowing = Connected(m_server.Port(), "secret");
	EXPECT_TRUE(knowing->Join("knowing", kWait));
	EXPECT_TRUE(OutputShows(m_server, "startup_password heard PlayerJoin knowing")) << m_server.Output();
	EXPECT_EQ(m_server.Output().find("heard PlayerConnect 1"), std::string::npos) << m_server.Output();
}

// A gate that kicks unknown names in PlayerJoin sees the join of a player who connected while it
// loaded, and kicks it; a known name stays.
TEST_F(StartupTest, AGatePluginKicksAPlayerWhoConnectedDuringItsLoad)
{
	StartLoading({{"startup_gate", STARTUP_GATE_PLUGIN}});
	std::unique_ptr<bot::Bot> stranger = Held(m_server.Port());
	std::unique_ptr<bot::Bot> known = Held(m_server.Port());
	LetGo("startup_gate");
	ASSERT_EQ(Outcome(*stranger), "ConnectionAccepted");
	ASSERT_EQ(Outcome(*known), "ConnectionAccepted");
	ASSERT_TRUE(stranger->Join("stranger", kWait));
	ASSERT_TRUE(known->Join("friend", kWait));
	EXPECT_TRUE(stranger->WaitFor("Disconnected", kWait)) << m_server.Output();
	EXPECT_TRUE(OutputShows(m_server, "Kicked [stranger]")) << m_server.Output();
	EXPECT_TRUE(known->Silent("Disconnected", 200));
	EXPECT_TRUE(known->IsConnected());
}

// Every configured plug-in hears the connect and join of a player who connected while the first
// still loaded; a console that connected then is let in once start-up is over.
TEST_F(StartupTest, EveryPluginHearsAPlayerWhoConnectedWhileTheFirstLoaded)
{
	StartLoading({{"startup_slow", STARTUP_SLOW_PLUGIN}, {"startup_listener", STARTUP_LISTENER_PLUGIN}}, true);
	uint16_t usRconPort = m_server.RconPort();
	ASSERT_NE(usRconPort, 0) << m_server.Output();
	std::unique_ptr<bot::Bot> player = Held(m_server.Port());
	std::unique_ptr<bot::Bot> console = Held(usRconPort, "test-admin-password");
	LetGo("startup_slow");
	ASSERT_EQ(Outcome(*player), "ConnectionAccepted");
	EXPECT_EQ(Outcome(*console), "ConnectionAccepted");
	ASSERT_TRUE(player->Join("early", kWait));
	for (const char* szLine : {"startup_slow heard PlayerConnect 0", "startup_listener heard PlayerConnect 0",
	                           "startup_slow heard PlayerJoin early", "startup_listener heard PlayerJoin early"})
		EXPECT_TRUE(OutputShows(m_server, szLine)) << szLine << "\n" << m_server.Output();
	const std::string output = m_server.Output();
	EXPECT_LT(output.find("startup_listener ready"), output.find("heard PlayerConnect")) << output;
}

// A quit typed while a configured plug-in's Initialize works is heard at once: no later plug-in
// starts, and once Initialize returns the server ends in order. An Initialize that does not
// return within the stop's wait ends it with status 2 and the lines that name it.
TEST(StartupStopTest, AQuitTypedWhileAPluginInitializesIsHeard)
{
	for (bool bReturns : {true, false}) {
		bot::ServerOptions options;
		options.binary = SERVER_BINARY;
		options.consoleInput = true;
		for (const Plugin& p :
		     {Plugin{"startup_slow", STARTUP_SLOW_PLUGIN}, Plugin{"startup_listener", STARTUP_LISTENER_PLUGIN}}) {
			options.extraElements += std::string("<plugin>") + p.name + "</plugin>\n";
			options.files.emplace_back(p.built, std::string("Plugins/") + p.name + ".so");
		}
		bot::ServerProcess server;
		ASSERT_TRUE(server.Start(options)) << server.Error();
		ASSERT_TRUE(OutputShows(server, "startup_slow loading")) << server.Output();
		ASSERT_TRUE(server.Type("quit"));
		if (bReturns) {
			// Time for the line to be read, so the quit comes first.
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
			std::ofstream(std::filesystem::path(server.Folder()) / "startup_slow.go") << "go\n";
		}
		for (int waited = 0; waited < e2e::kWaitMs && server.Running(); waited += 20)
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		EXPECT_FALSE(server.Running()) << "quit was not heard\n" << server.Output();
		const int iStatus = server.Stop();
		const std::string output = server.Output();
		EXPECT_EQ(output.find("startup_listener ready"), std::string::npos) << output;
		if (bReturns) {
			EXPECT_EQ(iStatus, 0) << output;
			EXPECT_NE(output.find("startup_slow ready"), std::string::npos) << output;
			EXPECT_EQ(output.find("cannot stop in order"), std::string::npos) << output;
		} else {
			EXPECT_EQ(iStatus, 2) << output;
			EXPECT_NE(output.find("The server cannot stop in order: the main thread has not begun the shutdown 5 s "
			                      "after the stop (the Initialize of the plug-in startup_slow has not returned)"),
			          std::string::npos)
				<< output;
			EXPECT_NE(output.find("Exiting now: the scripts still loaded get no onScriptUnload"), std::string::npos)
				<< output;
		}
		EXPECT_FALSE(bot::HasSanitizerReport(output)) << output;
	}
}

} // namespace
