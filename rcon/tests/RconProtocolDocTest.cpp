// docs/rcon-protocol.md against the notice table: every notice is in the document
// under its family with its sub-id and its fields in order, and the document lists
// no notice the table lacks.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "RconNotices.h"

namespace {

struct DocRow {
	std::string payload;  // the payload cell
	std::string row;      // the whole line
};

// The rows of the tables in section 5 (notices) by family and sub-id; a row of
// "9, 10" serves both.
std::map<std::pair<int, int>, DocRow> DocNotices()
{
	std::map<std::pair<int, int>, DocRow> rows;
	std::ifstream doc(RCON_PROTOCOL_DOC);
	EXPECT_TRUE(doc.is_open()) << RCON_PROTOCOL_DOC;
	const std::regex family("^### Family ([0-9]+)");
	const std::regex row("^\\| *([0-9][0-9, ]*) *\\|([^|]*)\\|");
	const std::regex number("[0-9]+");
	bool bNotices = false;
	int iFamily = -1;
	for (std::string line; std::getline(doc, line);) {
		std::smatch m;
		if (line.rfind("## ", 0) == 0) {
			bNotices = line.rfind("## 5. Notices", 0) == 0;
		} else if (!bNotices) {
			continue;
		} else if (std::regex_search(line, m, family)) {
			iFamily = std::stoi(m[1]);
		} else if (std::regex_search(line, m, row)) {
			const std::string subs = m[1];
			for (std::sregex_iterator it(subs.begin(), subs.end(), number), none; it != none; ++it) {
				DocRow& r = rows[{iFamily, std::stoi(it->str())}];
				EXPECT_TRUE(r.row.empty()) << line << ": the sub-id is in the document twice";
				r = DocRow{m[2], line};
			}
		}
	}
	return rows;
}

// A field as the document writes it: "c8 user", "str(256) text".
std::string DocField(const RconField& field)
{
	static const char* const kEncodings[] = {"c8", "c32", "ci32", "u32", "i16", "f32", "bit", "vec", "str"};
	std::string encoding = kEncodings[static_cast<size_t>(field.encoding)];
	if (field.encoding == RconEncoding::Text)
		encoding += "(" + std::to_string(field.usSize) + ")";
	return encoding + " " + field.szName;
}

std::vector<std::string> Quoted(const std::string& text)
{
	std::vector<std::string> out;
	const std::regex quoted("`([^`]+)`");
	for (std::sregex_iterator it(text.begin(), text.end(), quoted), none; it != none; ++it)
		out.push_back((*it)[1]);
	return out;
}

} // namespace

TEST(RconProtocolDoc, EveryNoticeWithItsFieldsInOrder)
{
	const std::map<std::pair<int, int>, DocRow> rows = DocNotices();
	ASSERT_FALSE(rows.empty());
	static const char* const kTimes[] = {"", "", "two", "three", "four"};
	for (const RconNoticeRow& notice : g_RconNotices) {
		std::string key = std::to_string(notice.ucFamily) + "/" + std::to_string(notice.ucSubID);
		auto it = rows.find({notice.ucFamily, notice.ucSubID});
		ASSERT_NE(it, rows.end()) << key << " " << notice.szName << " is not documented";
		const DocRow& entry = it->second;
		std::vector<std::string> fields;
		for (const RconField& field : notice) {
			fields.push_back(DocField(field));
			std::string quoted = "`" + fields.back() + "`";
			if (field.ucRepeat > 1) {
				EXPECT_NE(entry.payload.find(std::string(kTimes[field.ucRepeat]) + " " + quoted), std::string::npos)
				    << key << ": " << unsigned{field.ucRepeat} << " times " << quoted;
			}
			if (field.bCount) {
				// "`c8 count`, then per ...", perhaps with a remark between.
				size_t at = entry.payload.find(quoted);
				std::string after = at == std::string::npos ? "" : entry.payload.substr(at + quoted.size());
				EXPECT_NE(after.substr(0, after.find('`')).find("then per"), std::string::npos)
				    << key << ": " << quoted << " counts the entries that follow";
			}
		}
		EXPECT_EQ(Quoted(entry.payload), fields) << key << " " << notice.szName;
		bool bUnreliable = notice.sendClass.reliability == netkit::UNRELIABLE;
		EXPECT_EQ(entry.row.find("unreliable") != std::string::npos, bUnreliable) << key << ": " << entry.row;
	}
}

TEST(RconProtocolDoc, NamesNoNoticeTheTableLacks)
{
	for (const auto& [key, row] : DocNotices())
		EXPECT_NE(FindRconNotice(static_cast<uint8_t>(key.first), static_cast<uint8_t>(key.second)), nullptr)
		    << key.first << "/" << key.second << ": " << row.row;
}
