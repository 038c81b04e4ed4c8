// The one thread that writes to standard output. Whoever prints hands the writer a whole line
// and goes on: a pipe or terminal that takes nothing never holds a game thread. Lines wait in
// a bounded backlog; what does not fit is dropped and counted, and a line says so once the
// output takes lines again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class CConsoleWriter {
public:
	// What a typed text is made of: uiCount pieces of uiStep bytes, each written on its own
	// and followed by a pause of uiDelayMs; then the rest of the text at once.
	struct Typing {
		uint32_t uiDelayMs = 0;
		size_t uiStep = 0;
		size_t uiCount = 0;
	};

	// Writes to iFd (left open); at most uiBacklogBytes wait to be written.
	CConsoleWriter(int iFd, size_t uiBacklogBytes);
	// Ends the thread once everything queued is written: only for a descriptor that takes it.
	~CConsoleWriter();
	CConsoleWriter(const CConsoleWriter&) = delete;
	CConsoleWriter& operator=(const CConsoleWriter&) = delete;

	// Queues the text to be written whole, after everything queued before. Never waits for the
	// descriptor. A typed text is paced only while nothing waits behind it: no line waits for
	// a banner.
	void Write(std::string_view text, const Typing& typing);
	void Write(std::string_view text) { Write(text, Typing()); }
	// The same for another descriptor that may share the output (standard error): in the same
	// order and through the same backlog.
	void WriteTo(int iFd, std::string_view text);
	// From now on nothing is dropped: for the last lines of a process about to end.
	void KeepEveryLine();
	// Waits until everything queued so far is written, for at most iMs ms; true when it was.
	bool Drain(int iMs);
	uint64_t Dropped() const;

	// The line that says how many lines were dropped.
	static std::string DroppedLine(uint64_t ullCount);

private:
	struct Entry {
		std::string text;
		Typing typing;
		int iFd;
	};

	void Run();
	void Queue(int iFd, std::string_view text, const Typing& typing);
	void QueueDroppedLine();
	void WriteOut(int iFd, const char* p, size_t len);

	const int m_iFd;
	const size_t m_uiBound;
	mutable std::mutex m_mutex;
	std::condition_variable m_queued;
	std::condition_variable m_written;
	std::deque<Entry> m_queue;
	// Bytes queued and not yet written, what is being written included.
	size_t m_uiBytes = 0;
	uint64_t m_ullQueued = 0;
	uint64_t m_ullWritten = 0;
	// Dropped since the last line that said so; and in all.
	uint64_t m_ullGap = 0;
	uint64_t m_ullDropped = 0;
	bool m_bDropping = false;
	bool m_bKeepAll = false;
	bool m_bEnd = false;
	std::string m_batch;
	std::thread m_thread;
};

// Writes the text through out(p, len), typing its pieces as described: after each piece
// pause(ms) waits, and once it says false the rest goes at once.
template <class Out, class Pause>
void TypeOut(std::string_view text, const CConsoleWriter::Typing& typing, Out out, Pause pause)
{
	size_t at = 0;
	for (size_t i = 0; i < typing.uiCount && at + typing.uiStep <= text.size(); ++i) {
		out(text.data() + at, typing.uiStep);
		at += typing.uiStep;
		if (!pause(typing.uiDelayMs))
			break;
	}
	out(text.data() + at, text.size() - at);
}
