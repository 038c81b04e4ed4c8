// Reading an XML file for TinyXML, which recurses once per element level: a document
// nested deeper than any configuration or script needs, or holding a NUL byte, is refused
// before it is parsed, and a failure is placed where it starts. Also the names and depth a
// save may write.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

class TiXmlDocument;

// The deepest an element may lie, the root element being level 1: files nested deeper are
// refused unparsed, and documents nested deeper are not saved.
constexpr unsigned kMaxXmlDepth = 100;

// True for a name XML allows for an element or an attribute that TinyXML reads back as it is
// written: XML's Name production over well-formed UTF-8, less ':' as the first character
// (TinyXML reads no name there) and U+FEFF anywhere (TinyXML skips it as a byte-order mark).
bool IsXmlName(std::string_view name);

// Where an element of szText first opens below uiMaxDepth levels (row and column from 1),
// or false when none does. One pass over the text, so the guard costs linear time.
bool FindDeepNesting(const char* szText, size_t length, unsigned uiMaxDepth, int* pRow, int* pCol);

struct XmlError {
	int iRow = 0;
	int iCol = 0;
	std::string strReason;
	bool bNul = false; // the text holds a NUL byte; the row and column are the first one's
};

// Parses the text of a file into doc, reading line ends as TinyXML's file loader does; false
// with the row, column and reason of the failure (the nesting guard's, TinyXML's, markup left
// open at the end, which TinyXML may accept, or a NUL byte, where TinyXML would stop reading
// as if the text ended). The text is freed once parsed.
bool ParseXml(TiXmlDocument& doc, std::string text, XmlError& error);
// The same for an open file, read whole. The caller opens only regular files.
bool LoadXmlFile(TiXmlDocument& doc, FILE* pFile, XmlError& error);
