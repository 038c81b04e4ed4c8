// The nesting guard in front of TinyXML: what counts as a level, and a configuration
// nested far too deep refused with the usual parse-error line.
#include <gtest/gtest.h>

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

class XmlConfigTest : public ConfigTest {};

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
