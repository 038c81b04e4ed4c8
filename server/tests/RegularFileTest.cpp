// Files the server reads that are FIFOs: every reader refuses them at once instead of
// waiting for a writer. Each case runs in a child process that a stuck open would hold,
// so a hang shows as a failure, not as a stuck test run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "BanList.h"
#include "ConfigLoader.h"
#include "ConfigTestKit.h"
#include "Library.h"
#include "Utils.h"

namespace {

class RegularFileTest : public ConfigTest {
protected:
	// Runs fn in a child inside the test folder; the child's exit status, or -1 once
	// the alarm ended a child stuck on a FIFO.
	int InChild(const std::function<bool()>& fn)
	{
		fflush(stdout);
		pid_t pid = fork();
		if (pid == 0) {
			alarm(30);
			_exit(chdir(m_strDir.c_str()) == 0 && fn() ? 0 : 1);
		}
		int status = 0;
		waitpid(pid, &status, 0);
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}
	void Fifo(const std::string& name) { ASSERT_EQ(mkfifo((m_strDir + "/" + name).c_str(), 0600), 0); }
};

TEST_F(RegularFileTest, NoReaderWaitsOnAFifo)
{
	ASSERT_EQ(mkdir((m_strDir + "/Plugins").c_str(), 0700), 0);
	for (const char* name : {"server.conf", "carcols.conf", "bans.lst", "Plugins/x.so"})
		Fifo(name);
	struct Reader {
		const char* name;
		std::function<bool()> read;
	} readers[] = {
		{"FileExists", [] { return !CUtils::FileExists("server.conf"); }},
		{"server.conf", [] {
			 CConfigLoader::Initialize("server.conf");
			 CConfigLoader::LoadSettings();
			 return CConfigLoader::GetMaxPlayers() == 50;
		 }},
		{"carcols.conf", [] {
			 CConfigLoader::LoadVehicleColours("carcols.conf");
			 return true;
		 }},
		{"bans.lst", [] {
			 CConfigLoader::LoadBans();
			 return true;
		 }},
		{"unban", [] {
			 CBanList::RemoveFromBanList("1.2.3.4");
			 return true;
		 }},
		{"lines", [] { return !CUtils::ReadLines("bans.lst", [](const std::string&) {}); }},
		{"plug-in", [] { return !CLibrary().Open("Plugins/x.so"); }},
	};
	for (const Reader& r : readers) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(InChild(r.read), 0);
	}
}

} // namespace
