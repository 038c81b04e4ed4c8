// The writer that owns standard output: whole lines in order from any number of threads,
// a bounded backlog while the output takes nothing, one line for what was dropped, and a
// drain that gives up instead of hanging.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Console.h"
#include "ConsoleWriter.h"

namespace {

// Generous: only a writer that hangs or waits for the wrong thing runs into it.
constexpr int kDrainMs = 20000;

std::string Numbered(int iThread, int iLine)
{
	char buf[64];
	snprintf(buf, sizeof(buf), "t%d %06d ", iThread, iLine);
	return std::string(buf) + std::string(40, static_cast<char>('a' + iThread)) + "\n";
}

std::vector<std::string> Lines(const std::string& text)
{
	std::vector<std::string> lines;
	size_t at = 0;
	for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
		lines.push_back(text.substr(at, end + 1 - at));
	EXPECT_EQ(at, text.size()) << "ends in the middle of a line";
	return lines;
}

// A pipe whose reading end the test holds, read only once the test says so.
struct Pipe {
	int fds[2] = {-1, -1};
	std::string out;
	std::thread reader;
	Pipe()
	{
		EXPECT_EQ(pipe(fds), 0);
		fcntl(fds[1], F_SETPIPE_SZ, 4096); // full after a few lines
	}
	~Pipe()
	{
		for (int fd : fds)
			if (fd >= 0)
				close(fd);
	}
	int Writing() const { return fds[1]; }
	void StartReading()
	{
		reader = std::thread([this] {
			char buf[4096];
			ssize_t n;
			while ((n = read(fds[0], buf, sizeof(buf))) > 0)
				out.append(buf, static_cast<size_t>(n));
		});
	}
	// Every line the writer has written, once it has written all.
	std::vector<std::string> Finish(CConsoleWriter& writer)
	{
		if (!reader.joinable())
			StartReading();
		EXPECT_TRUE(writer.Drain(kDrainMs));
		close(fds[1]); // the writer holds no copy: the reader sees the end
		fds[1] = -1;
		reader.join();
		return Lines(out);
	}
};

} // namespace

TEST(ConsoleWriter, LinesOfSeveralThreadsComeWholeAndEachInItsOrder)
{
	FILE* file = tmpfile();
	ASSERT_NE(file, nullptr);
	constexpr int kThreads = 4, kLines = 3000;
	{
		CConsoleWriter writer(fileno(file), 64 * 1024 * 1024);
		std::vector<std::thread> threads;
		for (int t = 0; t < kThreads; ++t)
			threads.emplace_back([&writer, t] {
				for (int i = 0; i < kLines; ++i)
					writer.Write(Numbered(t, i));
			});
		for (std::thread& t : threads)
			t.join();
		EXPECT_TRUE(writer.Drain(kDrainMs));
		EXPECT_EQ(writer.Dropped(), 0u);
	}
	std::string out;
	rewind(file);
	char buf[4096];
	for (size_t n; (n = fread(buf, 1, sizeof(buf), file)) > 0;)
		out.append(buf, n);
	fclose(file);
	std::vector<int> next(kThreads, 0);
	for (const std::string& line : Lines(out)) {
		int t = line[1] - '0';
		ASSERT_TRUE(t >= 0 && t < kThreads) << line;
		ASSERT_EQ(line, Numbered(t, next[t])) << "whole, and after the thread's line before";
		++next[t];
	}
	for (int t = 0; t < kThreads; ++t)
		EXPECT_EQ(next[t], kLines) << t;
}

// The output takes nothing for a while, then everything: what fit in the backlog comes in
// order, then one line counts the lines that did not fit, then the lines printed since.
TEST(ConsoleWriter, AStalledOutputBoundsTheBacklogAndCountsWhatWasDropped)
{
	constexpr size_t kBound = 16 * 1024;
	constexpr int kLines = 2000;
	Pipe pipe;
	CConsoleWriter writer(pipe.Writing(), kBound);
	for (int i = 0; i < kLines; ++i)
		writer.Write(Numbered(0, i));
	writer.Write("short enough to fit\n"); // still the same stall
	EXPECT_FALSE(writer.Drain(100)) << "nothing reads the pipe";
	const uint64_t ullDropped = writer.Dropped();
	pipe.StartReading();
	EXPECT_TRUE(writer.Drain(kDrainMs));
	writer.Write(Numbered(1, 0));
	std::vector<std::string> lines = pipe.Finish(writer);

	ASSERT_GE(lines.size(), 2u);
	EXPECT_EQ(lines.back(), Numbered(1, 0));
	EXPECT_EQ(lines[lines.size() - 2], CConsoleWriter::DroppedLine(ullDropped));
	const size_t uiKept = lines.size() - 2;
	for (size_t i = 0; i < uiKept; ++i)
		ASSERT_EQ(lines[i], Numbered(0, static_cast<int>(i))) << "the first lines, in order";
	EXPECT_EQ(uiKept + ullDropped, static_cast<size_t>(kLines) + 1);
	// The pipe's buffer and one write's batch aside, no more waited than the bound holds.
	const size_t uiLine = Numbered(0, 0).size();
	EXPECT_GE(uiKept, kBound / uiLine);
	EXPECT_LE(uiKept, (kBound + 4096 + 64 * 1024) / uiLine + 1);
	EXPECT_EQ(writer.Dropped(), ullDropped);
	EXPECT_EQ(CConsoleWriter::DroppedLine(1),
	          "\x1b[31;1mWARNING: \x1b[0;1m1 console line was dropped: standard output took none for a "
	          "while\x1b[0m\n");
}

TEST(ConsoleWriter, PastKeepEveryLineNothingIsDropped)
{
	Pipe pipe;
	CConsoleWriter writer(pipe.Writing(), 4 * 1024);
	while (writer.Dropped() == 0)
		writer.Write(Numbered(0, 0));
	writer.KeepEveryLine();
	for (int i = 0; i < 500; ++i)
		writer.Write(Numbered(2, i));
	EXPECT_FALSE(writer.Drain(50));
	std::vector<std::string> lines = pipe.Finish(writer);
	ASSERT_GE(lines.size(), 501u);
	EXPECT_EQ(lines[lines.size() - 501], CConsoleWriter::DroppedLine(1));
	for (int i = 0; i < 500; ++i)
		EXPECT_EQ(lines[lines.size() - 500 + static_cast<size_t>(i)], Numbered(2, i));
	EXPECT_EQ(writer.Dropped(), 1u);
}

// A banner typed a minute per character: the writer stops pacing it as soon as a line waits.
TEST(ConsoleWriter, ALineBehindATypedBannerDoesNotWaitForTheTyping)
{
	FILE* file = tmpfile();
	ASSERT_NE(file, nullptr);
	CConsoleWriter writer(fileno(file), 1024);
	CConsoleWriter::Typing typing;
	typing.uiDelayMs = 60000;
	typing.uiStep = 2;
	typing.uiCount = 3;
	writer.Write("a1b2c3\n", typing);
	writer.Write("after\n");
	EXPECT_TRUE(writer.Drain(kDrainMs));
	rewind(file);
	char buf[64] = {};
	EXPECT_EQ(fread(buf, 1, sizeof(buf) - 1, file), 13u);
	EXPECT_STREQ(buf, "a1b2c3\nafter\n");
	fclose(file);
}

// Standard output that takes lines only to lose them: the writer goes on, the drain ends.
TEST(ConsoleWriter, AnOutputThatFailsLosesTheLinesAndNeverHangs)
{
	signal(SIGPIPE, SIG_IGN); // as the server has it
	struct Case {
		const char* name;
		int fd;
	};
	int fds[2];
	ASSERT_EQ(pipe(fds), 0);
	close(fds[0]);
	int full = open("/dev/full", O_WRONLY);
	int closed = dup(fds[1]);
	close(closed);
	const Case cases[] = {{"a pipe nobody reads any more", fds[1]}, {"a full disk", full}, {"closed", closed}};
	ASSERT_GE(full, 0);
	for (const Case& c : cases) {
		CConsoleWriter writer(c.fd, 1024);
		for (int i = 0; i < 100; ++i)
			writer.Write(Numbered(0, i));
		EXPECT_TRUE(writer.Drain(kDrainMs)) << c.name;
	}
	close(fds[1]);
	close(full);
}

// Without the writer started (as in these tests), the printers write at once.
TEST(ConsoleWriter, DrainWithoutTheWriterReturnsAtOnce)
{
	EXPECT_TRUE(CConsole::Drain(0));
}

// Standard error may be the same pipe as standard output (2>&1): it goes through the same
// writer, so neither overtakes the other.
TEST(ConsoleWriter, LinesForASecondDescriptorKeepTheirPlaceInTheOrder)
{
	Pipe pipe;
	int iError = dup(pipe.Writing());
	ASSERT_GE(iError, 0);
	CConsoleWriter writer(pipe.Writing(), 1024 * 1024);
	for (int i = 0; i < 100; ++i) {
		writer.Write(Numbered(0, i));
		writer.WriteTo(iError, Numbered(1, i));
	}
	pipe.StartReading();
	EXPECT_TRUE(writer.Drain(kDrainMs));
	close(iError); // the reader sees the end once both are closed
	std::vector<std::string> lines = pipe.Finish(writer);
	ASSERT_EQ(lines.size(), 200u);
	for (int i = 0; i < 100; ++i) {
		EXPECT_EQ(lines[2 * i], Numbered(0, i));
		EXPECT_EQ(lines[2 * i + 1], Numbered(1, i));
	}
}
