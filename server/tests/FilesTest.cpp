// The one atomic replace and what a crash leaves of it: a process killed between writing its
// temporary file and the rename leaves the old file whole and a temporary file that the next
// replace of that file removes, and nothing else. rename is wrapped so that a forked child can
// be killed (SIGKILL, as kill -9 does) exactly there.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Files.h"

namespace {

bool g_bKillAtRename = false;

} // namespace

extern "C" int __real_rename(const char*, const char*);
extern "C" int __wrap_rename(const char* from, const char* to)
{
	if (g_bKillAtRename)
		kill(getpid(), SIGKILL);
	return __real_rename(from, to);
}

namespace {

class FilesTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		char szTemplate[] = "/tmp/files-test-XXXXXX";
		ASSERT_NE(mkdtemp(szTemplate), nullptr);
		m_strDir = szTemplate;
	}
	void TearDown() override
	{
		std::string command = "rm -rf '" + m_strDir + "'";
		EXPECT_EQ(system(command.c_str()), 0);
	}

	std::string Path(const std::string& name) const { return m_strDir + "/" + name; }
	void Write(const std::string& name, const std::string& text) const
	{
		std::ofstream(Path(name), std::ios::binary) << text;
	}
	std::string Read(const std::string& name) const
	{
		std::ifstream in(Path(name), std::ios::binary);
		std::stringstream ss;
		ss << in.rdbuf();
		return ss.str();
	}
	std::vector<std::string> Names() const
	{
		std::vector<std::string> names;
		if (DIR* pDir = opendir(m_strDir.c_str())) {
			while (const dirent* pEntry = readdir(pDir))
				if (pEntry->d_name[0] != '.')
					names.push_back(pEntry->d_name);
			closedir(pDir);
		}
		std::sort(names.begin(), names.end());
		return names;
	}
	// The names in the folder that start with prefix.
	std::vector<std::string> NamesStarting(const std::string& prefix) const
	{
		std::vector<std::string> names;
		for (const std::string& name : Names())
			if (name.rfind(prefix, 0) == 0)
				names.push_back(name);
		return names;
	}

	// Replaces the file in a child that is killed at the rename; true when it died so.
	bool KilledAtRename(const std::string& name, const std::string& text) const
	{
		pid_t pid = fork();
		if (pid == 0) {
			alarm(30);
			g_bKillAtRename = true;
			CFiles::Replace(Path(name).c_str(), text);
			_exit(0); // not reached: the rename kills the process
		}
		int status = 0;
		return pid > 0 && waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
	}

	std::string m_strDir;
};

TEST_F(FilesTest, AReplaceKilledBeforeItsRenameLeavesTheOldFileAndTheNextReplaceClearsUp)
{
	Write("doc.xml", "old");
	for (int i = 0; i < 3; ++i)
		ASSERT_TRUE(KilledAtRename("doc.xml", "new " + std::to_string(i)));
	EXPECT_EQ(Read("doc.xml"), "old");
	std::vector<std::string> left = NamesStarting("doc.xml.");
	ASSERT_EQ(left.size(), 3u);
	for (const std::string& name : left)
		EXPECT_EQ(Read(name).rfind("new ", 0), 0u) << name;

	ASSERT_TRUE(CFiles::Replace(Path("doc.xml").c_str(), "newest"));
	EXPECT_EQ(Read("doc.xml"), "newest");
	EXPECT_EQ(Names(), std::vector<std::string>{"doc.xml"});
}

TEST_F(FilesTest, OnlyTheTargetsOwnLeftoversAreRemoved)
{
	Write("doc.xml", "old");
	Write("victim", "kept");
	const char* const kLeftovers[] = {"doc.xml.saving-a1B2c3", "doc.xml.saving-ZZZZZZ", "doc.xml.saving-000000"};
	const char* const kLookAlikes[] = {
		"doc.xml.yF1aDp",          // no marker: an owner's file as far as we know
		"doc.xml.saving-abc12",    // one letter short
		"doc.xml.saving-abc1234",  // one too many
		"doc.xml.saving-ab-c.1",   // not letters and digits
		"doc.xml.saving-abc12~",
		"doc.xmlsaving-abcdef",
		"doc.xml.SAVING-abcdef",
		"xdoc.xml.saving-abcdef",  // another target's
		"doc.saving-abcdef",
		"other.xml.saving-abcdef",
		"doc.xml.saving-held01",   // a live writer holds it locked
	};
	for (const char* szName : kLeftovers)
		Write(szName, "cut");
	for (const char* szName : kLookAlikes)
		Write(szName, "owner's");
	ASSERT_EQ(symlink(Path("victim").c_str(), Path("doc.xml.saving-link01").c_str()), 0);
	ASSERT_EQ(mkdir(Path("doc.xml.saving-dir001").c_str(), 0755), 0);
	ASSERT_EQ(mkfifo(Path("doc.xml.saving-fifo01").c_str(), 0644), 0);
	int held = open(Path("doc.xml.saving-held01").c_str(), O_RDONLY);
	ASSERT_GE(held, 0);
	ASSERT_EQ(flock(held, LOCK_EX), 0);

	ASSERT_TRUE(CFiles::Replace(Path("doc.xml").c_str(), "new"));
	close(held);

	std::vector<std::string> expected = {"doc.xml", "doc.xml.saving-dir001", "doc.xml.saving-fifo01",
	                                     "doc.xml.saving-link01", "victim"};
	expected.insert(expected.end(), std::begin(kLookAlikes), std::end(kLookAlikes));
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(Names(), expected);
	EXPECT_EQ(Read("doc.xml"), "new");
	EXPECT_EQ(Read("victim"), "kept");
	for (const char* szName : kLookAlikes)
		EXPECT_EQ(Read(szName), "owner's") << szName;

	// A target named like a temporary file would be taken for another's leftover.
	EXPECT_FALSE(CFiles::Replace(Path("a.saving-abcdef").c_str(), "x"));
	EXPECT_TRUE(CFiles::Replace(Path("a.saving-abc").c_str(), "x"));
}

// A temporary file's name keeps within the longest name a folder takes, the target's name
// cut short when it must, and what a crash leaves of it is still cleared up by the next
// replace; another target that shares those first letters is not touched.
TEST_F(FilesTest, NamesUpToTheLongestAFolderTakesAreReplacedAndClearedUp)
{
	for (size_t uLength : {241u, 242u, 249u, 255u}) {
		SCOPED_TRACE(uLength);
		const std::string name(uLength, 'd');
		const std::string other = std::string(241, 'd') + "-another";
		Write(name, "old");
		Write(other, "other's");
		ASSERT_TRUE(KilledAtRename(name, "new"));
		EXPECT_EQ(Read(name), "old");
		EXPECT_EQ(Names().size(), 3u) << "a temporary file left";
		ASSERT_TRUE(CFiles::Replace(Path(name).c_str(), "newest"));
		EXPECT_EQ(Read(name), "newest");
		std::vector<std::string> expected = {name, other};
		std::sort(expected.begin(), expected.end());
		EXPECT_EQ(Names(), expected);
		EXPECT_EQ(Read(other), "other's");
		ASSERT_EQ(unlink(Path(name).c_str()), 0);
		ASSERT_EQ(unlink(Path(other).c_str()), 0);
	}
}

TEST_F(FilesTest, AFailedReplaceLeavesNothingBehind)
{
	Write("doc.xml", "old");
	ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
	EXPECT_FALSE(CFiles::Replace(Path("folder").c_str(), "new")); // rename over a folder fails
	EXPECT_EQ(Names(), (std::vector<std::string>{"doc.xml", "folder"}));
	EXPECT_FALSE(CFiles::Replace(Path("missing/doc.xml").c_str(), "new"));
	EXPECT_EQ(Read("doc.xml"), "old");
}

} // namespace
