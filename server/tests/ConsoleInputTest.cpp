// Console lines: how they are read from standard input, split and dispatched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleInput.h"
#include "ConsoleReader.h"
#include "Server.h"

TEST(ConsoleInput, SplitTable)
{
	const std::string longWord(300, 'w');
	const std::string longArgs(1100, 'a');
	const struct {
		std::string line;
		std::string command;
		std::string arguments;
	} cases[] = {
		{"quit\n", "quit", ""},
		{"quit \n", "quit", ""},
		{" quit\n", " quit", ""}, // one token: the whole line, leading blank included
		{"  say  hello world\n", "say", " hello world"},
		{"msg 7 hi there\n", "msg", "7 hi there"},
		{"status", "status", ""},
		{longWord + " x\n", longWord.substr(0, 255), "x"},
		{"say " + longArgs + "\n", "say", longArgs.substr(0, 1023)},
		{longWord + "\n", longWord.substr(0, 255), ""},
	};
	for (const auto& c : cases) {
		char command[256];
		char arguments[1024];
		SplitConsoleLine(c.line.c_str(), command, sizeof(command), arguments, sizeof(arguments));
		EXPECT_EQ(std::string(command), c.command) << '"' << c.line.substr(0, 30) << '"';
		EXPECT_EQ(std::string(arguments), c.arguments) << '"' << c.line.substr(0, 30) << '"';
	}
}

TEST(ConsoleInput, QuitClearsTheRunFlag)
{
	const struct {
		const char* line;
		bool stops;
	} cases[] = {
		{"quit\n", true}, {"quit \n", true}, {"quit now\n", true}, {" quit\n", false},
		{"Quit\n", false}, {"quitx\n", false}, {"\n", false}, {"status\n", false},
	};
	for (const auto& c : cases) {
		bRunning = true;
		std::string line = c.line;
		EXPECT_EQ(IsQuitLine(c.line), c.stops) << '"' << c.line << '"';
		ProcessConsoleInput(line.data());
		EXPECT_EQ(!bRunning, c.stops) << '"' << c.line << '"';
	}
	bRunning = true;
}

namespace {

// Feeds text through a pipe and collects the reader's lines until the end.
std::vector<std::string> ReadAll(const std::string& text)
{
	int fds[2];
	EXPECT_EQ(pipe(fds), 0);
	EXPECT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
	close(fds[1]);
	CConsoleReader reader(fds[0]);
	std::vector<std::string> lines;
	char line[256];
	for (int turns = 0; turns < 100; ++turns) {
		CConsoleReader::Result result = reader.ReadLine(line, sizeof(line), 100);
		if (result == CConsoleReader::Result::End)
			break;
		if (result == CConsoleReader::Result::Line)
			lines.push_back(line);
	}
	close(fds[0]);
	return lines;
}

} // namespace

TEST(ConsoleReader, WholeLinesAndCutLines)
{
	const std::string l255(255, 'x');
	const std::string l254(254, 'y');
	const struct {
		const char* name;
		std::string input;
		std::vector<std::string> lines;
	} cases[] = {
		{"two lines", "quit\nsay hi\n", {"quit\n", "say hi\n"}},
		{"last line without newline", "a\nquit", {"a\n", "quit"}},
		{"empty input", "", {}},
		{"bare newlines", "\n\n", {"\n", "\n"}},
		{"fits exactly", l254 + "\n", {l254 + "\n"}},
		{"one over", l255 + "\nnext\n", {l255, "next\n"}},
		// The rest of an over-long line never runs as a command of its own.
		{"rest discarded", l255 + "quit\nsay ok\n", {l255, "say ok\n"}},
		{"very long", std::string(10000, 'z') + "\nquit\n", {std::string(255, 'z'), "quit\n"}},
	};
	for (const auto& c : cases)
		EXPECT_EQ(ReadAll(c.input), c.lines) << c.name;
}

TEST(ConsoleReader, TimesOutWhileNothingArrives)
{
	int fds[2];
	ASSERT_EQ(pipe(fds), 0);
	CConsoleReader reader(fds[0]);
	char line[256];
	EXPECT_EQ(reader.ReadLine(line, sizeof(line), 10), CConsoleReader::Result::Timeout);
	ASSERT_EQ(write(fds[1], "qu", 2), 2);
	EXPECT_EQ(reader.ReadLine(line, sizeof(line), 10), CConsoleReader::Result::Timeout);
	ASSERT_EQ(write(fds[1], "it\n", 3), 3);
	EXPECT_EQ(reader.ReadLine(line, sizeof(line), 1000), CConsoleReader::Result::Line);
	EXPECT_STREQ(line, "quit\n");
	close(fds[1]);
	EXPECT_EQ(reader.ReadLine(line, sizeof(line), 1000), CConsoleReader::Result::End);
	EXPECT_EQ(reader.ReadLine(line, sizeof(line), 1000), CConsoleReader::Result::End);
	close(fds[0]);
}

namespace {

std::mutex g_heardMutex;
std::vector<std::string> g_heard;
std::vector<size_t> g_waiting;

void Hear(const char* szLine, size_t uiWaiting)
{
	std::lock_guard<std::mutex> lock(g_heardMutex);
	g_heard.emplace_back(szLine);
	g_waiting.push_back(uiWaiting);
}

size_t HeardCount()
{
	std::lock_guard<std::mutex> lock(g_heardMutex);
	return g_heard.size();
}

} // namespace

// The reading thread hears every line as it arrives, while nobody takes them (the main
// thread inside a command), with the count of lines read before it and not taken yet, and
// then hands them over in order, the end last.
TEST(ConsoleReader, ItsThreadHearsLinesBeforeTheyAreTaken)
{
	int fds[2];
	ASSERT_EQ(pipe(fds), 0);
	const std::string text = "spin\nquit\nsay late";
	ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
	close(fds[1]);
	g_heard.clear();
	g_waiting.clear();
	{
		CConsoleThread lines(fds[0], Hear);
		for (int waited = 0; waited < 10000 && HeardCount() < 3; waited += 10)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		EXPECT_EQ(g_heard, (std::vector<std::string>{"spin\n", "quit\n", "say late"}));
		EXPECT_EQ(g_waiting, (std::vector<size_t>{0, 1, 2}));
		char line[256];
		for (const char* expected : {"spin\n", "quit\n", "say late"}) {
			ASSERT_EQ(lines.ReadLine(line, sizeof(line), 1000), CConsoleReader::Result::Line);
			EXPECT_STREQ(line, expected);
		}
		EXPECT_EQ(lines.ReadLine(line, sizeof(line), 1000), CConsoleReader::Result::End);
	}
	close(fds[0]);
}

namespace {

// A child whose standard streams are open for reading and writing, but for the closed
// ones: what it holds on 0, 1 and 2 after the start-up guard ("rw" as it was, "r" or "w"
// put in place, "closed"), and whether the next file it opens stays off them.
std::string StreamsAfterGuard(const std::vector<int>& closed)
{
	int report[2];
	EXPECT_EQ(pipe(report), 0);
	// Above the standard numbers, whatever this test process was started with.
	int reader = fcntl(report[0], F_DUPFD, 10), writer = fcntl(report[1], F_DUPFD, 10);
	close(report[0]);
	close(report[1]);
	pid_t pid = fork();
	if (pid == 0) {
		int both = open("/dev/null", O_RDWR);
		for (int fd : {0, 1, 2})
			dup2(both, fd);
		if (both > 2)
			close(both);
		for (int fd : closed)
			close(fd);
		bool bInputClosed = false;
		std::string out = FillClosedStandardStreams(bInputClosed) ? "" : "failed ";
		for (int fd : {0, 1, 2}) {
			int mode = fcntl(fd, F_GETFL);
			mode = mode == -1 ? -1 : mode & O_ACCMODE;
			out += mode == O_RDWR ? "rw " : mode == O_RDONLY ? "r " : mode == O_WRONLY ? "w " : "closed ";
		}
		out += open("/dev/null", O_RDONLY) > 2 ? "next above 2" : "next on a stream";
		if (bInputClosed)
			out += ", input closed";
		_exit(write(writer, out.data(), out.size()) == static_cast<ssize_t>(out.size()) ? 0 : 1);
	}
	close(writer);
	std::string out;
	char buffer[256];
	for (ssize_t got; (got = read(reader, buffer, sizeof(buffer))) > 0;)
		out.append(buffer, static_cast<size_t>(got));
	close(reader);
	int status = 0;
	waitpid(pid, &status, 0);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	return out;
}

} // namespace

TEST(StandardStreams, ClosedOnesGetDevNullBeforeAnythingElseCanTakeThem)
{
	const struct {
		std::vector<int> closed;
		const char* after;
	} cases[] = {
		{{}, "rw rw rw next above 2"},
		{{0}, "r rw rw next above 2, input closed"},
		{{1, 2}, "rw w w next above 2"},
		{{0, 2}, "r rw w next above 2, input closed"},
		{{0, 1, 2}, "r w w next above 2, input closed"},
	};
	for (const auto& c : cases)
		EXPECT_EQ(StreamsAfterGuard(c.closed), c.after) << testing::PrintToString(c.closed);
}
