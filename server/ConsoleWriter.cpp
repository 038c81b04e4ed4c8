// The writer thread: its backlog, the count of what the backlog could not hold, and the
// typing of banners, none of which ever makes a printing thread wait.
#include "ConsoleWriter.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "Console.h"

namespace {

// Lines written with one call while the output takes them as fast as they come.
constexpr size_t kBatchBytes = 64 * 1024;

} // namespace

CConsoleWriter::CConsoleWriter(int iFd, size_t uiBacklogBytes) : m_iFd(iFd), m_uiBound(uiBacklogBytes)
{
	// The stop signals are for the main thread; the writer takes none.
	sigset_t all, previous;
	sigfillset(&all);
	pthread_sigmask(SIG_BLOCK, &all, &previous);
	m_thread = std::thread(&CConsoleWriter::Run, this);
	pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

CConsoleWriter::~CConsoleWriter()
{
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		m_bEnd = true;
		m_queued.notify_one();
	}
	m_thread.join();
}

void CConsoleWriter::Write(std::string_view text, const Typing& typing)
{
	Queue(m_iFd, text, typing);
}

void CConsoleWriter::WriteTo(int iFd, std::string_view text)
{
	Queue(iFd, text, Typing());
}

void CConsoleWriter::Queue(int iFd, std::string_view text, const Typing& typing)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	// Once full, nothing more until the output has taken half: a short line that would still
	// fit does not end the stretch, so one line counts all that the stall cost.
	if (!m_bKeepAll && (m_bDropping || m_uiBytes + text.size() > m_uiBound)) {
		m_bDropping = true;
		++m_ullGap;
		++m_ullDropped;
		return;
	}
	if (m_ullGap)
		QueueDroppedLine();
	m_queue.push_back({std::string(text), typing, iFd});
	m_uiBytes += text.size();
	++m_ullQueued;
	m_queued.notify_one();
}

void CConsoleWriter::KeepEveryLine()
{
	std::lock_guard<std::mutex> lock(m_mutex);
	m_bKeepAll = true;
}

bool CConsoleWriter::Drain(int iMs)
{
	std::unique_lock<std::mutex> lock(m_mutex);
	if (m_ullGap)
		QueueDroppedLine();
	const uint64_t ullTarget = m_ullQueued;
	return m_written.wait_for(lock, std::chrono::milliseconds(iMs), [&] { return m_ullWritten >= ullTarget; });
}

uint64_t CConsoleWriter::Dropped() const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return m_ullDropped;
}

std::string CConsoleWriter::DroppedLine(uint64_t ullCount)
{
	std::string text = std::to_string(ullCount) +
	                   (ullCount == 1 ? " console line was dropped" : " console lines were dropped") +
	                   ": standard output took none for a while";
	return CConsole::TaggedLine("WARNING", COLOUR_RED, text);
}

// Beyond the bound: the line stands where the dropped ones would have been.
void CConsoleWriter::QueueDroppedLine()
{
	std::string line = DroppedLine(m_ullGap);
	m_ullGap = 0;
	m_uiBytes += line.size();
	m_queue.push_back({std::move(line), Typing(), m_iFd});
	++m_ullQueued;
	m_queued.notify_one();
}

void CConsoleWriter::Run()
{
	std::unique_lock<std::mutex> lock(m_mutex);
	for (;;) {
		m_queued.wait(lock, [&] { return !m_queue.empty() || m_ullGap || m_bEnd; });
		if (m_queue.empty()) {
			if (!m_ullGap)
				return;
			QueueDroppedLine();
		}
		size_t uiBytes = 0;
		uint64_t ullEntries = 0;
		if (m_queue.front().typing.uiCount) {
			Entry entry = std::move(m_queue.front());
			m_queue.pop_front();
			lock.unlock();
			TypeOut(
				entry.text, entry.typing, [&](const char* p, size_t len) { WriteOut(entry.iFd, p, len); },
				[&](uint32_t uiMs) {
					lock.lock();
					bool bAlone = !m_queued.wait_for(lock, std::chrono::milliseconds(uiMs),
					                                 [&] { return !m_queue.empty() || m_ullGap || m_bEnd; });
					lock.unlock();
					return bAlone;
				});
			lock.lock();
			uiBytes = entry.text.size();
			ullEntries = 1;
		} else {
			m_batch.clear();
			const int iFd = m_queue.front().iFd;
			while (!m_queue.empty() && !m_queue.front().typing.uiCount && m_queue.front().iFd == iFd &&
			       m_batch.size() < kBatchBytes) {
				m_batch += m_queue.front().text;
				m_queue.pop_front();
				++ullEntries;
			}
			lock.unlock();
			WriteOut(iFd, m_batch.data(), m_batch.size());
			lock.lock();
			uiBytes = m_batch.size();
		}
		m_uiBytes -= uiBytes;
		m_ullWritten += ullEntries;
		if (m_uiBytes <= m_uiBound / 2)
			m_bDropping = false;
		m_written.notify_all();
	}
}

// A closed output, a full disk or any other failure loses the text, as it did through stdio.
void CConsoleWriter::WriteOut(int iFd, const char* p, size_t len)
{
	while (len) {
		ssize_t n = write(iFd, p, len);
		if (n > 0) {
			p += n;
			len -= static_cast<size_t>(n);
		} else if (n < 0 && errno == EINTR) {
			continue;
		} else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
			pollfd pfd = {iFd, POLLOUT, 0};
			poll(&pfd, 1, -1);
		} else {
			return;
		}
	}
}
