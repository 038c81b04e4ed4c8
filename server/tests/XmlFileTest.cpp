// The scan in front of TinyXML: what counts as a level, where a failure is placed and
// what it is called, and a configuration nested far too deep refused with the usual line.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <string>

#include "ConfigTestKit.h"
#include "XmlFile.h"

namespace {

std::string Repeat(const std::string& s, size_t n)
{
	std::string out;
	out.reserve(s.size() * n);
	for (size_t i = 0; i < n; ++i)
		out += s;
	return out;
}

TEST(XmlDepthTest, OnlyOpenElementsCountAsLevels)
{
	struct Case {
		const char* name;
		std::string text;
		bool deep;
		int row, col;
	} cases[] = {
		{"at the limit", Repeat("<a>", 3) + Repeat("</a>", 3), false, 0, 0},
		{"one past it", "<x>\n  " + Repeat("<a>", 3), true, 2, 9},
		{"closed siblings", Repeat("<a></a>", 50) + Repeat("<b/>", 50), false, 0, 0},
		{"empty with attributes", Repeat("<a x=\"1\" y='/'/>", 20), false, 0, 0},
		{"inside a comment", "<!--" + Repeat("<a>", 10) + "-->", false, 0, 0},
		{"inside CDATA", "<a><![CDATA[" + Repeat("<a>", 10) + "]]></a>", false, 0, 0},
		{"inside a quoted value", "<a v=\"" + Repeat("<a>", 10) + "\"/>", false, 0, 0},
		// A quote that does not follow '=' opens nothing, so the tags after it count.
		{"a stray quote", "<a v=b\">" + Repeat("<a>", 3), true, 1, 15},
		// A declaration ends at its first '>', as TinyXML reads it, quotes or not.
		{"a quote in a declaration", "<?xml v=\">" + Repeat("<a>", 4) + "\"?>", true, 1, 20},
		{"an end tag without a start", "</a></a>" + Repeat("<a>", 3), false, 0, 0},
		// An empty element past the limit is refused too: a save writes no deeper than loads read.
		{"an empty element one past it", Repeat("<a>", 3) + "<b/>", true, 1, 10},
		// TinyXML opens an element at any byte from 0x7f up, so those are levels as well.
		{"names past ASCII", "<\xc3\xa9>\n<\x7f>\n<\xe5\x90\x8d>\n<_>", true, 4, 1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		int row = 0, col = 0;
		EXPECT_EQ(FindDeepNesting(c.text.data(), c.text.size(), 3, &row, &col), c.deep);
		if (c.deep) {
			EXPECT_EQ(row, c.row);
			EXPECT_EQ(col, c.col);
		}
	}
}

TEST(XmlErrorTest, FailuresArePlacedWhereTheyStart)
{
	using namespace std::string_literals;
	struct Case {
		const char* name;
		std::string text;
		int row, col; // 0: the text loads
		const char* reason;
	} cases[] = {
		{"elements side by side", "<!-- c -->\n<Settings/>\n<Class a=\"1\"/>\n<Vehicle>x</Vehicle>\n", 0, 0, ""},
		{"open at the end of a text", "<Settings>\n<MaxPlayers>10</MaxPlayers>\n<ListenPort>1", 3, 1,
		 "Element 'ListenPort' not closed."},
		// TinyXML places this one at the end of the text; a tab reaches the next fourth column.
		{"open at the end of a line", "<Settings>\n\t<Class>\n", 2, 5, "Element 'Class' not closed."},
		{"open after CR LF lines", "<a>\r\n<b>\r\n", 2, 1, "Element 'b' not closed."},
		{"open after a byte-order mark", "\xef\xbb\xbf<a>x", 1, 1, "Element 'a' not closed."},
		{"binary garbage", "\x01\x02\xff\xfe<a>"s, 1, 1, "Binary data, not XML text."},
		{"a NUL inside an element", "<a>\n  x\0</a>"s, 2, 4, "Binary data, not XML text."},
		// TinyXML would stop at the NUL and load what stands before it.
		{"a NUL after the last element", "<a/>\n<b/>\0\x01<c/>"s, 2, 5, "Binary data, not XML text."},
		{"a NUL in a comment", "<a><!--\t\0--></a>"s, 1, 9, "Binary data, not XML text."},
		{"a NUL in an attribute value", "<a b='x\0'/>"s, 1, 8, "Binary data, not XML text."},
		{"text before any element", "\n  hello <a/>", 2, 3, "Text outside any element."},
		{"a comment open at the end", "<a/>\n<!-- <b/>", 2, 1, "Comment not closed."},
		{"a comment open inside an element", "<a>\n  <!-- </a>", 2, 3, "Comment not closed."},
		{"CDATA open", "<a><![CDATA[x", 1, 4, "CDATA section not closed."},
		{"a declaration open", "<a/>\n<!DOCTYPE a", 2, 1, "Declaration not closed."},
		{"an end tag open", "<a></a", 1, 4, "Tag not closed."},
		{"TinyXML's own place", "<a>\n\t<b></c></a>", 2, 8, "Error reading end tag."},
		{"an empty file", "", 1, 1, "Error document empty."},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		FILE* pFile = tmpfile();
		ASSERT_NE(pFile, nullptr);
		fwrite(c.text.data(), 1, c.text.size(), pFile);
		rewind(pFile);
		TiXmlDocument doc;
		XmlError error;
		EXPECT_EQ(LoadXmlFile(doc, pFile, error), c.row == 0);
		fclose(pFile);
		if (c.row == 0)
			continue;
		EXPECT_EQ(error.iRow, c.row);
		EXPECT_EQ(error.iCol, c.col);
		EXPECT_EQ(error.strReason, c.reason);
	}
}

class XmlConfigTest : public ConfigTest {};

TEST_F(XmlConfigTest, AnOpenCommentOrElementOrANulByteIsAParseError)
{
	using namespace std::string_literals;
	struct Case {
		std::string text;
		const char* place;
	} cases[] = {
		{"<Settings>\n<MaxPlayers>10</MaxPlayers>\n</Settings>\n<!-- <Class team=\"1\"/>\n",
		 "(row 4, column 1): Comment not closed."},
		{"<Settings>\n<MaxPlayers>10</MaxPlayers>\n<ListenPort>1", "(row 3, column 1): Element 'ListenPort' not closed."},
		{"<Settings>\n<MaxPlayers>10</MaxPlayers>\n</Settings>\n\0<Class team=\"1\"/>\n"s,
		 "(row 4, column 1): Binary data, not XML text."},
	};
	for (const Case& c : cases) {
		ResetWorld();
		auto lines = LoadSettingsFrom(c.text);
		ASSERT_EQ(lines.size(), 2u);
		EXPECT_EQ(lines[0], "Error: Could not parse " + m_strConfig + " " + c.place);
		EXPECT_EQ(CConfigLoader::GetMaxPlayers(), 50);
	}
}

TEST_F(XmlConfigTest, ADeeplyNestedConfigurationIsRefusedUnparsed)
{
	auto lines = LoadSettingsFrom("<Settings><MaxPlayers>10</MaxPlayers></Settings>\n" + Repeat("<a>", 50000));
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_EQ(lines[0], "Error: Could not parse " + m_strConfig + " (row 2, column " +
	                        std::to_string(3 * kMaxXmlDepth + 1) + "): Elements nested deeper than " +
	                        std::to_string(kMaxXmlDepth) + " levels.");
	EXPECT_EQ(lines[1].rfind("Error: 'AdminPassword' not found in ", 0), 0u);
	EXPECT_EQ(CConfigLoader::GetMaxPlayers(), 50);

	// As deep as the guard allows still loads.
	ResetWorld();
	lines = LoadSettingsFrom("<Settings><MaxPlayers>10</MaxPlayers></Settings>\n" + Repeat("<a>", kMaxXmlDepth) +
	                         Repeat("</a>", kMaxXmlDepth));
	EXPECT_EQ(CConfigLoader::GetMaxPlayers(), 10);
}

} // namespace
