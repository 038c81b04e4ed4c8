// The worked examples of docs/scripting.md, each run as written on the real server binary and
// driven as its text says (a bot's commands and joins, a console line, a TCP client), so an
// example that no longer works fails here. Every example of the document has a driver below.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Bot.h"
#include "EndToEnd.h"
#include "GameplayMessages.h"
#include "LoopbackPeer.h"
#include "ServerProcess.h"

namespace {

using e2e::kWaitMs;
using e2e::OutputShows;

// The examples by name: the squirrel block that follows each "<!-- example: NAME -->".
std::map<std::string, std::string> DocExamples()
{
	// Reads the whole document named by SCRIPTING_DOC into one string. A missing file gives an
	// empty text and so no examples, and EveryExampleHasADriver then fails on the mismatch with
	// kDrivers.
	std::ifstream in(SCRIPTING_DOC);
	std::stringstream text;
	text << in.rdbuf();
	const std::string doc = text.str();
	const std::string marker = "<!-- example: ";
	const std::string fence = "```squirrel\n";
	std::map<std::string, std::string> examples;
	// Each search for a marker starts one character past the previous one, so markers are taken in
	// document order. A later marker with the same name overwrites the earlier entry in the map.
	for (size_t at = doc.find(marker); at != std::string::npos; at = doc.find(marker, at + 1)) {
		size_t nameEnd = doc.find(" -->", at);
		// The fence is searched from the end of the name, so an example is the first squirrel
		// block after its marker, even with prose in between.
		size_t start = doc.find(fence, nameEnd);
		size_t end = doc.find("\n```", start);
		// A marker with no closing " -->", no following fence or no closing fence ends the scan,
		// and markers after it are not read.
		if (nameEnd == std::string::npos || start == std::string::npos || end == std::string::npos)
			break;
		start += fence.size();
		// The name is the text between "<!-- example: " and " -->". The body runs from just past
		// the opening fence through the newline before the closing fence, so it keeps its last
		// newline: "```squirrel\nprint(1)\n```" gives "print(1)\n".
		examples[doc.substr(at + marker.size(), nameEnd - at - marker.size())] = doc.substr(start, end - start + 1);
	}
	return examples;
}

std::string ReadFile(const std::string& strPath)
{
	// Read in binary so that the bytes compare exactly with what the server wrote, such as
	// "Visitor\n2\n". A missing file reads as "".
	std::ifstream in(strPath, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// A folder for the example's own files, removed at the end.
struct TempFolder {
	TempFolder()
	{
		// mkdtemp rewrites the X's in place, so the template must be a writable array and strPath
		// copies the changed text. On failure strPath stays empty and the destructor removes
		// nothing.
		char szTemplate[] = "/tmp/doc-example-XXXXXX";
		strPath = mkdtemp(szTemplate) ? szTemplate : "";
	}
	~TempFolder()
	{
		if (!strPath.empty())
			std::filesystem::remove_all(strPath);
	}
	std::string strPath;
};

// The server with the example as NAME.nut beside its configuration, plus more files.
bool StartWith(bot::ServerProcess& server, const std::string& strName, const std::string& strSource,
               const TempFolder& folder, bot::ServerOptions options = {})
{
	// The script is written into the temporary folder, listed in options.files under NAME.nut, and
	// named by a <script> element added to the configuration. options is taken by value, so files
	// the caller already added (as Places and Module do) are kept beside it.
	const std::string strScript = folder.strPath + "/" + strName + ".nut";
	std::ofstream(strScript) << strSource;
	options.binary = SERVER_BINARY;
	options.files.emplace_back(strScript, strName + ".nut");
	options.extraElements += "<script>" + strName + ".nut</script>\n";
	return server.Start(options);
}

// A bot joined under the nick; a nick that has just left may take a moment to be free again.
std::unique_ptr<bot::Bot> Joined(const bot::ServerProcess& server, const std::string& strNick)
{
	// Each try uses a fresh bot, with one try every 100 ms for up to kWaitMs in all. This lets
	// Visits join again under the same nick right after a disconnect. Returns nullptr if no try
	// both connects and joins.
	for (int waited = 0; waited < kWaitMs; waited += 100) {
		std::unique_ptr<bot::Bot> b = bot::Bot::Create();
		if (b && b->Connect("127.0.0.1", server.Port(), nullptr, kWaitMs) == "ConnectionAccepted" &&
		    b->Join(strNick, kWaitMs))
			return b;
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	return nullptr;
}

bool ReceivesAdminChat(bot::Bot& b, const std::string& strText)
{
	// Every 20 ms it drains the AdminChat messages already queued (a wait of 0) and compares each
	// decoded text. Non-matching lines are consumed and dropped.
	for (int waited = 0; waited < kWaitMs; waited += 20) {
		while (std::optional<bot::Message> m = b.WaitFor("AdminChat", 0))
			if (bot::DecodeAdminChat(*m) == strText)
				return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return false;
}

void StopCleanly(bot::ServerProcess& server)
{
	// A zero exit status and no sanitizer report in the output. These are EXPECTs, so a failure
	// here still lets the calling driver finish.
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

void Commands(const std::string& strSource)
{
	TempFolder folder;
	bot::ServerProcess server;
	ASSERT_TRUE(StartWith(server, "commands", strSource, folder)) << server.Error();
	std::unique_ptr<bot::Bot> b = Joined(server, "Healer");
	ASSERT_NE(b, nullptr);
	// "heal" sent as a command must both answer the player through AdminChat and leave a line in
	// the server output.
	ASSERT_TRUE(b->Call("Commanda", bot::EncodeText("heal")));
	EXPECT_TRUE(ReceivesAdminChat(*b, "You are healed."));
	EXPECT_TRUE(OutputShows(server, "Healer used heal")) << server.Output();
	// A command with an argument; only the output line is checked.
	ASSERT_TRUE(b->Call("Commanda", bot::EncodeText("where now")));
	EXPECT_TRUE(OutputShows(server, "Healer used where now")) << server.Output();
	b->Disconnect();
	StopCleanly(server);
}

void Countdown(const std::string& strSource)
{
	TempFolder folder;
	bot::ServerProcess server;
	bot::ServerOptions options;
	// Without consoleInput, Type has no console to write "countdown 2" to.
	options.consoleInput = true;
	ASSERT_TRUE(StartWith(server, "countdown", strSource, folder, options)) << server.Error();
	ASSERT_TRUE(server.Type("countdown 2"));
	EXPECT_TRUE(OutputShows(server, "countdown: Go!")) << server.Output();
	const std::string output = server.Output();
	// The ticks must appear in the order 2, 1, Go!. A missing line gives npos, which compares
	// greater than any position and so fails the ordering.
	EXPECT_LT(output.find("countdown: 2"), output.find("countdown: 1")) << output;
	EXPECT_LT(output.find("countdown: 1"), output.find("countdown: Go!")) << output;
	StopCleanly(server);
}

void Visits(const std::string& strSource)
{
	TempFolder folder;
	bot::ServerProcess server;
	ASSERT_TRUE(StartWith(server, "visits", strSource, folder)) << server.Error();
	// On the first start there is no stored file yet.
	EXPECT_TRUE(OutputShows(server, "visits: a new store")) << server.Output();
	// The same nick joins twice, leaving in between, so the count goes from 1 to 2. The stored
	// file then holds the name and the count.
	for (const char* szVisit : {"visits: Visitor 1", "visits: Visitor 2"}) {
		std::unique_ptr<bot::Bot> b = Joined(server, "Visitor");
		ASSERT_NE(b, nullptr);
		EXPECT_TRUE(OutputShows(server, szVisit)) << server.Output();
		b->Disconnect();
	}
	EXPECT_EQ(ReadFile(server.Folder() + "/visits.txt"), "Visitor\n2\n");
	StopCleanly(server);
}

// The first start writes the file, the second reads it back.
void Places(const std::string& strSource)
{
	TempFolder folder;
	// places.xml is copied out of the first server's folder while that server is still up. strKept
	// lives in the temporary folder, which outlives both servers.
	const std::string strKept = folder.strPath + "/places.xml";
	{
		bot::ServerProcess server;
		ASSERT_TRUE(StartWith(server, "places", strSource, folder)) << server.Error();
		EXPECT_TRUE(OutputShows(server, "places: saved true")) << server.Output();
		EXPECT_TRUE(OutputShows(server, "places: airport at -1420.00 -810.00 14.90")) << server.Output();
		std::filesystem::copy_file(server.Folder() + "/places.xml", strKept);
		StopCleanly(server);
	}
	// The saved file writes coordinates with six decimals, while the output line shows two.
	EXPECT_NE(ReadFile(strKept).find("<place name=\"docks\" x=\"-680.000000\""), std::string::npos) << ReadFile(strKept);
	bot::ServerProcess server;
	bot::ServerOptions options;
	// The second start gets the saved file back. It must print the stored docks and still the
	// airport, and must not print "saved" again, so it read the file rather than wrote it.
	options.files.emplace_back(strKept, "places.xml");
	ASSERT_TRUE(StartWith(server, "places", strSource, folder, options)) << server.Error();
	EXPECT_TRUE(OutputShows(server, "places: docks at -680.00 -1430.00 10.50")) << server.Output();
	EXPECT_TRUE(OutputShows(server, "places: airport at")) << server.Output();
	EXPECT_EQ(server.Output().find("places: saved"), std::string::npos) << server.Output();
	StopCleanly(server);
}

// The example's port is taken for a free one.
void Status(std::string strSource)
{
	// Every "5193" in the example's text becomes a free port, so the listener does not collide
	// with another one on the machine.
	const uint16_t usPort = loopback::FreePort();
	for (size_t at; (at = strSource.find("5193")) != std::string::npos;)
		strSource.replace(at, 4, std::to_string(usPort));
	TempFolder folder;
	bot::ServerProcess server;
	ASSERT_TRUE(StartWith(server, "status", strSource, folder)) << server.Error();
	ASSERT_TRUE(OutputShows(server, "status: listening true")) << server.Output();
	int fd = loopback::Connect(usPort);
	ASSERT_GE(fd, 0);
	EXPECT_TRUE(OutputShows(server, "status: client 0 from 127.0.0.1")) << server.Output();
	// A raw TCP "players" line; the reply must begin "players 0 of " because no player has joined.
	ASSERT_EQ(send(fd, "players\n", 8, 0), 8);
	std::string strReply = e2e::ReceiveLine(fd);
	close(fd);
	EXPECT_EQ(strReply.rfind("players 0 of ", 0), 0u) << strReply;
	EXPECT_TRUE(OutputShows(server, "status: client 0 left")) << server.Output();
	StopCleanly(server);
}

void Module(const std::string& strSource)
{
	TempFolder folder;
	bot::ServerProcess server;
	bot::ServerOptions options;
	// The module is placed at Modules/example.so in the server folder. The script is saved as
	// pulses.nut, although its driver is keyed "module".
	options.files.emplace_back(EXAMPLE_MODULE, "Modules/example.so");
	ASSERT_TRUE(StartWith(server, "pulses", strSource, folder, options)) << server.Error();
	EXPECT_TRUE(OutputShows(server, "module: loaded")) << server.Output();
	std::unique_ptr<bot::Bot> b = Joined(server, "Moduled");
	ASSERT_NE(b, nullptr);
	// A join takes several network turns, each ending with the module's pulse.
	EXPECT_TRUE(OutputShows(server, "module: Moduled has id " + std::to_string(b->ID()) + " after ")) << server.Output();
	// The number of network turns is not pinned; only zero is refused.
	EXPECT_EQ(server.Output().find(" after 0 network turns"), std::string::npos) << server.Output();
	b->Disconnect();
	StopCleanly(server);
}

// std::map keeps the names sorted, which is the order EveryExampleHasADriver compares against.
const std::map<std::string, std::function<void(const std::string&)>> kDrivers = {
	{"commands", Commands}, {"countdown", Countdown}, {"visits", Visits},
	{"places", Places},     {"status", Status},       {"module", Module},
};

TEST(ScriptingDocExamples, EveryExampleHasADriver)
{
	// Both lists come out of std::map in key order, so equal vectors mean each example has exactly
	// one driver and each driver has an example.
	std::vector<std::string> vecExamples;
	for (const auto& [strName, strSource] : DocExamples())
		vecExamples.push_back(strName);
	std::vector<std::string> vecDrivers;
	for (const auto& [strName, driver] : kDrivers)
		vecDrivers.push_back(strName);
	EXPECT_EQ(vecExamples, vecDrivers);
}

// One test per example, so that each runs (and fails) on its own.
class ScriptingDocExample : public ::testing::TestWithParam<std::string> {};

TEST_P(ScriptingDocExample, RunsAsTheDocumentSays)
{
	// Each test reads the document afresh, so one test instance does not depend on another.
	const std::map<std::string, std::string> examples = DocExamples();
	auto it = examples.find(GetParam());
	ASSERT_NE(it, examples.end()) << "the document has no example " << GetParam();
	// at throws for a name not in kDrivers. The parameter list below is kept in step with kDrivers
	// by hand.
	kDrivers.at(GetParam())(it->second);
}

// Each generated test is named after its example, so a failure names the example that broke.
INSTANTIATE_TEST_SUITE_P(Examples, ScriptingDocExample,
                         ::testing::Values("commands", "countdown", "visits", "places", "status", "module"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
