// Whole console lines from standard input, waited for with a timeout so the main
// loop keeps noticing shutdowns and reload requests.
#pragma once

#include <cstddef>
#include <string>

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
