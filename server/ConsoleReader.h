// Whole console lines from standard input, waited for with a timeout so the main
// loop keeps noticing shutdowns and reload requests; and the thread that reads them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class CConsoleReader {
public:
	enum class Result { Line, Timeout, End };

	explicit CConsoleReader(int iFd) : m_iFd(iFd) {}

	// Waits up to iTimeoutMs for one line. A line keeps its newline; one longer than
	// size-1 bytes is cut there and its rest is discarded. A last line without a
	// newline is still handed over before End.
	Result ReadLine(char* szLine, size_t size, int iTimeoutMs);

private:
	bool TakeLine(char* szLine, size_t size);
	void Fill(int iTimeoutMs);

	int m_iFd;
	std::string m_pending;
	bool m_bDiscarding = false; // inside the rest of a line that was cut
	bool m_bEnded = false;
};

// Reads lines on a thread of its own and hands them over in order, so that a line is heard
// (pfnHeard, on the reading thread, with the count of lines read before it and not taken yet)
// while the main thread is inside a command that does not end: "quit" while a script's
// "onConsoleInput" runs on.
class CConsoleThread {
public:
	using Heard = void (*)(const char* szLine, size_t uiWaiting);
	CConsoleThread(int iFd, Heard pfnHeard);
	~CConsoleThread(); // the thread ends within one wait of 100 ms
	CConsoleThread(const CConsoleThread&) = delete;
	CConsoleThread& operator=(const CConsoleThread&) = delete;

	// The next line, as CConsoleReader::ReadLine gives it; End once the input has ended and
	// every line was taken.
	CConsoleReader::Result ReadLine(char* szLine, size_t size, int iTimeoutMs);

private:
	void Run();

	CConsoleReader m_reader;
	Heard m_pfnHeard;
	std::mutex m_mutex;
	std::condition_variable m_changed;
	std::deque<std::string> m_lines;
	bool m_bEnded = false;
	std::atomic<bool> m_bClosing{false};
	std::thread m_thread;
};
