// Key-value stores seen from scripts: values by kind, numbers, the index walk, the file
// format both ways, sharing between scripts, and saves that must not lose the old file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "HashPool.h"
#include "ScriptFixture.h"
#include "Utils.h"

namespace {

using Lines = std::vector<std::string>;

class HashPoolTest : public ScriptTest {
protected:
	void TearDown() override
	{
		ScriptTest::TearDown();
		EXPECT_EQ(CHashPoolManager::Count(), 0u) << "every store dies with the scripts that listed it";
	}

	CSquirrel* LoadShow()
	{
		CSquirrel* pScript = Load(kShowScript);
		EXPECT_NE(pScript, nullptr);
		return pScript;
	}

	// The entries of a store file as key=value lines, sorted: the file's order is the
	// store's, which is not sorted.
	static Lines Records(const std::string& strText)
	{
		Lines lines;
		std::istringstream in(strText);
		std::string strKey, strValue;
		while (std::getline(in, strKey) && std::getline(in, strValue))
			lines.push_back(strKey + "=" + strValue);
		std::sort(lines.begin(), lines.end());
		return lines;
	}

};

TEST_F(HashPoolTest, ValuesByKindAndNumbersWithin32Bits)
{
	CSquirrel* pScript = LoadShow();
	Show(pScript, "HLoad(\"s\", \"" + Path("none.txt") + "\")");
	ExpectShows(pScript, {
		{"HAdd(\"s\", \"int\", 7)", "bool true"},
		{"HGet(\"s\", \"int\")", "integer 7"},
		{"HAdd(\"s\", \"zeros\", \"007\") && HGet(\"s\", \"zeros\")", "integer 7"},
		{"HAdd(\"s\", \"neg\", -7) && HGet(\"s\", \"neg\")", "string -7"},
		{"HAdd(\"s\", \"float\", 2.5) && HGet(\"s\", \"float\")", "string 2.500000"},
		{"HAdd(\"s\", \"max\", \"2147483647\") && HGet(\"s\", \"max\")", "integer 2147483647"},
		{"HAdd(\"s\", \"over\", \"2147483648\") && HGet(\"s\", \"over\")", "string 2147483648"},
		{"HAdd(\"s\", \"padded\", \"000000000000042\") && HGet(\"s\", \"padded\")", "integer 42"},
		{"HAdd(\"s\", \"huge\", \"99999999999999999999999\") && HGet(\"s\", \"huge\")", "string 99999999999999999999999"},
		{"HAdd(\"s\", \"wide\", 5000000000) && HGet(\"s\", \"wide\")", "string 5000000000"},
		{"HAdd(\"s\", \"text\", \"a b\") && HGet(\"s\", \"text\")", "string a b"},
		{"HAdd(\"s\", \"empty\", \"\") && HGet(\"s\", \"empty\")", "null"},
		// A line break would forge records in the saved file.
		{"HAdd(\"s\", \"k\\nforged\", \"v\")", "null"},
		{"HAdd(\"s\", \"k\", \"v\\rw\")", "null"},
		{"HAdd(\"s\", \"k\", true)", "null"},
		{"HAdd(\"s\", \"k\")", "null"},
		{"HAdd(\"nostore\", \"k\", \"v\")", "null"},
		{"HAdd(1, \"k\", \"v\")", "null"},
		{"HGet(\"s\", 1.5)", "null"},
		{"HGet(\"s\")", "null"},
		{"HGet(\"s\", \"missing\")", "null"},
		{"HDel(\"s\", \"int\") && HGet(\"s\", \"int\")", "null"},
		{"HDel(\"s\", \"never\")", "bool true"},
		{"HDel(\"s\", 5)", "null"},
		{"HSave(\"nostore\")", "null"},
		{"HClose(\"nostore\")", "null"},
	});
	std::string strLong(600, 'x');
	Show(pScript, "HAdd(\"s\", \"long\", \"" + strLong + "\")");
	EXPECT_EQ(Show(pScript, "HGet(\"s\", \"long\").len()"), "integer 511");
}

TEST_F(HashPoolTest, IncrementAndDecrementInPlace)
{
	CSquirrel* pScript = LoadShow();
	Show(pScript, "HLoad(\"n\", \"" + Path("n.txt") + "\")");
	ExpectShows(pScript, {
		{"HInc(\"n\", \"a\") && HGet(\"n\", \"a\")", "integer 1"},
		{"HInc(\"n\", \"a\", 41) && HGet(\"n\", \"a\")", "integer 42"},
		{"HDec(\"n\", \"a\", 2) && HGet(\"n\", \"a\")", "integer 40"},
		{"HInc(\"n\", \"b\", 5) && HGet(\"n\", \"b\")", "integer 5"},
		{"HInc(\"n\", \"a\", 3, 4) && HGet(\"n\", \"a\")", "integer 41"},
		// Below zero it is text from then on, and stays as it is.
		{"HDec(\"n\", \"c\") && HGet(\"n\", \"c\")", "string -1"},
		{"HInc(\"n\", \"c\") && HGet(\"n\", \"c\")", "string -1"},
		{"HAdd(\"n\", \"w\", \"word\") && HInc(\"n\", \"w\") && HGet(\"n\", \"w\")", "string word"},
		{"HAdd(\"n\", \"top\", \"2147483647\") && HInc(\"n\", \"top\") && HGet(\"n\", \"top\")", "string -2147483648"},
		{"HAdd(\"n\", \"big\", \"4294967296\") && HInc(\"n\", \"big\") && HGet(\"n\", \"big\")", "string 4294967296"},
		{"HInc(\"n\")", "null"},
		{"HInc(\"nostore\", \"a\")", "null"},
		{"HDec(\"n\", 3)", "null"},
	});
}

TEST_F(HashPoolTest, TheIndexWalkStopsAtAnEmptyValue)
{
	CSquirrel* pScript = LoadShow();
	Write("walk.txt", "a\nx\nb\ny\n");
	ExpectShows(pScript, {
		{"HLoad(\"w\", \"" + Path("walk.txt") + "\")", "bool true"},
		{"[HGet(\"w\", 0), HGet(\"w\", 1)].sort().reduce(@(a, b) a + b)", "string xy"},
		{"HGet(\"w\", 2)", "null"},
		{"HGet(\"w\", -1)", "null"},
		// Reading a missing key enters it with the empty value.
		{"HGet(\"w\", \"missing\")", "null"},
		{"[HGet(\"w\", 0), HGet(\"w\", 1), HGet(\"w\", 2)].filter(@(i, v) v == null).len()", "integer 1"},
		{"HGet(\"w\", 3)", "null"},
	});
}

TEST_F(HashPoolTest, TheFileFormatBothWays)
{
	// Key and value lines; an empty key line is skipped; a key at the end of the file has
	// the empty value; a last line without its newline is whole.
	Write("fixture.txt", "a\n1\n\nb\nx\nc");
	Write("tail.txt", "k\nlast value, no newline");
	CSquirrel* pScript = LoadShow();
	ExpectShows(pScript, {
		{"HLoad(\"f\", \"" + Path("fixture.txt") + "\")", "bool true"},
		{"HGet(\"f\", \"a\")", "integer 1"},
		{"HGet(\"f\", \"b\")", "string x"},
		{"HGet(\"f\", \"c\")", "null"},
		{"HLoad(\"t\", \"" + Path("tail.txt") + "\")", "bool true"},
		{"HGet(\"t\", \"k\")", "string last value, no newline"},
	});
	ASSERT_NE(CHashPoolManager::Find("f"), nullptr);
	EXPECT_EQ(CHashPoolManager::Find("f")->Count(), 3u);

	// A new store: HLoad of a missing file is false, the store exists all the same, and
	// a save writes only entries whose key and value are both non-empty.
	ExpectShows(pScript, {
		{"HLoad(\"new\", \"" + Path("new.txt") + "\")", "bool false"},
		{"HAdd(\"new\", \"name\", \"Tommy\")", "bool true"},
		{"HAdd(\"new\", \"cash\", 500)", "bool true"},
		{"HAdd(\"new\", \"blank\", \"\")", "bool true"},
		{"HSave(\"new\")", "bool true"},
	});
	EXPECT_EQ(Records(Read(Path("new.txt"))), (Lines{"cash=500", "name=Tommy"}));
	EXPECT_EQ(Read(Path("new.txt")).size(), std::string("name\nTommy\ncash\n500\n").size());
	EXPECT_EQ(Files(), (std::vector<std::string>{"fixture.txt", "new.txt", "script0.nut", "tail.txt"}));

	ExpectShows(pScript, {
		{"HClose(\"new\")", "bool true"},
		{"HGet(\"new\", \"name\")", "null"},
		{"HLoad(\"new\", \"" + Path("new.txt") + "\")", "bool true"},
		{"HGet(\"new\", \"name\") + HGet(\"new\", \"cash\")", "string Tommy500"},
		{"HGet(\"new\", \"blank\")", "null"},
	});
}

TEST_F(HashPoolTest, OnlyRegularFilesLoadAndAFailedLoadKeepsTheEntries)
{
	ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
	ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
	Write("good.txt", "k\nv\n");
	CSquirrel* pScript = LoadShow();
	ExpectShows(pScript, {
		{"HLoad(\"s\", \"" + Path("good.txt") + "\")", "bool true"},
		{"HLoad(\"s\", \"" + Path("folder") + "\")", "bool false"},
		{"HLoad(\"s\", \"" + Path("pipe") + "\")", "bool false"},
		{"HLoad(\"s\", \"" + Path("missing") + "\")", "bool false"},
		{"HGet(\"s\", \"k\")", "string v"},
		{"HLoad(\"s\", \"" + Path(std::string(250, 'a')) + "\")", "bool false"},
		// The store now uses the missing file: a save makes it.
		{"HSave(\"s\")", "bool true"},
	});
	EXPECT_EQ(Read(Path("missing")), "k\nv\n");
}

// A store file larger than ScriptFileLimitKiB is refused before it is read, with one line,
// and the entries loaded before stay; one at the limit loads.
TEST_F(HashPoolTest, AStoreOverTheSizeLimitIsRefusedUnreadAndKeepsTheEntries)
{
	LimitScriptFiles(1);
	const std::string strOver = "k\n" + std::string(1022, 'w') + "\n";
	Write("at.txt", "k\n" + std::string(1022, 'v')); // 1024 bytes
	Write("over.txt", strOver);                       // 1025
	Write("small.txt", "k\nsmall\n");
	Write("huge.txt", "");
	ASSERT_EQ(truncate(Path("huge.txt").c_str(), 8LL << 30), 0); // sparse: read whole, it would not fit
	CSquirrel* pScript = LoadShow();
	struct Case {
		std::string strExpr, strResult;
		Lines printed;
	};
	const std::string strRefused = "Error: HLoad refused " + Path("over.txt") + ": 1025 bytes, over ScriptFileLimitKiB (1 KiB)";
	const Case cases[] = {
		{"HLoad(\"s\", \"" + Path("at.txt") + "\")", "bool true", {}},
		{"HGet(\"s\", \"k\").len()", "integer 511", {}}, // HGet cuts values to 511 characters
		{"HLoad(\"s\", \"" + Path("small.txt") + "\")", "bool true", {}},
		{"HLoad(\"s\", \"" + Path("over.txt") + "\")", "bool false", {strRefused}},
		{"HGet(\"s\", \"k\")", "string small", {}},
		{"HLoad(\"s\", \"" + Path("huge.txt") + "\")", "bool false",
		 {"Error: HLoad refused " + Path("huge.txt") + ": 8589934592 bytes, over ScriptFileLimitKiB (1 KiB)"}},
		{"HGet(\"s\", \"k\")", "string small", {}},
		// A store made by a refused load exists, empty.
		{"HLoad(\"fresh\", \"" + Path("over.txt") + "\")", "bool false", {strRefused}},
		{"HGet(\"fresh\", \"k\")", "null", {}},
	};
	for (const Case& c : cases) {
		Lines printed;
		EXPECT_EQ(ShowPrinting(pScript, c.strExpr, &printed), c.strResult) << c.strExpr;
		EXPECT_EQ(printed, c.printed) << c.strExpr;
	}
	// The refused file did not become the store's: a save cannot overwrite it.
	Show(pScript, "HAdd(\"s\", \"more\", 1)");
	EXPECT_EQ(Show(pScript, "HSave(\"s\")"), "bool true");
	EXPECT_EQ(Records(Read(Path("small.txt"))), (Lines{"k=small", "more=1"}));
	EXPECT_EQ(Show(pScript, "HSave(\"fresh\")"), "bool false");
	EXPECT_EQ(Read(Path("over.txt")), strOver);

	// The store's own file, grown past the limit, stops being the store's file.
	Write("grows.txt", "k\nsmall\n");
	EXPECT_EQ(Show(pScript, "HLoad(\"g\", \"" + Path("grows.txt") + "\")"), "bool true");
	Write("grows.txt", strOver);
	EXPECT_EQ(Show(pScript, "HLoad(\"g\", \"" + Path("grows.txt") + "\")"), "bool false");
	EXPECT_EQ(Show(pScript, "HSave(\"g\")"), "bool false");
	EXPECT_EQ(Read(Path("grows.txt")), strOver);
}

// The refused file is the store's file under any spelling of its name: ./, .., an absolute
// name, a link.
TEST_F(HashPoolTest, AFileRefusedForItsSizeIsNotOverwrittenUnderAnotherSpelling)
{
	LimitScriptFiles(1);
	EnterFolder();
	ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
	ASSERT_EQ(symlink("data.txt", Path("link.txt").c_str()), 0);
	const std::string strOver = "k\n" + std::string(1022, 'w') + "\n";
	const std::string strAbsolute = Path("data.txt");
	CSquirrel* pScript = LoadShow();
	struct Case {
		std::string strLoaded, strRefused;
	} cases[] = {
		{"./data.txt", "data.txt"},     {"data.txt", "./data.txt"},    {"sub/../data.txt", "data.txt"},
		{"data.txt", ".//data.txt"},    {strAbsolute, "data.txt"},     {"data.txt", strAbsolute},
		{"link.txt", "data.txt"},       {"data.txt", "link.txt"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.strLoaded + " then " + c.strRefused);
		Write("data.txt", "k\nsmall\n");
		EXPECT_EQ(Show(pScript, "HLoad(\"s\", \"" + c.strLoaded + "\")"), "bool true");
		Write("data.txt", strOver);
		Lines printed;
		EXPECT_EQ(ShowPrinting(pScript, "HLoad(\"s\", \"" + c.strRefused + "\")", &printed), "bool false");
		EXPECT_EQ(printed, Lines{"Error: HLoad refused " + c.strRefused + ": 1025 bytes, over ScriptFileLimitKiB (1 KiB)"});
		EXPECT_EQ(Show(pScript, "HSave(\"s\")"), "bool false");
		EXPECT_EQ(Read(Path("data.txt")), strOver);
		EXPECT_EQ(Show(pScript, "HClose(\"s\")"), "bool true");
	}
	// Another file refused leaves the store its own.
	Write("data.txt", "k\nsmall\n");
	Write("other.txt", strOver);
	EXPECT_EQ(Show(pScript, "HLoad(\"s\", \"./data.txt\")"), "bool true");
	EXPECT_EQ(Show(pScript, "HLoad(\"s\", \"other.txt\")"), "bool false");
	EXPECT_EQ(Show(pScript, "HSave(\"s\")"), "bool true");
	EXPECT_EQ(Read(Path("data.txt")), "k\nsmall\n");
}

// The temporary file of a save fits beside the longest name the store's file may have.
TEST_F(HashPoolTest, EveryFileNameTheLimitAllowsSaves)
{
	EnterFolder();
	CSquirrel* pScript = LoadShow();
	for (size_t uLength : {241u, 242u, 249u}) {
		const std::string strName = std::string(uLength - 4, 'n') + ".txt";
		SCOPED_TRACE(uLength);
		ExpectShows(pScript, {
			{"HLoad(\"s\", \"" + strName + "\")", "bool false"},
			{"HAdd(\"s\", \"k\", \"v" + std::to_string(uLength) + "\")", "bool true"},
			{"HSave(\"s\")", "bool true"},
			{"HClose(\"s\")", "bool true"},
			{"HLoad(\"t\", \"" + strName + "\")", "bool true"},
			{"HGet(\"t\", \"k\")", "string v" + std::to_string(uLength)},
			{"HClose(\"t\")", "bool true"},
		});
		EXPECT_EQ(Files(), (std::vector<std::string>{strName, "script0.nut"}));
		ASSERT_EQ(unlink(Path(strName).c_str()), 0);
	}
	EXPECT_EQ(Show(pScript, "HLoad(\"s\", \"" + std::string(246, 'n') + ".txt\")"), "bool false"); // 250
	// The limit counts bytes: 125 two-byte characters are refused before any store is made.
	std::string strWide;
	for (int i = 0; i < 125; ++i)
		strWide += "\xc3\xa9";
	EXPECT_EQ(Show(pScript, "HLoad(\"u\", \"" + strWide + "\")"), "bool false");
	EXPECT_EQ(Show(pScript, "HSave(\"u\")"), "null");
}

// A name of the form of a save's temporary file (.saving- and six letters or digits after
// another name) would never save, so HLoad refuses it with the reason, before it makes the
// store or changes one; every other name saves.
TEST_F(HashPoolTest, ANameOfASavesTemporaryFileIsRefusedByHLoad)
{
	EnterFolder();
	ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
	CSquirrel* pScript = LoadShow();
	struct Case {
		const char* szName;
		bool bTaken;
	} cases[] = {
		{"scores.saving-backup", false}, {"sub/scores.saving-A1b2C3", false}, {"a.saving-000000", false},
		{"scores.saving-back", true},    {"scores.saving-backups", true},     {"scores.saving-back_p", true},
		{"scores.Saving-backup", true},  {"sub/.saving-backup", true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.szName);
		const std::string strName = c.szName;
		Lines printed;
		EXPECT_EQ(ShowPrinting(pScript, "HLoad(\"s\", \"" + strName + "\")", &printed), "bool false");
		if (!c.bTaken) {
			EXPECT_EQ(printed, Lines{"Error: HLoad refused " + strName +
			                         ": named like a save's temporary file (.saving- and six letters or digits)"});
			EXPECT_EQ(CHashPoolManager::Find("s"), nullptr);
			continue;
		}
		EXPECT_TRUE(printed.empty());
		ExpectShows(pScript, {
			{"HAdd(\"s\", \"k\", \"v\")", "bool true"},
			{"HSave(\"s\")", "bool true"},
			{"HClose(\"s\")", "bool true"},
		});
		EXPECT_EQ(Read(Path(strName)), "k\nv\n");
	}
	// A store keeps the file it has.
	ExpectShows(pScript, {
		{"HLoad(\"kept\", \"kept.txt\")", "bool false"},
		{"HLoad(\"kept\", \"kept.txt.saving-backup\")", "bool false"},
		{"HAdd(\"kept\", \"k\", \"kept\")", "bool true"},
		{"HSave(\"kept\")", "bool true"},
	});
	EXPECT_EQ(Read(Path("kept.txt")), "k\nkept\n");
	EXPECT_EQ(Files(), (std::vector<std::string>{"kept.txt", "scores.Saving-backup", "scores.saving-back",
	                                             "scores.saving-back_p", "scores.saving-backups", "script0.nut",
	                                             "sub"}));
}

// A store whose file would be larger than ScriptFileLimitKiB, which no load would take, is not
// saved: false, one line, the old file whole and no temporary file left. One at the limit saves
// and loads again.
TEST_F(HashPoolTest, ASaveOverTheSizeLimitWritesNothing)
{
	LimitScriptFiles(1);
	const std::string strFile = Path("store.txt");
	Write("store.txt", "old\nvalue\n");
	CSquirrel* pScript = LoadShow();
	const std::string strAt = "k\n" + std::string(1021, 'a') + "\n"; // 1024 bytes
	Lines printed;
	ExpectShows(pScript, {
		{"HLoad(\"s\", \"" + strFile + "\")", "bool true"},
		{"HDel(\"s\", \"old\")", "bool true"},
		{"HAdd(\"s\", \"k\", \"" + std::string(1021, 'a') + "\")", "bool true"},
		{"HSave(\"s\")", "bool true"},
		{"HLoad(\"s\", \"" + strFile + "\")", "bool true"},
		{"HAdd(\"s\", \"k\", \"" + std::string(1022, 'b') + "\")", "bool true"},
	});
	EXPECT_EQ(Read(strFile), strAt);
	EXPECT_EQ(ShowPrinting(pScript, "HSave(\"s\")", &printed), "bool false");
	EXPECT_EQ(printed, Lines{"Error: HSave refused " + strFile + ": 1025 bytes, over ScriptFileLimitKiB (1 KiB)"});
	EXPECT_EQ(Read(strFile), strAt);
	EXPECT_EQ(Files(), (std::vector<std::string>{"limit.conf", "script0.nut", "store.txt"}));
	// The store is unchanged and keeps its file: once small enough, it saves there.
	ExpectShows(pScript, {
		{"HAdd(\"s\", \"k\", \"small\")", "bool true"},
		{"HSave(\"s\")", "bool true"},
	});
	EXPECT_EQ(Read(strFile), "k\nsmall\n");
}

TEST_F(HashPoolTest, AStoreSharedByTwoScriptsLivesUntilTheLastLetsGo)
{
	const std::string strFile = Path("shared.txt");
	CSquirrel* pFirst = LoadShow();
	CSquirrel* pSecond = LoadShow();
	ExpectShows(pFirst, {
		{"HLoad(\"shared\", \"" + strFile + "\")", "bool false"},
		{"HLoad(\"shared\", \"" + strFile + "\")", "bool false"},
		{"HAdd(\"shared\", \"k\", \"from first\")", "bool true"},
	});
	ExpectShows(pSecond, {
		{"HLoad(\"shared\", \"" + strFile + "\")", "bool false"},
		{"HAdd(\"shared\", \"k\", \"from second\")", "bool true"},
	});
	EXPECT_EQ(CHashPoolManager::Count(), 1u);
	ExpectShows(pFirst, {
		{"HGet(\"shared\", \"k\")", "string from second"},
		{"HClose(\"shared\")", "bool true"},
		{"HClose(\"shared\")", "bool true"},
	});
	EXPECT_EQ(Show(pSecond, "HGet(\"shared\", \"k\")"), "string from second");
	ASSERT_TRUE(CSquirrelManager::Remove(pSecond));
	EXPECT_EQ(CHashPoolManager::Count(), 0u);
	EXPECT_EQ(Show(pFirst, "HGet(\"shared\", \"k\")"), "null");
	EXPECT_FALSE(CUtils::FileExists(strFile.c_str())) << "closing and unloading never save";
}

TEST_F(HashPoolTest, ASaveThatCannotBeWrittenLeavesTheOldFileWhole)
{
	const std::string strFile = Path("store.txt");
	Write("store.txt", "old\nvalue\n");
	CSquirrel* pScript = LoadShow();
	Show(pScript, "HLoad(\"s\", \"" + strFile + "\")");
	Show(pScript, "HAdd(\"s\", \"k\", \"" + std::string(4096, 'v') + "\")");

	std::string strResult;
	OnFullDisk([&] { strResult = Show(pScript, "HSave(\"s\")"); });
	EXPECT_EQ(strResult, "bool false");
	EXPECT_EQ(Read(strFile), "old\nvalue\n");
	EXPECT_EQ(Files(), (std::vector<std::string>{"script0.nut", "store.txt"})) << "the temporary file is gone";
	EXPECT_EQ(Show(pScript, "HSave(\"s\")"), "bool true");
	EXPECT_EQ(Records(Read(strFile)).size(), 2u);
}

} // namespace
