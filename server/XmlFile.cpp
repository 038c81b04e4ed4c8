// The element-depth scan run on every XML file before TinyXML parses it, and the one
// loader that runs it.
#include "XmlFile.h"

#include <tinyxml.h>

#include <cctype>
#include <cstring>

namespace {

// Counts open elements as TinyXML would read them. Where the two could disagree about
// where a construct ends, the scan takes the earlier end, so it counts no fewer levels.
class CDepthScan {
public:
	CDepthScan(const char* szText, size_t length) : m_p(szText), m_pEnd(szText + length) {}

	bool Run(unsigned uiMaxDepth, int* pRow, int* pCol)
	{
		unsigned uiDepth = 0;
		while (m_p < m_pEnd) {
			if (*m_p != '<') {
				Step();
				continue;
			}
			if (Starts("<!--")) {
				SkipPast("-->");
			} else if (Starts("<![CDATA[")) {
				SkipPast("]]>");
			} else if (Starts("</")) {
				if (uiDepth > 0)
					--uiDepth;
				SkipPast(">");
			} else if (m_p + 1 < m_pEnd && (isalpha(static_cast<unsigned char>(m_p[1])) || m_p[1] == '_')) {
				int iRow = m_iRow, iCol = m_iCol;
				if (!SkipStartTag() && ++uiDepth > uiMaxDepth) {
					*pRow = iRow;
					*pCol = iCol;
					return true;
				}
			} else {
				SkipPast(">"); // declarations and anything else TinyXML keeps as unknown
			}
		}
		return false;
	}

private:
	bool Starts(const char* szWord) const
	{
		size_t n = strlen(szWord);
		return static_cast<size_t>(m_pEnd - m_p) >= n && memcmp(m_p, szWord, n) == 0;
	}
	void Step()
	{
		if (*m_p == '\n') {
			++m_iRow;
			m_iCol = 1;
		} else {
			++m_iCol;
		}
		++m_p;
	}
	void SkipPast(const char* szWord)
	{
		while (m_p < m_pEnd && !Starts(szWord))
			Step();
		for (size_t n = strlen(szWord); n > 0 && m_p < m_pEnd; --n)
			Step();
	}
	// Past the '>' of a start tag; true for an empty element ("/>"). A quote opens a value
	// only after '=', as in TinyXML's attribute reader.
	bool SkipStartTag()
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
		return false;
	}

	const char* m_p;
	const char* m_pEnd;
	int m_iRow = 1;
	int m_iCol = 1;
};

} // namespace

bool FindDeepNesting(const char* szText, size_t length, unsigned uiMaxDepth, int* pRow, int* pCol)
{
	return CDepthScan(szText, length).Run(uiMaxDepth, pRow, pCol);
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
	if (FindDeepNesting(text.data(), text.size(), kMaxXmlDepth, &error.iRow, &error.iCol)) {
		error.strReason = "Elements nested deeper than " + std::to_string(kMaxXmlDepth) + " levels.";
		return false;
	}
	rewind(pFile);
	if (doc.LoadFile(pFile))
		return true;
	error = {doc.ErrorRow(), doc.ErrorCol(), doc.ErrorDesc() ? doc.ErrorDesc() : ""};
	return false;
}
