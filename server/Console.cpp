// The console printers. Each builds its whole text first and hands it on in one piece, so
// lines printed by different threads never interleave.
#include "Console.h"

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "ConsoleWriter.h"

namespace {

const char* const kColourSequences[] = {
	"\x1b[0;1m",   // 0
	"\x1b[37;22m", // 1
	"\x1b[31;1m",  // 2
	"\x1b[32;1m",  // 3
	"\x1b[34;1m",  // 4
	"\x1b[33;1m",  // 5
	"\x1b[36;1m",  // 6
	"\x1b[34;1m",  // 7
	"\x1b[32;22m", // 8
};
const char kReset[] = "\x1b[0m";

// Bounds of the message texts, terminator excluded.
constexpr size_t kPrintMax = 254;
constexpr size_t kTaggedMax = 253;
constexpr size_t kTaggedTextMax = 255;
// What waits while standard output takes nothing.
constexpr size_t kBacklogBytes = 1024 * 1024;

std::atomic<CConsoleWriter*> pWriter{nullptr};
std::atomic<FILE*> pErrorStream{nullptr};

void Emit(std::string_view text, const CConsoleWriter::Typing& typing = CConsoleWriter::Typing())
{
	if (CConsoleWriter* writer = pWriter.load(std::memory_order_acquire)) {
		writer->Write(text, typing);
		return;
	}
	TypeOut(
		text, typing,
		[&](const char* p, size_t len) {
			fwrite(p, 1, len, stdout);
			if (typing.uiCount)
				fflush(stdout); // stdout is line-buffered: without this the line appears at once
		},
		[](uint32_t uiMs) {
			std::this_thread::sleep_for(std::chrono::milliseconds(uiMs));
			return true;
		});
}

// Formats into buf (size = bound + 1) and returns the length actually kept.
size_t Format(char* buf, size_t size, const char* szFormat, va_list args)
{
	buf[0] = '\0';
	if (szFormat)
		vsnprintf(buf, size, szFormat, args);
	return strlen(buf);
}

std::string Coloured(int iColour, std::string_view text)
{
	std::string out = CConsole::ColourSequence(iColour);
	out += text;
	return out;
}

// What stdio's stdout is given (a plug-in's printf, a script's stdout stream) goes the same way.
ssize_t WriteThroughWriter(void* pCookie, const char* p, size_t len)
{
	static_cast<CConsoleWriter*>(pCookie)->Write(std::string_view(p, len));
	return static_cast<ssize_t>(len);
}

ssize_t WriteErrorThroughWriter(void* pCookie, const char* p, size_t len)
{
	static_cast<CConsoleWriter*>(pCookie)->WriteTo(STDERR_FILENO, std::string_view(p, len));
	return static_cast<ssize_t>(len);
}

// A stdio stream, line by line, into the writer.
FILE* OpenThrough(CConsoleWriter* writer, cookie_write_function_t* write)
{
	cookie_io_functions_t io = {};
	io.write = write;
	FILE* file = fopencookie(writer, "w", io);
	if (file)
		setvbuf(file, nullptr, _IOLBF, 0);
	return file;
}

} // namespace

const char* CConsole::ColourSequence(int iColour)
{
	unsigned int code = static_cast<unsigned int>(iColour);
	return code < sizeof(kColourSequences) / sizeof(kColourSequences[0]) ? kColourSequences[code]
	                                                                       : kColourSequences[0];
}

std::string CConsole::TaggedLine(const char* szTag, int iColour, std::string_view message)
{
	std::string line = ColourSequence(iColour);
	line += szTag ? szTag : "";
	line += ": ";
	line += ColourSequence(COLOUR_DEFAULT);
	line += message;
	line += kReset;
	line += '\n';
	return line;
}

void CConsole::Print(const char* szFormat, int iColour, ...)
{
	char buf[kPrintMax + 1];
	va_list args;
	va_start(args, iColour);
	size_t len = Format(buf, sizeof(buf), szFormat, args);
	va_end(args);
	Emit(Coloured(iColour, std::string_view(buf, len)));
}

void CConsole::Print2(const char* szText, int iColour)
{
	Emit(Coloured(iColour, szText ? szText : ""));
}

void CConsole::PrintC(const char* szTag, int iColour, const char* szFormat, ...)
{
	char buf[kTaggedMax + 1];
	va_list args;
	va_start(args, szFormat);
	size_t len = Format(buf, sizeof(buf), szFormat, args);
	va_end(args);
	Emit(TaggedLine(szTag, iColour, std::string_view(buf, len)));
}

void CConsole::PrintC2(const char* szTag, int iColour, const char* szText)
{
	const char* text = szText ? szText : "";
	Emit(TaggedLine(szTag, iColour, std::string_view(text, strnlen(text, kTaggedTextMax))));
}

// The writer does the typing: the caller goes on at once, and what others print meanwhile
// comes after the banner instead of inside it.
void CConsole::PrintTime(const char* szFormat, int iColour, uint32_t uiDelay, ...)
{
	char buf[kPrintMax + 1];
	va_list args;
	va_start(args, uiDelay);
	size_t len = Format(buf, sizeof(buf), szFormat, args);
	va_end(args);
	const char* colour = ColourSequence(iColour);
	std::string text;
	for (size_t i = 0; i < len; ++i) {
		text += colour;
		text += buf[i];
	}
	text += ColourSequence(COLOUR_DEFAULT);
	text += kReset;
	text += '\n';
	CConsoleWriter::Typing typing;
	if (uiDelay) {
		typing.uiDelayMs = uiDelay;
		typing.uiStep = strlen(colour) + 1;
		typing.uiCount = len;
	}
	Emit(text, typing);
}

void CConsole::PrintRaw(const char* szText)
{
	Emit(szText ? szText : "");
}

void CConsole::StartWriter()
{
	if (pWriter.load())
		return;
	fflush(stdout);
	// Never destroyed: at exit its thread may be inside a write that never returns.
	CConsoleWriter* writer = new CConsoleWriter(STDOUT_FILENO, kBacklogBytes);
	pWriter.store(writer, std::memory_order_release);
	if (FILE* file = OpenThrough(writer, WriteThroughWriter))
		stdout = file;
	// Standard error itself stays as it is, for what the C library and the sanitizers report
	// just before the process ends.
	pErrorStream = OpenThrough(writer, WriteErrorThroughWriter);
}

FILE* CConsole::ErrorStream()
{
	FILE* file = pErrorStream.load();
	return file ? file : stderr;
}

void CConsole::KeepEveryLine()
{
	if (CConsoleWriter* writer = pWriter.load())
		writer->KeepEveryLine();
}

bool CConsole::Drain(int iMs)
{
	CConsoleWriter* writer = pWriter.load();
	if (!writer)
		return true;
	fflush(stdout);
	return writer->Drain(iMs);
}
