// The ban list over a real endpoint's list and bans.lst in a temporary working
// folder. The binary is linked with rename and fsync wrapped, so a test can see
// their order and stop a process between writing the new file and renaming it.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BanList.h"
#include "ConfigLoader.h"
#include "Net.h"
#include "Utils.h"

namespace {

std::vector<std::string> g_fileSteps;
bool g_bCrashBeforeRename = false;

} // namespace

extern "C" int __real_rename(const char*, const char*);
extern "C" int __wrap_rename(const char* from, const char* to)
{
	if (g_bCrashBeforeRename)
		_exit(0);
	g_fileSteps.push_back(std::string("rename ") + from + " " + to);
	return __real_rename(from, to);
}

extern "C" int __real_fsync(int);
extern "C" int __wrap_fsync(int fd)
{
	g_fileSteps.push_back("fsync");
	return __real_fsync(fd);
}

namespace {

class BanListTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_NE(getcwd(m_szOldDir, sizeof(m_szOldDir)), nullptr);
		char szTemplate[] = "/tmp/banlist-test-XXXXXX";
		ASSERT_NE(mkdtemp(szTemplate), nullptr);
		m_strDir = szTemplate;
		ASSERT_EQ(chdir(m_strDir.c_str()), 0);
		m_pServer = netkit::Server::Create();
		ASSERT_NE(m_pServer, nullptr);
		CNet::SetInterface(m_pServer.get());
		g_fileSteps.clear();
		g_bCrashBeforeRename = false;
	}
	void TearDown() override
	{
		CNet::SetInterface(nullptr);
		m_pServer.reset();
		EXPECT_EQ(chdir(m_szOldDir), 0);
		std::string command = "rm -rf '" + m_strDir + "'";
		EXPECT_EQ(system(command.c_str()), 0);
	}

	static void Write(const std::string& name, const std::string& text)
	{
		std::ofstream(name, std::ios::binary) << text;
	}
	static std::string Read(const std::string& name)
	{
		std::ifstream in(name, std::ios::binary);
		std::stringstream ss;
		ss << in.rdbuf();
		return ss.str();
	}
	bool Banned(const char* ip) const { return m_pServer->IsBanned(ip); }

	// Runs the body, with bAsUser as a user whom a file's mode binds. Root reads and writes whatever
	// the mode says, so under root such a body runs in a child process as nobody, in this folder
	// made its own.
	static void Run(bool bAsUser, const std::function<void()>& body)
	{
		if (!bAsUser || geteuid() != 0)
			return body();
		constexpr uid_t kNobody = 65534;
		fflush(stdout);
		pid_t pid = fork();
		ASSERT_GE(pid, 0);
		if (pid == 0) {
			bool bDropped = chown(".", kNobody, kNobody) == 0 && setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 &&
			                setuid(kNobody) == 0;
			if (bDropped)
				body();
			fflush(stdout);
			_exit(!bDropped ? 2 : ::testing::Test::HasFailure() ? 1 : 0);
		}
		int status = 0;
		ASSERT_EQ(waitpid(pid, &status, 0), pid);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "as nobody: status " << status;
	}

	std::unique_ptr<netkit::Server> m_pServer;
	std::string m_strDir;
	char m_szOldDir[PATH_MAX] = {};
};

TEST_F(BanListTest, OnlyDigitsDotsAndStarsUpTo15Characters)
{
	const struct {
		const char* address;
		bool valid;
	} cases[] = {
		{"1.2.3.4", true},          {"255.255.255.255", true}, {"10.0.*", true},  {"*", true},
		{"1", true},                {"", false},               {"1.2.3.4\n", false}, {"1.2.3.4 ", false},
		{"1.2.3.4\r", false},       {"1234567890.123456", false}, {"1.2.3.a", false}, {"../bans.lst", false},
		{"1.2.3.4;rm", false},      {"#1.2.3.4", false},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(CBanList::IsValidAddress(c.address), c.valid) << '"' << c.address << '"';
		EXPECT_EQ(CBanList::AddToBanList(c.address), c.valid) << '"' << c.address << '"';
	}
	EXPECT_FALSE(CBanList::IsValidAddress(nullptr));
	EXPECT_EQ(Read(CBanList::kFile), "1.2.3.4\n255.255.255.255\n10.0.*\n*\n1\n");
}

TEST_F(BanListTest, EntriesMatchAddressesUpToTheirStar)
{
	const struct {
		const char* entry;
		const char* address;
		bool banned;
	} cases[] = {
		{"10.0.*", "10.0.3.7", true},      {"10.0.*", "10.0.0.1", true},     {"10.0.*", "10.1.0.1", false},
		{"10.0.*", "10.00.1.1", false},    {"10.0.0.*", "10.0.0.", false},   {"10.0.0.*", "10.0.0.9", true},
		{"1.2.3.4", "1.2.3.4", true},      {"1.2.3.4", "1.2.3.45", false},   {"1.2.3.45", "1.2.3.4", false},
		{"*", "192.168.1.1", true},        {"1.*.3.4", "1.200.3.4", true},   {"1.*.3.4", "2.1.3.4", false},
	};
	for (const auto& c : cases) {
		m_pServer->ClearBanList();
		CBanList::Parse(c.entry);
		EXPECT_EQ(Banned(c.address), c.banned) << c.entry << " against " << c.address;
	}
}

TEST_F(BanListTest, TheFileRoundTrip)
{
	Write(CBanList::kFile, "# bans of the old server\n"
	                       "1.2.3.4\n"
	                       "\n"
	                       "5.6.7.8\r\n"
	                       "1.2.3.4\r\n"
	                       "1234567890.123456\n"
	                       "not an address\n"
	                       "9.9.*");
	CConfigLoader::LoadBans();
	for (const char* ip : {"1.2.3.4", "5.6.7.8", "9.9.1.1"})
		EXPECT_TRUE(Banned(ip)) << ip;
	EXPECT_FALSE(Banned("1234567890.123456"));
	EXPECT_FALSE(Banned("8.8.8.8"));

	// Both lines of the address go, with or without '\r'; comments and unused
	// entries stay; the last line gets its newline.
	EXPECT_TRUE(CBanList::RemoveFromBanList("1.2.3.4"));
	EXPECT_FALSE(Banned("1.2.3.4"));
	EXPECT_EQ(Read(CBanList::kFile), "# bans of the old server\n5.6.7.8\r\n1234567890.123456\nnot an address\n9.9.*\n");
	EXPECT_FALSE(CUtils::FileExists(CBanList::kTempFile));

	// A last line without its newline is a whole line too: a new ban goes on a line
	// of its own, and the entry can be removed.
	Write(CBanList::kFile, "5.6.7.8\n9.9.*");
	CBanList::AddToBanList("6.6.6.6");
	EXPECT_EQ(Read(CBanList::kFile), "5.6.7.8\n9.9.*\n6.6.6.6\n");
	EXPECT_TRUE(CBanList::RemoveFromBanList("6.6.6.6"));
	Write(CBanList::kFile, "5.6.7.8\n9.9.*");
	EXPECT_TRUE(CBanList::RemoveFromBanList("9.9.*"));
	EXPECT_EQ(Read(CBanList::kFile), "5.6.7.8\n");
	EXPECT_FALSE(Banned("9.9.1.1"));

	// An entry with a star goes only when named as written.
	CBanList::AddToBanList("7.7.*");
	EXPECT_TRUE(CBanList::RemoveFromBanList("7.7.7.7"));
	EXPECT_TRUE(Banned("7.7.7.7"));
	EXPECT_EQ(Read(CBanList::kFile), "5.6.7.8\n7.7.*\n");

	EXPECT_FALSE(CBanList::RemoveFromBanList("# bans of the old server"));
	std::vector<std::string> rewrite = {"fsync", "rename bans.tmp bans.lst", "fsync"};
	std::vector<std::string> expected;
	for (int i = 0; i < 4; ++i)
		expected.insert(expected.end(), rewrite.begin(), rewrite.end());
	EXPECT_EQ(g_fileSteps, expected) << "every rewrite syncs its working file before the rename, and the folder after it";
}

TEST_F(BanListTest, BanningTwiceWritesOneLineAndOneRemovalTakesEveryCopy)
{
	CBanList::AddToBanList("3.3.3.3");
	CBanList::AddToBanList("3.3.3.3");
	EXPECT_EQ(Read(CBanList::kFile), "3.3.3.3\n");
	// A hand edit counts at once: a copy made by hand, with '\r', is a listing too.
	Write(CBanList::kFile, "3.3.3.3\r\n3.3.3.3\n");
	CBanList::AddToBanList("3.3.3.3");
	EXPECT_EQ(Read(CBanList::kFile), "3.3.3.3\r\n3.3.3.3\n");
	EXPECT_TRUE(Banned("3.3.3.3"));
	CBanList::RemoveFromBanList("3.3.3.3");
	EXPECT_EQ(Read(CBanList::kFile), "");
	EXPECT_FALSE(Banned("3.3.3.3"));
}

TEST_F(BanListTest, AHandEditAppliedByReload)
{
	CBanList::AddToBanList("1.1.1.1");
	Write(CBanList::kFile, "# edited\n2.2.2.2\r\n");
	CBanList::Reload();
	EXPECT_FALSE(Banned("1.1.1.1"));
	EXPECT_TRUE(Banned("2.2.2.2"));

	// Without an endpoint a reload does nothing, and the file alone changes.
	CNet::SetInterface(nullptr);
	Write(CBanList::kFile, "3.3.3.3\n");
	CBanList::Reload();
	CBanList::AddToBanList("4.4.4.4");
	EXPECT_TRUE(Banned("2.2.2.2"));
	EXPECT_FALSE(Banned("4.4.4.4"));
	EXPECT_EQ(Read(CBanList::kFile), "3.3.3.3\n4.4.4.4\n");
}

TEST_F(BanListTest, ClearEmptiesBothAndNeedsNoFile)
{
	CBanList::AddToBanList("1.1.1.1");
	CBanList::Clear();
	EXPECT_FALSE(Banned("1.1.1.1"));
	EXPECT_FALSE(CUtils::FileExists(CBanList::kFile));
	m_pServer->AddToBanList("2.2.2.2");
	CBanList::Clear();
	EXPECT_FALSE(Banned("2.2.2.2"));
	// A removal without a file only lifts the endpoint's ban.
	m_pServer->AddToBanList("2.2.2.2");
	EXPECT_TRUE(CBanList::RemoveFromBanList("2.2.2.2"));
	EXPECT_FALSE(Banned("2.2.2.2"));
	EXPECT_FALSE(CUtils::FileExists(CBanList::kFile));
}

TEST_F(BanListTest, ACrashBetweenWriteAndRenameLeavesTheOldFile)
{
	const std::string old = "# list\n1.1.1.1\n2.2.2.2\n";
	Write(CBanList::kFile, old);
	pid_t pid = fork();
	ASSERT_GE(pid, 0);
	if (pid == 0) {
		g_bCrashBeforeRename = true;
		CBanList::RemoveFromBanList("1.1.1.1");
		_exit(1); // never reached: the wrapped rename ends the process
	}
	int status = 0;
	ASSERT_EQ(waitpid(pid, &status, 0), pid);
	ASSERT_TRUE(WIFEXITED(status));
	ASSERT_EQ(WEXITSTATUS(status), 0) << "the child did not reach the rename";
	EXPECT_EQ(Read(CBanList::kFile), old);
	EXPECT_EQ(Read(CBanList::kTempFile), "# list\n2.2.2.2\n");

	// The next removal starts its working file afresh.
	EXPECT_TRUE(CBanList::RemoveFromBanList("2.2.2.2"));
	EXPECT_EQ(Read(CBanList::kFile), "# list\n1.1.1.1\n");
}

// The file still holds the ban, so the endpoint keeps it too: it would come back at the next load.
TEST_F(BanListTest, AFailedRewriteLeavesTheOldFileWholeAndTheBanInForce)
{
	Write(CBanList::kFile, "1.1.1.1\n2.2.2.2\n");
	ASSERT_EQ(mkdir(CBanList::kTempFile, 0755), 0); // the working file cannot be made
	m_pServer->AddToBanList("1.1.1.1");
	testing::internal::CaptureStdout();
	EXPECT_FALSE(CBanList::RemoveFromBanList("1.1.1.1"));
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("Could not lift the ban of 1.1.1.1 in bans.lst: the rewrite through bans.tmp failed (Is a "
	                   "directory); it stays in force"),
	          std::string::npos)
	    << out;
	EXPECT_EQ(Read(CBanList::kFile), "1.1.1.1\n2.2.2.2\n");
	EXPECT_TRUE(Banned("1.1.1.1"));
}

// A ban that cannot reach bans.lst is in force until the server stops, and says so; without an
// endpoint it is nowhere, and the result says that.
TEST_F(BanListTest, AFailedAppendIsReportedNotHidden)
{
	ASSERT_EQ(mkdir(CBanList::kFile, 0755), 0); // bans.lst cannot be opened for writing
	testing::internal::CaptureStdout();
	EXPECT_TRUE(CBanList::AddToBanList("3.3.3.3"));
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("ERROR: "), std::string::npos) << out;
	EXPECT_NE(out.find("Could not write the ban of 3.3.3.3 to bans.lst"), std::string::npos) << out;
	EXPECT_TRUE(Banned("3.3.3.3"));

	CNet::SetInterface(nullptr);
	testing::internal::CaptureStdout();
	EXPECT_FALSE(CBanList::AddToBanList("4.4.4.4"));
	out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("Could not write the ban of 4.4.4.4 to bans.lst"), std::string::npos) << out;
}

// A list that cannot be read replaces nothing: a reload keeps the bans in force, a start (an
// empty endpoint) starts with none, and each says which file and why in one line. A list that is
// not there is an empty one.
TEST_F(BanListTest, AnUnreadableListReplacesNothing)
{
	struct Case {
		const char* kind;
		std::function<bool()> make;
		const char* reason;
		bool user; // as a user whom the mode binds
	};
	const Case cases[] = {
		{"a folder", [] { return mkdir(CBanList::kFile, 0755) == 0; }, "not a regular file", false},
		{"a pipe", [] { return mkfifo(CBanList::kFile, 0644) == 0; }, "not a regular file", false},
		{"a link to nothing", [] { return symlink("gone", CBanList::kFile) == 0; }, "a symbolic link to nothing", false},
		{"unreadable", [] { return Write(CBanList::kFile, "1.1.1.1\n"), chmod(CBanList::kFile, 0) == 0; },
		 "Permission denied", true},
	};
	for (const Case& c : cases) Run(c.user, [&] {
		SCOPED_TRACE(c.kind);
		m_pServer->ClearBanList();
		unlink(CBanList::kFile);
		ASSERT_TRUE(CBanList::AddToBanList("127.0.0.111"));
		ASSERT_TRUE(CBanList::AddToBanList("127.0.0.12*"));
		ASSERT_EQ(unlink(CBanList::kFile), 0);
		ASSERT_TRUE(c.make());
		const std::string line = std::string("Could not read bans.lst: ") + c.reason + "; no ban was changed";

		testing::internal::CaptureStdout();
		CBanList::Reload();
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_NE(out.find(line), std::string::npos) << out;
		EXPECT_NE(out.find("ERROR: "), std::string::npos) << out;
		EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
		EXPECT_TRUE(Banned("127.0.0.111"));
		EXPECT_TRUE(Banned("127.0.0.123"));

		m_pServer->ClearBanList();
		testing::internal::CaptureStdout();
		CConfigLoader::LoadBans();
		out = testing::internal::GetCapturedStdout();
		EXPECT_NE(out.find(line), std::string::npos) << out;
		EXPECT_FALSE(Banned("127.0.0.111"));
		rmdir(CBanList::kFile);
		unlink(CBanList::kFile);
	});

	m_pServer->AddToBanList("127.0.0.111");
	testing::internal::CaptureStdout();
	CBanList::Reload();
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_FALSE(Banned("127.0.0.111"));
}

// A bans.lst that is there but cannot hold the list gets no line and is never made through: a ban
// acts at once all the same and is true, an unban lifts nothing and is false, a reload changes
// nothing, each with one ERROR line and the reason; a clear lifts the bans once the name is gone,
// and nothing where it cannot be deleted. Links to a regular file are followed as usual.
TEST_F(BanListTest, AListThatCannotBeWrittenChangesOnlyTowardsTheBan)
{
	struct Case {
		const char* kind;
		std::function<bool()> make;
		const char* reason;
		bool clearLifts;
		bool user; // as a user whom the mode binds
	};
	const Case cases[] = {
		{"a folder", [] { return mkdir(CBanList::kFile, 0755) == 0; }, "not a regular file", false, false},
		{"a pipe", [] { return mkfifo(CBanList::kFile, 0644) == 0; }, "not a regular file", true, false},
		{"a link to nothing", [] { return symlink("gone", CBanList::kFile) == 0; }, "a symbolic link to nothing",
		 true, false},
		{"a link to a folder", [] { return mkdir("folder", 0755) == 0 && symlink("folder", CBanList::kFile) == 0; },
		 "not a regular file", true, false},
		{"unreadable", [] { return Write(CBanList::kFile, "1.1.1.1\n"), chmod(CBanList::kFile, 0) == 0; },
		 "Permission denied", true, true},
	};
	for (const Case& c : cases) Run(c.user, [&] {
		SCOPED_TRACE(c.kind);
		m_pServer->ClearBanList();
		m_pServer->AddToBanList("1.1.1.1");
		ASSERT_TRUE(c.make());
		const std::string reason = std::string(": ") + c.reason + ";";

		testing::internal::CaptureStdout();
		EXPECT_TRUE(CBanList::AddToBanList("2.2.2.2"));
		EXPECT_FALSE(CBanList::RemoveFromBanList("1.1.1.1"));
		CBanList::Reload();
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_TRUE(Banned("1.1.1.1"));
		EXPECT_TRUE(Banned("2.2.2.2"));
		for (const std::string& line :
		     {"Could not write the ban of 2.2.2.2 to bans.lst" + reason + " it holds only until the server stops or "
		                                                                  "reloads bans.lst",
		      "Could not lift the ban of 1.1.1.1 in bans.lst" + reason + " it stays in force",
		      "Could not read bans.lst" + reason + " no ban was changed"})
			EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
		EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
		EXPECT_FALSE(CUtils::FileExists("gone")) << "made through the link";
		EXPECT_FALSE(CUtils::FileExists(CBanList::kTempFile));

		testing::internal::CaptureStdout();
		CBanList::Clear();
		out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(Banned("1.1.1.1"), !c.clearLifts);
		struct stat st;
		EXPECT_EQ(lstat(CBanList::kFile, &st) == 0, !c.clearLifts);
		EXPECT_EQ(out.find("Could not delete bans.lst: Is a directory; no ban was lifted") != std::string::npos,
		          !c.clearLifts)
		    << out;
		rmdir(CBanList::kFile);
		rmdir("folder");
		unlink(CBanList::kFile);
	});

	Write("real.lst", "3.3.3.3\n");
	ASSERT_EQ(symlink("real.lst", CBanList::kFile), 0);
	CBanList::Reload();
	EXPECT_TRUE(Banned("3.3.3.3"));
	EXPECT_FALSE(Banned("1.1.1.1"));
	EXPECT_TRUE(CBanList::AddToBanList("4.4.4.4"));
	EXPECT_EQ(Read("real.lst"), "3.3.3.3\n4.4.4.4\n");
}

} // namespace
