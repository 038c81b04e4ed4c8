// Line assembly over read(2), so poll(2) sees exactly what is still unread; and the thread
// that does it for the main loop.
#include "ConsoleReader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

// Returns at most one line per call, its newline included; bytes after it stay in m_pending for
// the next call. For example, with size 256 (bound 255), a newline at index 254 gives a 255-byte
// line, while a newline at 255 or later gives the first 255 bytes and the rest is discarded.
bool CConsoleReader::TakeLine(char* szLine, size_t size)
{
	const size_t bound = size - 1;
	size_t newline = m_pending.find('\n');
	// The tail of a cut line is dropped up to and including its newline, even across several
	// reads.
	if (m_bDiscarding) {
		if (newline == std::string::npos) {
			m_pending.clear();
			return false;
		}
		m_pending.erase(0, newline + 1);
		m_bDiscarding = false;
		newline = m_pending.find('\n');
	}

	size_t length;
	if (newline != std::string::npos && newline < bound) {
		length = newline + 1;
	} else if (newline != std::string::npos || m_pending.size() >= bound) {
		// Too long: hand over the first part, drop the rest up to its newline.
		length = bound;
		m_bDiscarding = true;
	} else if (m_bEnded && !m_pending.empty()) {
		length = m_pending.size();
	} else {
		return false;
	}

	memcpy(szLine, m_pending.data(), length);
	szLine[length] = '\0';
	m_pending.erase(0, length);
	return true;
}

void CConsoleReader::Fill(int iTimeoutMs)
{
	pollfd pfd{m_iFd, POLLIN, 0};
	int ready = poll(&pfd, 1, iTimeoutMs);
	// A timeout or an interrupted poll is not the end; the caller just sees Timeout.
	if (ready == 0 || (ready < 0 && errno == EINTR))
		return;
	if (ready < 0 || (pfd.revents & POLLNVAL)) {
		m_bEnded = true;
		return;
	}
	char chunk[4096];
	ssize_t got = read(m_iFd, chunk, sizeof(chunk));
	if (got > 0)
		m_pending.append(chunk, static_cast<size_t>(got));
	else if (got == 0 || (errno != EINTR && errno != EAGAIN))
		m_bEnded = true;
}

// Buffered lines are taken before polling, so each call waits at most once, for iTimeoutMs.
CConsoleReader::Result CConsoleReader::ReadLine(char* szLine, size_t size, int iTimeoutMs)
{
	if (size < 2)
		return Result::End;
	if (TakeLine(szLine, size))
		return Result::Line;
	if (m_bEnded)
		return Result::End;
	Fill(iTimeoutMs);
	if (TakeLine(szLine, size))
		return Result::Line;
	return m_bEnded ? Result::End : Result::Timeout;
}

namespace {

constexpr size_t kLineSize = 256;
constexpr int kReadWaitMs = 100;

} // namespace

CConsoleThread::CConsoleThread(int iFd, Heard pfnHeard)
	: m_reader(iFd), m_pfnHeard(pfnHeard), m_thread(&CConsoleThread::Run, this)
{
}

CConsoleThread::~CConsoleThread()
{
	// Run checks this flag after each ReadLine, which waits at most kReadWaitMs, so the join waits
	// about 100 ms.
	m_bClosing = true;
	m_thread.join();
}

void CConsoleThread::Run()
{
	char szLine[kLineSize];
	while (!m_bClosing) {
		CConsoleReader::Result result = m_reader.ReadLine(szLine, sizeof(szLine), kReadWaitMs);
		if (result == CConsoleReader::Result::Timeout)
			continue;
		if (result == CConsoleReader::Result::Line && m_pfnHeard) {
			// The callback is passed the number of earlier lines still queued and runs outside the
			// lock.
			size_t uiWaiting;
			{
				std::lock_guard<std::mutex> lock(m_mutex);
				uiWaiting = m_lines.size(); // only this thread adds to it
			}
			m_pfnHeard(szLine, uiWaiting);
		}
		std::lock_guard<std::mutex> lock(m_mutex);
		if (result == CConsoleReader::Result::Line)
			m_lines.emplace_back(szLine);
		else
			m_bEnded = true;
		m_changed.notify_one();
		if (m_bEnded)
			return;
	}
}

CConsoleReader::Result CConsoleThread::ReadLine(char* szLine, size_t size, int iTimeoutMs)
{
	std::unique_lock<std::mutex> lock(m_mutex);
	m_changed.wait_for(lock, std::chrono::milliseconds(iTimeoutMs), [this] { return !m_lines.empty() || m_bEnded; });
	// Lines queued before the end are still handed out before End is returned.
	if (m_lines.empty())
		return m_bEnded ? CConsoleReader::Result::End : CConsoleReader::Result::Timeout;
	if (size > 0) {
		size_t length = m_lines.front().size() < size - 1 ? m_lines.front().size() : size - 1;
		memcpy(szLine, m_lines.front().data(), length);
		szLine[length] = '\0';
	}
	m_lines.pop_front();
	return CConsoleReader::Result::Line;
}
