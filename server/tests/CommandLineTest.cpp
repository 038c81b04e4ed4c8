// The command line and its overrides of the configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigLoader.h"
#include "Server.h"

namespace {

// Builds argv as main receives it, with "server" as the program name and a null pointer at the
// end; the pointers point into args, which lives until the call returns.
void Parse(std::vector<std::string> args)
{
	args.insert(args.begin(), "server");
	std::vector<char*> argv;
	for (std::string& a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	// argc counts the program name but not the closing null pointer.
	ParseCommandLine(static_cast<int>(args.size()), argv.data());
}

} // namespace

TEST(CommandLine, Table)
{
	// A 300-character value checks the cuts: the name suffix is kept to 31 characters and the
	// configuration path to 249.
	const std::string long300(300, 'c');
	const struct {
		std::vector<std::string> args;
		bool noInput;
		int maxPlayers;
		int port;
		const char* bindIP;
		std::string suffix;
		std::string config;
	} cases[] = {
		{{}, false, 50, 0, "", "", "./server.conf"},
		{{"a.conf", "b.conf"}, false, 50, 0, "", "", "b.conf"},
		{{"-noinput"}, true, 50, 0, "", "", "./server.conf"},
		{{"-maxplayers", "10"}, false, 10, 0, "", "", "./server.conf"},
		{{"-maxplayers", "0"}, false, 0, 0, "", "", "./server.conf"},
		// At or above every slot there is: nothing to lower, never the number's low byte.
		{{"-maxplayers", "300"}, false, 50, 0, "", "", "./server.conf"},
		{{"-maxplayers", "256"}, false, 50, 0, "", "", "./server.conf"},
		{{"-maxplayers", "50"}, false, 50, 0, "", "", "./server.conf"},
		{{"-maxplayers", "49"}, false, 49, 0, "", "", "./server.conf"},
		{{"-maxplayers", "99999999999999999999999"}, false, 50, 0, "", "", "./server.conf"},
		// Not a number: refused, the limit stays.
		{{"-maxplayers", "-5"}, false, 50, 0, "", "", "./server.conf"},
		{{"-maxplayers", "ten"}, false, 50, 0, "", "", "./server.conf"},
		{{"-maxplayers", "10", "-maxplayers", "x"}, false, 10, 0, "", "", "./server.conf"},
		{{"-port", "7777"}, false, 50, 7777, "", "", "./server.conf"},
		{{"-port", "12ab"}, false, 50, 12, "", "", "./server.conf"},
		{{"-port", "abc"}, false, 50, 0, "", "", "./server.conf"},
		// Not a port: refused, never its low 16 bits.
		{{"-port", "70000"}, false, 50, 0, "", "", "./server.conf"},
		{{"-port", "65536"}, false, 50, 0, "", "", "./server.conf"},
		{{"-port", "65535"}, false, 50, 65535, "", "", "./server.conf"},
		{{"-port", "6000", "-port", "65536"}, false, 50, 6000, "", "", "./server.conf"},
		{{"-bindip", "192.168.100.200.1"}, false, 50, 0, "192.168.100.200", "", "./server.conf"},
		{{"-appendname", long300}, false, 50, 0, "", long300.substr(0, 31), "./server.conf"},
		{{"x.conf", "-port"}, false, 50, 0, "", "", "x.conf"}, // an option without its value
		{{"-port", "-noinput"}, false, 50, 0, "", "", "./server.conf"}, // the value is consumed
		{{"-NOINPUT"}, false, 50, 0, "", "", "-NOINPUT"},              // case-sensitive
		{{long300}, false, 50, 0, "", "", long300.substr(0, 249)},
		{{"-noinput", "-maxplayers", "20", "-port", "6000", "-bindip", "127.0.0.1", "-appendname", "EU", "s.conf"},
		 true, 20, 6000, "127.0.0.1", "EU", "s.conf"},
	};
	// Other rows in the table: the last plain argument is the config path (b.conf), -port takes
	// its leading digits ("12ab" gives 12), and -bindip keeps the first 15 characters.
	for (const auto& c : cases) {
		std::string label;
		for (const std::string& a : c.args)
			label += a.substr(0, 20) + " ";
		// Every row expects the defaults for options it does not name, so each parse starts from
		// them, not from the previous row's values.
		Parse(c.args);
		EXPECT_EQ(bNoInput, c.noInput) << label;
		EXPECT_EQ(forcedOptions.ucMaxPlayers, c.maxPlayers) << label;
		EXPECT_EQ(forcedOptions.usPort, c.port) << label;
		EXPECT_STREQ(forcedOptions.szBindIP, c.bindIP) << label;
		EXPECT_EQ(std::string(forcedOptions.szAppendName), c.suffix) << label;
		EXPECT_EQ(std::string(szConfigFile), c.config) << label;
	}
}

// ApplyForcedOptions moves the parsed values into the loader. The player limit only falls (10
// against 50 gives 10; 60 against 50 stays 50; 40 against 30 stays 30); a port of 0 or a refused
// port leaves the configured 5192.
TEST(CommandLine, OverridesOnlyLowerThePlayerLimit)
{
	const struct {
		std::vector<std::string> args;
		int configuredMax;
		int expectedMax;
		int expectedPort;
	} cases[] = {
		{{"-maxplayers", "10"}, 50, 10, 5192},
		{{"-maxplayers", "60"}, 50, 50, 5192},
		{{"-maxplayers", "40"}, 30, 30, 5192},
		{{"-maxplayers", "256"}, 32, 32, 5192},
		{{"-maxplayers", "300"}, 50, 50, 5192},
		{{"-maxplayers", "abc"}, 32, 32, 5192},
		{{"-port", "65536"}, 50, 50, 5192},
		{{"-port", "0"}, 50, 50, 5192},
		{{"-port", "x"}, 50, 50, 5192},
		{{"-port", "6000"}, 50, 50, 6000},
	};
	for (const auto& c : cases) {
		// The configured values are reset on every row, because the previous row's
		// ApplyForcedOptions changed them.
		CConfigLoader::SetListenPort(5192);
		CConfigLoader::SetMaxPlayers(c.configuredMax);
		Parse(c.args);
		ApplyForcedOptions();
		EXPECT_EQ(CConfigLoader::GetMaxPlayers(), c.expectedMax) << c.args[0] << " " << c.args[1];
		EXPECT_EQ(CConfigLoader::GetListenPort(), c.expectedPort) << c.args[0] << " " << c.args[1];
	}
	Parse({"-bindip", "10.0.0.1"});
	ApplyForcedOptions();
	EXPECT_STREQ(CConfigLoader::GetListenIP(), "10.0.0.1");
	// Restores the loader's defaults so later tests in this binary do not start from these
	// overrides.
	CConfigLoader::SetListenIP("");
	CConfigLoader::SetListenPort(5192);
	CConfigLoader::SetMaxPlayers(50);
}

// A value an option cannot take gets one line saying what is kept; one it can take, none.
TEST(CommandLine, RefusedValuesSayWhatIsKept)
{
	// A warning is printed as a bold red "WARNING: ", then the text in bold, then a reset, then a
	// newline.
	auto warning = [](const std::string& text) { return "\x1b[31;1mWARNING: \x1b[0;1m" + text + "\x1b[0m\n"; };
	const struct {
		std::vector<std::string> args;
		std::string out;
	} cases[] = {
		{{"-maxplayers", "ten"}, warning("-maxplayers ten is not a number: the player limit is kept")},
		{{"-maxplayers", "-5"}, warning("-maxplayers -5 is not a number: the player limit is kept")},
		{{"-port", "65536"}, warning("-port 65536 is not a port (1 to 65535): the configured port is kept")},
		{{"-port", "abc"}, warning("-port abc is not a number: the configured port is kept")},
		// The operator's own text, control bytes shown as '?'.
		{{"-port", "\x1b[2J"}, warning("-port ?[2J is not a number: the configured port is kept")},
		{{"-maxplayers", "256", "-port", "0", "-port", "65535"}, ""},
	};
	for (const auto& c : cases) {
		::testing::internal::CaptureStdout();
		Parse(c.args);
		// Flushes stdout so the text still in its buffer reaches the capture before it ends.
		fflush(stdout);
		EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.out) << c.args[0] << " " << c.args[1];
	}
}
