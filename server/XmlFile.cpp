// The one-pass scan run on every XML file before TinyXML parses it (nesting depth, markup
// left open, NUL bytes, where a failure starts), the one loader that runs it, and the names a
// save may write.
#include "XmlFile.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

namespace {

const char* const kBinaryData = "Binary data, not XML text.";

struct SMark {
	bool bSet = false;
	size_t uOffset = 0;
	int iRow = 0;
	int iCol = 0;
};

// Reads the text as TinyXML would, counting rows and columns the way it does. Where the
// two could disagree about where a construct ends, the scan takes the earlier end, so it
// counts no fewer levels and calls nothing open that TinyXML would close.
class CXmlScan {
public:
	CXmlScan(const char* szText, size_t length) : m_pBegin(szText), m_p(szText), m_pEnd(szText + length)
	{
		if (Starts("\xef\xbb\xbf"))
			m_p += 3; // TinyXML skips the byte-order mark without counting it
	}

	// False when an element, empty or not, opens below uiMaxDepth levels; m_Deep is where.
	bool Run(unsigned uiMaxDepth)
	{
		while (m_p < m_pEnd) {
			if (*m_p != '<') {
				if (!m_Stray.bSet && (*m_p == '\0' || (!m_bElementSeen && !isspace(static_cast<unsigned char>(*m_p))))) {
					m_Stray = Here();
					m_cStray = static_cast<unsigned char>(*m_p);
				}
				Step();
				continue;
			}
			SMark start = Here();
			if (Starts("<!--")) {
				SkipPast("-->", start, "Comment not closed.");
			} else if (Starts("<![CDATA[")) {
				SkipPast("]]>", start, "CDATA section not closed.");
			} else if (Starts("</")) {
				if (!m_vecOpen.empty())
					m_vecOpen.pop_back();
				SkipPast(">", start, "Tag not closed.");
			} else if (m_p + 1 < m_pEnd && IsNameStartByte(m_p[1])) {
				m_bElementSeen = true;
				// An empty element is a level too, so that what loads is what a save may write.
				if (m_vecOpen.size() >= uiMaxDepth) {
					m_Deep = start;
					return false;
				}
				SOpen open{start, m_p + 1, 0};
				while (open.pName + open.uNameLength < m_pEnd && IsNameByte(open.pName[open.uNameLength]))
					++open.uNameLength;
				if (!SkipStartTag(start))
					m_vecOpen.push_back(open);
			} else {
				SkipPast(">", start, "Declaration not closed."); // anything else TinyXML keeps as unknown
			}
		}
		return true;
	}

	// Where TinyXML's failure at the end of the text (or at no position) starts: the first
	// byte TinyXML stops reading at, markup left open, or else the innermost open element.
	bool Explain(XmlError& error) const
	{
		const SMark* pMark = nullptr;
		if (m_Stray.bSet && (!m_Unclosed.bSet || m_Stray.uOffset < m_Unclosed.uOffset)) {
			pMark = &m_Stray;
			error.strReason = m_cStray < 0x20 || m_cStray == 0x7f ? kBinaryData : "Text outside any element.";
		} else if (m_Unclosed.bSet) {
			pMark = &m_Unclosed;
			error.strReason = m_szUnclosed;
		} else if (!m_vecOpen.empty()) {
			const SOpen& open = m_vecOpen.back();
			pMark = &open.mark;
			error.strReason = "Element '" + std::string(open.pName, std::min<size_t>(open.uNameLength, 64)) + "' not closed.";
		} else {
			return false;
		}
		error.iRow = pMark->iRow;
		error.iCol = pMark->iCol;
		return true;
	}

	SMark Here() const { return {true, static_cast<size_t>(m_p - m_pBegin), m_iRow, m_iCol}; }
	// Where the byte at that offset stands, counted as Run counts, whatever markup it is in.
	SMark At(size_t uOffset)
	{
		while (m_p < m_pBegin + uOffset)
			Step();
		return Here();
	}

	SMark m_Deep;
	SMark m_Unclosed;
	const char* m_szUnclosed = nullptr;

private:
	struct SOpen {
		SMark mark;
		const char* pName;
		size_t uNameLength;
	};

	// TinyXML takes every byte from 0x7f up for a letter, so an element may open with one.
	static bool IsNameStartByte(char c)
	{
		unsigned char u = static_cast<unsigned char>(c);
		return u >= 0x7f || isalpha(u) || c == '_';
	}
	static bool IsNameByte(char c)
	{
		return IsNameStartByte(c) || isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == ':';
	}
	bool Starts(const char* szWord) const
	{
		size_t n = strlen(szWord);
		return static_cast<size_t>(m_pEnd - m_p) >= n && memcmp(m_p, szWord, n) == 0;
	}
	// TinyXML reads CR LF and a lone CR as one line break, and a tab as up to the next
	// multiple of four columns.
	void Step()
	{
		char c = *m_p++;
		if (c == '\n' || (c == '\r' && (m_p == m_pEnd || *m_p != '\n'))) {
			++m_iRow;
			m_iCol = 1;
		} else if (c == '\t') {
			m_iCol = ((m_iCol - 1) / 4 + 1) * 4 + 1;
		} else if (c != '\r') {
			++m_iCol;
		}
	}
	void Unclosed(const SMark& start, const char* szReason)
	{
		if (!m_Unclosed.bSet) {
			m_Unclosed = start;
			m_szUnclosed = szReason;
		}
	}
	void SkipPast(const char* szWord, const SMark& start, const char* szReason)
	{
		while (m_p < m_pEnd && !Starts(szWord))
			Step();
		if (m_p == m_pEnd)
			Unclosed(start, szReason);
		for (size_t n = strlen(szWord); n > 0 && m_p < m_pEnd; --n)
			Step();
	}
	// Past the '>' of a start tag; true for an empty element ("/>"). A quote opens a value
	// only after '=', as in TinyXML's attribute reader.
	bool SkipStartTag(const SMark& start)
	{
		char cLast = 0;
		while (m_p < m_pEnd) {
			char c = *m_p;
			if (c == '>') {
				Step();
				return cLast == '/';
			}
			if ((c == '"' || c == '\'') && cLast == '=') {
				Step();
				while (m_p < m_pEnd && *m_p != c)
					Step();
				if (m_p < m_pEnd)
					Step();
				cLast = c;
				continue;
			}
			if (!isspace(static_cast<unsigned char>(c)))
				cLast = c;
			Step();
		}
		Unclosed(start, "Tag not closed.");
		return false;
	}

	const char* m_pBegin;
	const char* m_p;
	const char* m_pEnd;
	int m_iRow = 1;
	int m_iCol = 1;
	bool m_bElementSeen = false;
	SMark m_Stray;
	unsigned char m_cStray = 0;
	std::vector<SOpen> m_vecOpen;
};

} // namespace

namespace {

struct SCodeRange {
	char32_t lo, hi;
};

// XML's NameStartChar beyond ASCII, U+FEFF left out; and what NameChar adds beyond ASCII.
constexpr SCodeRange kNameStart[] = {
	{0xC0, 0xD6},     {0xD8, 0xF6},     {0xF8, 0x2FF},    {0x370, 0x37D},   {0x37F, 0x1FFF},
	{0x200C, 0x200D}, {0x2070, 0x218F}, {0x2C00, 0x2FEF}, {0x3001, 0xD7FF}, {0xF900, 0xFDCF},
	{0xFDF0, 0xFEFE}, {0xFF00, 0xFFFD}, {0x10000, 0xEFFFF},
};
constexpr SCodeRange kNameMore[] = {{0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040}};

template <size_t N>
bool InRanges(const SCodeRange (&ranges)[N], char32_t c)
{
	for (const SCodeRange& range : ranges)
		if (c >= range.lo && c <= range.hi)
			return true;
	return false;
}

// The code point that starts at *puPos, moving past it; false for bytes that are not
// well-formed UTF-8 (a stray continuation, a cut or overlong sequence, past U+10FFFF).
bool NextCodePoint(std::string_view text, size_t* puPos, char32_t* pc)
{
	unsigned char lead = static_cast<unsigned char>(text[*puPos]);
	size_t uMore;
	if (lead < 0x80)
		uMore = 0;
	else if (lead >= 0xC2 && lead <= 0xDF)
		uMore = 1;
	else if (lead >= 0xE0 && lead <= 0xEF)
		uMore = 2;
	else if (lead >= 0xF0 && lead <= 0xF4)
		uMore = 3;
	else
		return false;
	if (text.size() - *puPos <= uMore)
		return false;
	char32_t c = uMore == 0 ? lead : lead & (0x7F >> (uMore + 1));
	for (size_t i = 1; i <= uMore; ++i) {
		unsigned char next = static_cast<unsigned char>(text[*puPos + i]);
		if ((next & 0xC0) != 0x80)
			return false;
		c = (c << 6) | (next & 0x3F);
	}
	constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
	if (c < kShortest[uMore] || c > 0x10FFFF)
		return false;
	*puPos += uMore + 1;
	*pc = c;
	return true;
}

bool IsNameStart(char32_t c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || InRanges(kNameStart, c);
}

bool IsNameChar(char32_t c)
{
	return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':' || InRanges(kNameMore, c);
}

} // namespace

bool IsXmlName(std::string_view name)
{
	size_t uPos = 0;
	char32_t c = 0;
	if (name.empty() || !NextCodePoint(name, &uPos, &c) || !IsNameStart(c))
		return false;
	while (uPos < name.size())
		if (!NextCodePoint(name, &uPos, &c) || !IsNameChar(c))
			return false;
	return true;
}

bool FindDeepNesting(const char* szText, size_t length, unsigned uiMaxDepth, int* pRow, int* pCol)
{
	CXmlScan scan(szText, length);
	if (scan.Run(uiMaxDepth))
		return false;
	*pRow = scan.m_Deep.iRow;
	*pCol = scan.m_Deep.iCol;
	return true;
}

namespace {

// XML's end-of-line rule, which TinyXML's own file loader applies before it parses: CR LF
// and a lone CR each become one LF, in place.
void NormalizeLineEnds(std::string& text)
{
	size_t uOut = text.find('\r');
	if (uOut == std::string::npos)
		return;
	for (size_t i = uOut; i < text.size(); ++i) {
		char c = text[i];
		if (c == '\r') {
			c = '\n';
			if (i + 1 < text.size() && text[i + 1] == '\n')
				++i;
		}
		text[uOut++] = c;
	}
	text.resize(uOut);
}

} // namespace

bool ParseXml(TiXmlDocument& doc, std::string text, XmlError& error)
{
	CXmlScan scan(text.data(), text.size());
	if (!scan.Run(kMaxXmlDepth)) {
		error = {scan.m_Deep.iRow, scan.m_Deep.iCol,
		         "Elements nested deeper than " + std::to_string(kMaxXmlDepth) + " levels."};
		return false;
	}
	// TinyXML reads a text only up to its first NUL and takes what stands before for the whole.
	size_t uNul = text.find('\0');
	if (uNul != std::string::npos) {
		SMark nul = CXmlScan(text.data(), text.size()).At(uNul);
		error = {nul.iRow, nul.iCol, kBinaryData, true};
		return false;
	}
	// What the scan knows is taken now: the text changes below.
	SMark end = scan.Here();
	XmlError explained;
	bool bExplained = scan.Explain(explained);
	NormalizeLineEnds(text);
	doc.Parse(text.c_str());
	if (!doc.Error()) {
		// TinyXML takes markup left open at the end (a comment, say) as running to the end.
		if (!scan.m_Unclosed.bSet)
			return true;
		error = {scan.m_Unclosed.iRow, scan.m_Unclosed.iCol, scan.m_szUnclosed};
		return false;
	}
	// TinyXML places a failure it meets at the end of the text there, or nowhere (row 0).
	bool bNowhere = doc.ErrorRow() <= 0;
	if ((bNowhere || (doc.ErrorRow() == end.iRow && doc.ErrorCol() == end.iCol)) && bExplained) {
		error = explained;
		return false;
	}
	error = {bNowhere ? 1 : doc.ErrorRow(), bNowhere ? 1 : doc.ErrorCol(), doc.ErrorDesc() ? doc.ErrorDesc() : ""};
	return false;
}

bool LoadXmlFile(TiXmlDocument& doc, FILE* pFile, XmlError& error)
{
	std::string text;
	char buffer[65536];
	size_t n;
	while ((n = fread(buffer, 1, sizeof(buffer), pFile)) > 0)
		text.append(buffer, n);
	if (ferror(pFile)) {
		error = {0, 0, "Error reading the file."};
		return false;
	}
	return ParseXml(doc, std::move(text), error);
}
