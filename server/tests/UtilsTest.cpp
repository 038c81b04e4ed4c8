// Bounded strings, parsing and geometry of CUtils.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "Utils.h"

// Each case first fills the 16-byte buffer with 'Z', so finding 'Z' still at buf[size] after the
// copy shows nothing was written past size bytes. For example, "abcdef" with size 4 keeps three
// characters plus the terminator, giving "abc". A null source and a size of 1 both leave an empty
// string.
TEST(Utils, StrcpyKeepsSizeMinusOne)
{
	const struct {
		const char* source;
		size_t size;
		const char* expected;
	} cases[] = {
		{"abcdef", 4, "abc"}, {"abc", 4, "abc"}, {"abc", 1, ""}, {nullptr, 8, ""}, {"", 8, ""},
	};
	for (const auto& c : cases) {
		char buf[16];
		memset(buf, 'Z', sizeof(buf));
		CUtils::Strcpy(buf, c.source, c.size);
		EXPECT_STREQ(buf, c.expected) << (c.source ? c.source : "(null)") << " size " << c.size;
		EXPECT_EQ(buf[c.size], 'Z') << "wrote past the size";
	}
}

// Strcat is expected to stop at size-2 characters in total, one fewer than Strcpy. Trace "ab" +
// "cde" with size 5: two characters are already there, so only 'c' fits, giving "abc". A
// destination already at or past size-2, or a size too small to add anything, stays unchanged.
TEST(Utils, StrcatKeepsSizeMinusTwo)
{
	const struct {
		const char* dest;
		const char* text;
		size_t size;
		const char* expected;
	} cases[] = {
		{"ab", "cde", 5, "abc"},   // one fewer than Strcpy keeps
		{"abc", "de", 5, "abc"},   // already at size-2: unchanged
		{"abcd", "e", 6, "abcd"},  // already at size-2
		{"", "xyz", 10, "xyz"},
		{"a", "bcdefghijk", 6, "abcd"},
		{"ab", "c", 1, "ab"},      // too small to add anything
	};
	for (const auto& c : cases) {
		char buf[16];
		memset(buf, 'Z', sizeof(buf));
		strcpy(buf, c.dest);
		CUtils::Strcat(buf, c.text, c.size);
		EXPECT_STREQ(buf, c.expected) << c.dest << " + " << c.text << " size " << c.size;
	}
}

// NumTok counts runs of non-delimiter characters, so leading, trailing and repeated delimiters add
// nothing ("a,b,,c" is 3). A newline is not a delimiter here: in "quit \n" the lone newline after
// the space is a second run.
TEST(Utils, NumTokCountsRunsBetweenDelimiters)
{
	const struct {
		const char* text;
		char delim;
		size_t count;
	} cases[] = {
		{" one  two ", ' ', 2}, {"", ' ', 0},     {"quit\n", ' ', 1}, {"quit \n", ' ', 2},
		{"   ", ' ', 0},        {"a,b,,c", ',', 3}, {"word", ' ', 1},
	};
	for (const auto& c : cases)
		EXPECT_EQ(CUtils::NumTok(c.text, c.delim), c.count) << '"' << c.text << '"';
}

// Only a non-empty run of ASCII digits counts: no sign, point or surrounding space. Length is not
// bounded, so "4294967296", which needs more than 32 bits, still passes.
TEST(Utils, IsNumIsDigitsOnly)
{
	const struct {
		const char* text;
		bool isNum;
	} cases[] = {
		{"", false}, {"-5", false}, {"12 ", false}, {" 12", false}, {"1.5", false}, {"+1", false},
		{"007", true}, {"0", true}, {"4294967296", true},
	};
	for (const auto& c : cases)
		EXPECT_EQ(CUtils::IsNum(c.text), c.isNum) << '"' << c.text << '"';
}

// The table fixes what counts as true, ignoring case. "10" and "yellow" are true, while "truely",
// "on " and " true" are false, so padding is never trimmed. Each case is copied into a std::string
// first because ToBool writes to its argument.
TEST(Utils, ToBoolTable)
{
	const struct {
		const char* text;
		bool value;
	} cases[] = {
		{"yes", true},  {"Y", true},   {"10", true},   {"1", true},     {"on", true},  {"ON", true},
		{"true", true}, {"TrUe", true}, {"yellow", true}, {"off", false}, {"0", false}, {"no", false},
		{"", false},    {"truely", false}, {"on ", false}, {" true", false},
	};
	for (const auto& c : cases) {
		std::string text = c.text;
		EXPECT_EQ(CUtils::ToBool(text.data()), c.value) << '"' << c.text << '"';
	}
	// ToBool lower-cases the buffer it is given in place, so a caller that reuses the text
	// afterwards sees it changed.
	char mixed[] = "TRUE";
	CUtils::ToBool(mixed);
	EXPECT_STREQ(mixed, "true") << "lower-cased in place";
}

// IsIn matches a substring regardless of ASCII case; an empty needle matches any text, and neither
// argument is modified.
TEST(Utils, IsInIgnoresCaseAndKeepsArguments)
{
	EXPECT_TRUE(CUtils::IsIn("Sniper Rifle", "RIFLE"));
	EXPECT_TRUE(CUtils::IsIn("anything", ""));
	EXPECT_FALSE(CUtils::IsIn("Uzi", "uzis"));
	// High bytes are plain bytes, never a crash or a false match.
	EXPECT_TRUE(CUtils::IsIn("caf\xe9 \xff", "\xe9 \xff"));
	// Case folding is limited to ASCII: two high bytes that differ only by 0x20 do not match each
	// other.
	EXPECT_FALSE(CUtils::IsIn("\xc9", "\xe9"));
	const char text[] = "MiXeD";
	EXPECT_TRUE(CUtils::IsIn(text, "xed"));
	EXPECT_STREQ(text, "MiXeD");
}

// Only ASCII letters are lowered; high bytes and digits pass through unchanged. strlwr returns its
// own argument and passes a null pointer through as null.
TEST(Utils, LowerCasing)
{
	char ascii[] = "AbC\xc4Z1";
	CUtils::Strlwr(ascii);
	EXPECT_STREQ(ascii, "abc\xc4z1");
	char all[] = "QUIT\xff";
	EXPECT_EQ(strlwr(all), all);
	EXPECT_STREQ(all, "quit\xff");
	EXPECT_EQ(strlwr(nullptr), nullptr);
}

TEST(Utils, Strequal)
{
	EXPECT_TRUE(CUtils::Strequal("abc", "abc"));
	EXPECT_FALSE(CUtils::Strequal("abc", "ABC"));
	EXPECT_FALSE(CUtils::Strequal("abc", "abcd"));
}

// Each shape is tested with one point inside and points just past a side. A zero count or a null
// point array is reported as outside rather than read. The last lines check that a default
// AreaPoints sits at the origin.
TEST(Utils, InPolyUpwardRay)
{
	const AreaPoints square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	const AreaPoints triangle[] = {{0, 0}, {4, 0}, {2, 4}};
	const struct {
		const AreaPoints* points;
		size_t count;
		float x, y;
		bool inside;
	} cases[] = {
		{square, 4, 0.5f, 0.5f, true},  {square, 4, 1.5f, 0.5f, false}, {square, 4, 0.5f, 1.5f, false},
		{square, 4, 0.5f, -0.5f, false}, {triangle, 3, 2.0f, 1.0f, true}, {triangle, 3, 0.5f, 3.0f, false},
		{square, 0, 0.5f, 0.5f, false},  {nullptr, 4, 0.5f, 0.5f, false},
	};
	for (const auto& c : cases)
		EXPECT_EQ(CUtils::InPoly(c.x, c.y, c.count, c.points), c.inside) << c.x << "," << c.y << " n=" << c.count;
	AreaPoints origin;
	EXPECT_EQ(origin.x, 0.0f);
	EXPECT_EQ(origin.y, 0.0f);
}

// Points lying exactly on any of the four edges are outside, so the test is strict on both axes;
// for example (0, 5) lies on the x1 edge and is refused.
TEST(Utils, PointInAreaIsStrict)
{
	// x1, y1, x2, y1, x2, y2, x1, y2 with x1=0, y1=10, x2=20, y2=0.
	const float rect[8] = {0, 10, 20, 10, 20, 0, 0, 0};
	EXPECT_TRUE(CUtils::PointInArea(5, 5, rect));
	EXPECT_FALSE(CUtils::PointInArea(0, 5, rect));
	EXPECT_FALSE(CUtils::PointInArea(20, 5, rect));
	EXPECT_FALSE(CUtils::PointInArea(5, 10, rect));
	EXPECT_FALSE(CUtils::PointInArea(5, 0, rect));
}

// The 3-4-5 triangle gives an exact distance. RGBToDWORD places red in the top byte, then green,
// then blue, with a zero low byte: 255, 0, 128 gives 0xFF008000.
TEST(Utils, DistanceAndColour)
{
	EXPECT_FLOAT_EQ(CUtils::DistanceFromPoint(0, 0, 3, 4), 5.0f);
	EXPECT_EQ(CUtils::RGBToDWORD(255, 0, 128), 0xFF008000u);
}

// srand(1) fixes the sequence so a failure repeats on every run. The 30-byte buffer holds the
// longest allowed string, 29 letters, plus its terminator.
TEST(Utils, RandomStringIsTwoToTwentyNineLetters)
{
	srand(1);
	for (int i = 0; i < 200; ++i) {
		char buf[30];
		CUtils::RandomString(buf);
		size_t length = strlen(buf);
		ASSERT_GE(length, 2u);
		ASSERT_LE(length, 29u);
		for (size_t j = 0; j < length; ++j)
			ASSERT_TRUE((buf[j] >= 'a' && buf[j] <= 'z') || (buf[j] >= 'A' && buf[j] <= 'Z')) << buf;
	}
}

// FileExists is true only for a regular file: a folder, a removed file and a null path all give
// false.
TEST(Utils, FileExistsOnlyForRegularFiles)
{
	std::string path = ::testing::TempDir() + "utils_file_exists.txt";
	std::ofstream(path) << "x";
	EXPECT_TRUE(CUtils::FileExists(path.c_str()));
	EXPECT_FALSE(CUtils::FileExists(::testing::TempDir().c_str()));
	remove(path.c_str());
	EXPECT_FALSE(CUtils::FileExists(path.c_str()));
	EXPECT_FALSE(CUtils::FileExists(nullptr));
}

// ESC, CR, LF, DEL and tab each become '?', while printable ASCII, '%' and high bytes are kept as
// they are. The escaped \? keeps the four '?' in the expected text from being read as a trigraph.
// With size 4, three characters are kept plus the terminator.
TEST(Utils, MakePrintableReplacesControlBytes)
{
	char buf[32];
	CUtils::MakePrintable(buf, "a\x1b[31mb\r\n\x7f\t%s\xe9", sizeof(buf));
	EXPECT_STREQ(buf, "a?[31mb???\?%s\xe9");
	CUtils::MakePrintable(buf, "abcdef", 4);
	EXPECT_STREQ(buf, "abc");
}
