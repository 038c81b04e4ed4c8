// The console printers: every line goes to standard output as one stream, unlocked,
// so lines from different threads may interleave.
#include "Console.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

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

void WriteTagged(const char* szTag, int iColour, const char* szMessage, size_t len)
{
	fputs(CConsole::ColourSequence(iColour), stdout);
	fputs(szTag ? szTag : "", stdout);
	fputs(": ", stdout);
	fputs(CConsole::ColourSequence(COLOUR_DEFAULT), stdout);
	fwrite(szMessage, 1, len, stdout);
	fputs(kReset, stdout);
	fputc('\n', stdout);
}

// Formats into buf (size = bound + 1) and returns the length actually kept.
size_t Format(char* buf, size_t size, const char* szFormat, va_list args)
{
	buf[0] = '\0';
	if (szFormat)
		vsnprintf(buf, size, szFormat, args);
	return strlen(buf);
}

} // namespace

const char* CConsole::ColourSequence(int iColour)
{
	unsigned int code = static_cast<unsigned int>(iColour);
	return code < sizeof(kColourSequences) / sizeof(kColourSequences[0]) ? kColourSequences[code]
	                                                                       : kColourSequences[0];
}

void CConsole::Print(const char* szFormat, int iColour, ...)
{
	char buf[kPrintMax + 1];
	va_list args;
	va_start(args, iColour);
	size_t len = Format(buf, sizeof(buf), szFormat, args);
	va_end(args);
	fputs(ColourSequence(iColour), stdout);
	fwrite(buf, 1, len, stdout);
}

void CConsole::Print2(const char* szText, int iColour)
{
	fputs(ColourSequence(iColour), stdout);
	fputs(szText ? szText : "", stdout);
}

void CConsole::PrintC(const char* szTag, int iColour, const char* szFormat, ...)
{
	char buf[kTaggedMax + 1];
	va_list args;
	va_start(args, szFormat);
	size_t len = Format(buf, sizeof(buf), szFormat, args);
	va_end(args);
	WriteTagged(szTag, iColour, buf, len);
}

void CConsole::PrintC2(const char* szTag, int iColour, const char* szText)
{
	const char* text = szText ? szText : "";
	WriteTagged(szTag, iColour, text, strnlen(text, kTaggedTextMax));
}

void CConsole::PrintTime(const char* szFormat, int iColour, uint32_t uiDelay, ...)
{
	char buf[kPrintMax + 1];
	va_list args;
	va_start(args, uiDelay);
	size_t len = Format(buf, sizeof(buf), szFormat, args);
	va_end(args);
	const char* colour = ColourSequence(iColour);
	for (size_t i = 0; i < len; ++i) {
		fputs(colour, stdout);
		fputc(buf[i], stdout);
		if (uiDelay) {
			fflush(stdout); // stdout is line-buffered: without this the line appears at once
			std::this_thread::sleep_for(std::chrono::milliseconds(uiDelay));
		}
	}
	fputs(ColourSequence(COLOUR_DEFAULT), stdout);
	fputs(kReset, stdout);
	fputc('\n', stdout);
}
