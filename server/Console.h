// The console log: ANSI-coloured, tagged lines and typed banners on standard output.
// The five printers are also handed to plug-ins, so their signatures stay plain C-compatible.
// Once the writer has started, each printed text goes whole to the writer's thread, and no
// printer waits for standard output; before that (and in tests) it is written at once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Colour codes 0-8; any other value prints as 0. Passed as int so that plug-ins
// and callers can hand over a bare number.
enum _CONSOLE_COLOURS : int {
	COLOUR_DEFAULT = 0,   // default colour, bold
	COLOUR_WHITE = 1,     // white, normal intensity
	COLOUR_RED = 2,
	COLOUR_GREEN = 3,
	COLOUR_BLUE = 4,
	COLOUR_YELLOW = 5,
	COLOUR_CYAN = 6,
	COLOUR_BLUE2 = 7,     // same sequence as COLOUR_BLUE
	COLOUR_DARKGREEN = 8, // green, normal intensity
};

class CConsole {
public:
	// Colour sequence, then the formatted text (at most 254 characters), no newline.
	static void Print(const char* szFormat, int iColour, ...) __attribute__((format(printf, 1, 3)));
	// Colour sequence, then the text as it is, no newline.
	static void Print2(const char* szText, int iColour);
	// Tagged line: colour, tag, ": ", bold default, message (at most 253 characters), reset, newline.
	static void PrintC(const char* szTag, int iColour, const char* szFormat, ...) __attribute__((format(printf, 3, 4)));
	// The same tagged line for a ready text (at most 255 characters, never a format).
	static void PrintC2(const char* szTag, int iColour, const char* szText);
	// Types the formatted text (at most 254 characters) one character every uiDelay ms.
	static void PrintTime(const char* szFormat, int iColour, uint32_t uiDelay, ...) __attribute__((format(printf, 1, 4)));

	// The text as it is: no colour, no newline added.
	static void PrintRaw(const char* szText);

	// The escape sequence written for a colour code.
	static const char* ColourSequence(int iColour);
	// The bytes of a tagged line with that message (not cut).
	static std::string TaggedLine(const char* szTag, int iColour, std::string_view message);

	// From here on standard output belongs to the writer's thread, stdio's stdout included.
	static void StartWriter();
	// Standard error as a stdio stream that goes through the writer once it has started (the
	// scripts' stderr); standard error itself before.
	static FILE* ErrorStream();
	// For the last lines of a process about to end: from now on no line is dropped.
	static void KeepEveryLine();
	// Waits until every line printed so far is written, for at most iMs ms; true when all
	// were (and when there is no writer).
	static bool Drain(int iMs);
};
