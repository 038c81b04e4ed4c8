// The console log: ANSI-coloured, tagged lines and typed banners on standard output.
// The five printers are also handed to plug-ins, so their signatures stay plain C-compatible.
#pragma once

#include <cstdint>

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

	// The escape sequence written for a colour code.
	static const char* ColourSequence(int iColour);
};
