// Shared helpers: bounded strings, number and boolean parsing, random strings,
// 2-D geometry and the game-content name tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// One polygon vertex for CUtils::InPoly.
struct AreaPoints {
	float x;
	float y;
	AreaPoints() : x(0.0f), y(0.0f) {}
	AreaPoints(float fX, float fY) : x(fX), y(fY) {}
};

// Lower-cases in place with the C library's tolower (every byte); null stays null.
char* strlwr(char* szText);

class CUtils {
public:
	// Copies at most size-1 characters and always terminates; null source gives "".
	static void Strcpy(char* szDest, const char* szSource, size_t size);
	// Appends so the whole result keeps at most size-2 characters.
	static void Strcat(char* szDest, const char* szText, size_t size);
	// Number of maximal runs of characters other than cDelim.
	static size_t NumTok(const char* szText, char cDelim);
	// Case-insensitive substring test; an empty part is found everywhere.
	static bool IsIn(const char* szText, const char* szPart);
	// Non-empty and all decimal digits.
	static bool IsNum(const char* szText);
	static bool Strequal(const char* szA, const char* szB);
	// Lower-cases ASCII A-Z in place.
	static void Strlwr(char* szText);
	// Lower-cases szText in place; true for "y...", "1...", "on" and "true".
	static bool ToBool(char* szText);
	// Hands every line of a regular file to fn, without its newline; false when the file
	// did not open or a read failed.
	static bool ReadLines(const char* szPath, const std::function<void(const std::string&)>& fn);
	// True for a regular file that opens for reading.
	static bool FileExists(const char* szPath);
	// 2 to 29 random letters and a terminator; szDest holds at least 30 bytes.
	static void RandomString(char* szDest);

	static float DistanceFromPoint(float fX1, float fY1, float fX2, float fY2);
	// A player's rotation in radians as degrees in (0, 360], in float arithmetic: 0 reads 360.
	static float RotationToDegrees(float fRotation);
	static bool InPoly(float fX, float fY, size_t count, const AreaPoints* pPoints);
	// Strictly inside a rectangle stored as x1, y1, x2, y1, x2, y2, x1, y2.
	static bool PointInArea(float fX, float fY, const float* fRect);
	static uint32_t RGBToDWORD(uint8_t ucRed, uint8_t ucGreen, uint8_t ucBlue);
	// Seconds as milliseconds, clamped to 0 and to the 32-bit maximum instead of wrapping.
	static uint32_t SecondsToMs(int64_t llSeconds);

	// Copies outside text (players, remote consoles) for printing: bytes below 0x20
	// and 0x7F become '?', bounded like Strcpy. Pass the copy as an argument, never
	// as a format. Script output keeps its tabs and newlines (bKeepLayout).
	static void MakePrintable(char* szDest, const char* szSource, size_t size, bool bKeepLayout = false);

	// A plug-in or module name must stay inside its folder: null for a good name, or why it
	// is refused (an absolute path, a ".." segment, a control byte), as text for the console.
	static const char* FolderNameRefusal(const char* szName);
	// The same check, printing the one error line "<kind> "<name>" not loaded: ..." for a
	// refused name; true when the name may be used.
	static bool CheckFolderName(const char* szKind, const char* szName);
	// Whether the file a plug-in, module or script name leads to is there (a regular file);
	// otherwise the one error line "<kind> "<name>" not found: no file <absolute path>".
	static bool CheckFileFound(const char* szKind, const char* szName, const char* szPath);
	// "<folder>/<name>.so" into szPath; false with the one error line "<kind> "<name>" not
	// loaded: ..." when the path would not fit in size bytes.
	static bool LibraryPath(const char* szKind, const char* szFolder, const char* szName, char* szPath, size_t size);

	// Name tables; every result is a constant text.
	static const char* GetDeathReason(uint8_t ucReason);
	static const char* GetVehicleName(uint8_t ucModel);
	static const char* GetSkinName(uint8_t ucSkin);
	static const char* GetAreaName(float fX, float fY);
	// First lookup name containing szText (case-insensitive); 255 when none.
	static uint8_t GetWeaponID(const char* szText);
	static uint8_t GetVehicleModel(const char* szText);
};
