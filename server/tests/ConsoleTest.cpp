// The console printers, byte for byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "Console.h"

namespace {

// Runs fn with standard output going to a temporary file and returns what it wrote.
std::string Capture(const std::function<void()>& fn)
{
	// Flushing first keeps output buffered before the redirect out of the captured file.
	fflush(stdout);
	FILE* file = tmpfile();
	// The real standard output is kept on a spare descriptor so it can be put back after fn.
	int saved = dup(STDOUT_FILENO);
	dup2(fileno(file), STDOUT_FILENO);
	fn();
	// The second flush pushes fn's buffered text into the file before standard output is restored.
	fflush(stdout);
	dup2(saved, STDOUT_FILENO);
	close(saved);
	std::string out;
	// The file position sits at the end after writing, so it is moved back before reading.
	rewind(file);
	char buf[512];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), file)) > 0)
		out.append(buf, n);
	fclose(file);
	return out;
}

// The same sequence that colour 0 maps to, which every tagged line switches to before its message.
const std::string kBold = "\x1b[0;1m";
// Ends every tagged line: a reset, then the newline.
const std::string kReset = "\x1b[0m\n";

} // namespace

TEST(Console, ColourSequences)
{
	const struct {
		int colour;
		const char* sequence;
	} cases[] = {
		{0, "\x1b[0;1m"},  {1, "\x1b[37;22m"}, {2, "\x1b[31;1m"}, {3, "\x1b[32;1m"},
		{4, "\x1b[34;1m"}, {5, "\x1b[33;1m"},  {6, "\x1b[36;1m"}, {7, "\x1b[34;1m"},
		{8, "\x1b[32;22m"}, {9, "\x1b[0;1m"},  {-1, "\x1b[0;1m"},
	};
	// Only 1 to 8 have their own sequences; 0, 9 and -1 all give colour 0's.
	for (const auto& c : cases)
		EXPECT_STREQ(CConsole::ColourSequence(c.colour), c.sequence) << "colour " << c.colour;
}

TEST(Console, TaggedLineIsByteExact)
{
	EXPECT_EQ(Capture([] { CConsole::PrintC("ADMIN", 2, "Server Banned IP: %s", "1.2.3.4"); }),
	          "\x1b[31;1mADMIN: " + kBold + "Server Banned IP: 1.2.3.4" + kReset);
	// PrintC2 prints its message as it stands, so "%s" appears in the output unfilled.
	EXPECT_EQ(Capture([] { CConsole::PrintC2("Warning", 5, "100% sure %s"); }),
	          "\x1b[33;1mWarning: " + kBold + "100% sure %s" + kReset);
}

TEST(Console, OutsideTextIsNeverAFormat)
{
	// A "%" that reaches the message through an argument is printed as it stands.
	EXPECT_EQ(Capture([] { CConsole::PrintC("CHAT", 5, "%s", "50%s %n %d"); }),
	          "\x1b[33;1mCHAT: " + kBold + "50%s %n %d" + kReset);
	// Print writes only the colour and the text, without a tag, reset or newline.
	EXPECT_EQ(Capture([] { CConsole::Print("%s", 3, "%x%%"); }), "\x1b[32;1m%x%%");
	EXPECT_EQ(Capture([] { CConsole::Print2("%s%%", 3); }), "\x1b[32;1m%s%%");
}

TEST(Console, MessagesAreCutAtTheirBounds)
{
	const std::string longText(400, 'x');
	const struct {
		const char* name;
		std::function<void()> print;
		std::string expected;
	} cases[] = {
		{"PrintC keeps 253", [&] { CConsole::PrintC("T", 1, "%s", longText.c_str()); },
		 "\x1b[37;22mT: " + kBold + std::string(253, 'x') + kReset},
		{"PrintC2 keeps 255", [&] { CConsole::PrintC2("T", 1, longText.c_str()); },
		 "\x1b[37;22mT: " + kBold + std::string(255, 'x') + kReset},
		{"Print keeps 254", [&] { CConsole::Print("%s", 1, longText.c_str()); },
		 "\x1b[37;22m" + std::string(254, 'x')},
		{"Print2 is not cut", [&] { CConsole::Print2(longText.c_str(), 1); }, "\x1b[37;22m" + longText},
	};
	// Each printer keeps its own count of message characters: 253, 255, 254, or all 400 for
	// Print2.
	for (const auto& c : cases)
		EXPECT_EQ(Capture(c.print), c.expected) << c.name;
}

TEST(Console, TypedBannerColoursEveryCharacter)
{
	// "*%i*" with 7 becomes "*7*", and each of its three characters gets its own colour sequence.
	EXPECT_EQ(Capture([] { CConsole::PrintTime("*%i*", 1, 0, 7); }),
	          "\x1b[37;22m*\x1b[37;22m7\x1b[37;22m*" + kBold + kReset);
	std::string longText(300, 'y');
	std::string typed = Capture([&] { CConsole::PrintTime("%s", 6, 0, longText.c_str()); });
	std::string expected;
	// Of the 300 characters, 254 are typed, each behind colour 6's sequence.
	for (int i = 0; i < 254; ++i)
		expected += "\x1b[36;1my";
	EXPECT_EQ(typed, expected + kBold + kReset);
}

TEST(Console, NullTextsPrintNothingOfThem)
{
	// Null tag and message print as nothing, so only the separator and the colour 0 sequences
	// remain.
	EXPECT_EQ(Capture([] { CConsole::PrintC2(nullptr, 0, nullptr); }), kBold + ": " + kBold + kReset);
}
