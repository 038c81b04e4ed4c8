// Bounded strings, parsing, random strings and 2-D geometry of CUtils.
#include "Utils.h"

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Console.h"
#include "Files.h"

// 52 letters, lower case then upper case. RandomString's iLen must equal this count, or it picks
// the terminator or leaves letters out.
static const char a_to_z[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Bytes are passed to tolower as unsigned char, since tolower of a negative char value is
// undefined. The result follows the current C locale, unlike CUtils::Strlwr.
char* strlwr(char* szText)
{
	if (!szText)
		return szText;
	for (unsigned char* p = reinterpret_cast<unsigned char*>(szText); *p; ++p)
		*p = static_cast<unsigned char>(tolower(*p));
	return szText;
}

void CUtils::Strcpy(char* szDest, const char* szSource, size_t size)
{
	if (!szDest || size == 0)
		return;
	// strnlen reads at most size-1 bytes of the source, so a longer or unterminated source is
	// never read past that bound. With size 1 the result is "".
	size_t len = szSource ? strnlen(szSource, size - 1) : 0;
	if (len)
		memcpy(szDest, szSource, len);
	szDest[len] = '\0';
}

void CUtils::Strcat(char* szDest, const char* szText, size_t size)
{
	if (!szDest || !szText || size < 2)
		return;
	// One byte beyond the terminator is left unused. For example, with size 8 and szDest "abc",
	// keep is 6 and at most 3 more characters are added, giving at most "abcdef".
	size_t keep = size - 2;
	size_t used = strnlen(szDest, keep);
	// A destination already at or above the limit is left exactly as it is, not shortened.
	if (used >= keep)
		return;
	size_t add = strnlen(szText, keep - used);
	memcpy(szDest + used, szText, add);
	szDest[used + add] = '\0';
}

// Leading, trailing and repeated delimiters add no empty tokens. For example ",a,,b," with ','
// counts 2, and "" counts 0.
size_t CUtils::NumTok(const char* szText, char cDelim)
{
	if (!szText)
		return 0;
	size_t count = 0;
	bool inToken = false;
	for (const char* p = szText; *p; ++p) {
		if (*p == cDelim) {
			inToken = false;
		} else if (!inToken) {
			inToken = true;
			++count;
		}
	}
	return count;
}

bool CUtils::IsIn(const char* szText, const char* szPart)
{
	if (!szText || !szPart)
		return false;
	// Both texts are lowered on copies, so the caller's strings are never changed.
	std::string text(szText), part(szPart);
	strlwr(text.data());
	strlwr(part.data());
	return text.find(part) != std::string::npos;
}

bool CUtils::IsNum(const char* szText)
{
	// No sign, space or decimal point is accepted, and "" is not a number.
	if (!szText || !*szText)
		return false;
	for (const char* p = szText; *p; ++p)
		if (*p < '0' || *p > '9')
			return false;
	return true;
}

bool CUtils::Strequal(const char* szA, const char* szB)
{
	// Two nulls compare equal; null and a string do not.
	if (!szA || !szB)
		return szA == szB;
	return strcmp(szA, szB) == 0;
}

void CUtils::Strlwr(char* szText)
{
	if (!szText)
		return;
	for (char* p = szText; *p; ++p)
		if (*p >= 'A' && *p <= 'Z')
			*p = static_cast<char>(*p - 'A' + 'a');
}

bool CUtils::ToBool(char* szText)
{
	if (!szText)
		return false;
	// The caller's text is lowered in place before the test. "yes" and "10" are true, while "0",
	// "off" and "" are false.
	Strlwr(szText);
	return szText[0] == 'y' || szText[0] == '1' || strcmp(szText, "on") == 0 || strcmp(szText, "true") == 0;
}

bool CUtils::FileExists(const char* szPath)
{
	if (!szPath)
		return false;
	FILE* f = CFiles::OpenRegular(szPath);
	if (!f)
		return false;
	fclose(f);
	return true;
}

bool CUtils::ReadLines(const char* szPath, const std::function<void(const std::string&)>& fn)
{
	FILE* f = CFiles::OpenRegular(szPath);
	if (!f)
		return false;
	char* pLine = nullptr;
	size_t capacity = 0;
	ssize_t n;
	// getline reuses and grows pLine and returns -1 at end of file or on error. The test "> 0"
	// also keeps length - 1 from underflowing.
	while ((n = getline(&pLine, &capacity, f)) > 0) {
		size_t length = static_cast<size_t>(n);
		// Only the newline is removed; a preceding '\r' stays in the line handed to fn.
		if (pLine[length - 1] == '\n')
			--length;
		fn(std::string(pLine, length));
	}
	free(pLine);
	// The loop ends the same way for end of file and for a read error, so ferror tells the two
	// apart.
	bool bRead = !ferror(f);
	fclose(f);
	return bRead;
}

void CUtils::RandomString(char* szDest)
{
	const int iLen = 52;
	uint8_t length;
	do {
		// rand() % 30 gives 0 to 29, and redrawing below 2 leaves lengths 2 to 29. That is why
		// szDest needs 30 bytes.
		length = static_cast<uint8_t>(rand() % 30);
	} while (length < 2);
	for (uint8_t i = 0; i < length; ++i)
		szDest[i] = a_to_z[rand() % iLen];
	szDest[length] = '\0';
}

float CUtils::DistanceFromPoint(float fX1, float fY1, float fX2, float fY2)
{
	float dy = fY1 - fY2;
	float dx = fX1 - fX2;
	return sqrtf(dy * dy + dx * dx);
}

float CUtils::RotationToDegrees(float fRotation)
{
	constexpr float kPi = 3.1415927f;
	// Only values at or below zero are shifted by one turn. For example -π/2 becomes 3π/2, which
	// is 270 degrees, and 0 becomes 360.
	if (fRotation <= 0.0f)
		fRotation += 2.0f * kPi;
	return fRotation * 180.0f / kPi;
}

// Counts how many polygon edges pass at or above the point at its x, wrapping the last vertex back
// to the first; an odd count means inside. For the square (0,0),(2,0),(2,2),(0,2) and the point
// (1,1), only the top edge counts, with height 2, so the point is inside.
bool CUtils::InPoly(float fX, float fY, size_t count, const AreaPoints* pPoints)
{
	if (count == 0 || !pPoints)
		return false;
	const float eps = 1e-6f;
	const float fVertical = 4294967296.0f;
	size_t crossings = 0;
	for (size_t i = 0; i < count; ++i) {
		const AreaPoints& a = pPoints[i];
		const AreaPoints& b = pPoints[(i + 1) % count];
		float lo = b.x > a.x ? a.x : b.x;
		float hi = b.x > a.x ? b.x : a.x;
		// The half-open range (lo, hi] counts a vertex shared by two edges only once. It also
		// skips exactly vertical edges.
		if (!(lo < fX && fX <= hi))
			continue;
		if (!(a.y > fY || b.y >= fY))
			continue;
		// A nearly vertical edge (x difference below eps) gets a very steep slope instead of a
		// division by almost zero.
		float slope = fabsf(b.x - a.x) < eps ? fVertical : (b.y - a.y) / (b.x - a.x);
		float height = slope * fX + (a.y - a.x * slope);
		if (height >= fY)
			++crossings;
	}
	return crossings % 2 == 1;
}

bool CUtils::PointInArea(float fX, float fY, const float* fRect)
{
	if (!fRect)
		return false;
	// Only x1, y1, x2 and y2 are read. The test needs x1 < x2 and y2 < y1, and a point on an edge
	// is outside.
	return fRect[0] < fX && fX < fRect[4] && fRect[5] < fY && fY < fRect[1];
}

uint32_t CUtils::RGBToDWORD(uint8_t ucRed, uint8_t ucGreen, uint8_t ucBlue)
{
	// Red lands in the top byte and the low byte stays 0. For example (255, 128, 0) gives
	// 0xFF800000.
	return (static_cast<uint32_t>(ucRed) << 24) | (static_cast<uint32_t>(ucGreen) << 16) |
	       (static_cast<uint32_t>(ucBlue) << 8);
}

namespace {

// Whether some '/'-separated segment of the name is exactly "..".
bool HasParentSegment(const char* szName)
{
	// For example "a/../b" and "a/.." are refused, while "..a" and "" are not, since only a
	// segment exactly two dots long counts.
	for (const char* segment = szName;; ++segment) {
		size_t length = strcspn(segment, "/");
		if (length == 2 && segment[0] == '.' && segment[1] == '.')
			return true;
		segment += length;
		if (*segment == '\0')
			return false;
	}
}

bool HasControlByte(const char* szName)
{
	// Read as unsigned, so bytes of 0x80 and above are not control bytes here.
	for (const unsigned char* p = reinterpret_cast<const unsigned char*>(szName); *p; ++p)
		if (*p < 0x20 || *p == 0x7F)
			return true;
	return false;
}

} // namespace

// szName must not be null. The checks run in this order, so a name failing several reports only
// the first reason.
const char* CUtils::FolderNameRefusal(const char* szName)
{
	if (szName[0] == '/')
		return "an absolute path";
	if (HasParentSegment(szName))
		return "a \"..\" segment";
	if (HasControlByte(szName))
		return "a control character";
	return nullptr;
}

bool CUtils::CheckFolderName(const char* szKind, const char* szName)
{
	const char* szReason = FolderNameRefusal(szName);
	if (!szReason)
		return true;
	char szShown[128];
	// The name is made printable before it is printed, so its control bytes show as '?' and it is
	// passed as an argument, not as the format.
	MakePrintable(szShown, szName, sizeof(szShown));
	CConsole::PrintC("ERROR", COLOUR_RED, "%s \"%s\" not loaded: its name holds %s", szKind, szShown, szReason);
	return false;
}

bool CUtils::CheckFileFound(const char* szKind, const char* szName, const char* szPath)
{
	if (FileExists(szPath))
		return true;
	// The working folder is where a relative name was looked for, and the part an owner
	// most often gets wrong.
	std::string strWhere = szPath;
	char szCwd[4096];
	// When getcwd fails, the message keeps the relative path as it was given.
	if (szPath[0] != '/' && getcwd(szCwd, sizeof(szCwd)))
		strWhere = std::string(szCwd) + "/" + szPath;
	char szShownName[128], szShownPath[512];
	MakePrintable(szShownName, szName, sizeof(szShownName));
	MakePrintable(szShownPath, strWhere.c_str(), sizeof(szShownPath));
	CConsole::PrintC("ERROR", COLOUR_RED, "%s \"%s\" not found: no file %s", szKind, szShownName, szShownPath);
	return false;
}

bool CUtils::LibraryPath(const char* szKind, const char* szFolder, const char* szName, char* szPath, size_t size)
{
	int length = snprintf(szPath, size, "%s/%s.so", szFolder, szName);
	// snprintf returns the full length it wanted, so a result at or above size means the path was
	// cut. For example folder "plugins", name "x" and size 12 need 13 bytes. A negative result is
	// an output error.
	if (length >= 0 && static_cast<size_t>(length) < size)
		return true;
	char szShown[128];
	MakePrintable(szShown, szName, sizeof(szShown));
	CConsole::PrintC("ERROR", COLOUR_RED,
	                 "%s \"%s\" not loaded: its path %s/<name>.so would be %d characters, more than %zu", szKind,
	                 szShown, szFolder, length, size - 1);
	return false;
}

uint32_t CUtils::SecondsToMs(int64_t llSeconds)
{
	if (llSeconds <= 0)
		return 0;
	// UINT32_MAX / 1000 is 4294967 seconds, so 4294968 and more give UINT32_MAX.
	if (llSeconds > static_cast<int64_t>(UINT32_MAX / 1000))
		return UINT32_MAX;
	return static_cast<uint32_t>(llSeconds * 1000);
}

void CUtils::MakePrintable(char* szDest, const char* szSource, size_t size, bool bKeepLayout)
{
	// Strcpy already ignores a null destination or a zero size, and the check after it keeps the
	// loop from running in either case.
	Strcpy(szDest, szSource, size);
	if (!szDest || size == 0)
		return;
	for (unsigned char* p = reinterpret_cast<unsigned char*>(szDest); *p; ++p)
		if ((*p < 0x20 || *p == 0x7F) && !(bKeepLayout && (*p == '\t' || *p == '\n')))
			*p = '?';
}
