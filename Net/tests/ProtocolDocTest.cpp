// docs/game-protocol.md against the code: the documented records have the sizes of
// the code's packed records and tables that add up, and every call name is there.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ConfigLoader.h"
#include "Messages.h"
#include "NetRPC.h"
#include "Protocol.h"
#include "SyncData.h"

namespace {

// Reads the whole document at the build-supplied GAME_PROTOCOL_DOC path. A missing file yields an
// empty string, which the first test rejects before parsing.
std::string ReadDoc()
{
	std::ifstream in(GAME_PROTOCOL_DOC);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

struct DocRecord {
	size_t uiSize = 0;            // as the heading says
	// Rows are kept in document order, so the running sum in EveryRecordTableAddsUpToItsSize can
	// check that each offset follows the previous row's end.
	std::vector<std::pair<size_t, size_t>> rows; // offset, size of each table row
};

// Every "`NAME` (N bytes)" followed by an offset | size | field table.
std::map<std::string, DocRecord> DocRecords(const std::string& doc)
{
	// A name that is headed twice reuses one entry: its size is overwritten and its new rows are
	// appended to the old ones.
	std::map<std::string, DocRecord> records;
	std::istringstream lines(doc);
	// The heading may sit anywhere in a line, but a row must begin with "|" and have numbers in
	// its first two cells.
	const std::regex heading("`([A-Za-z0-9_]+)` \\(([0-9]+) bytes\\)");
	const std::regex row("^\\| *([0-9]+) *\\| *([0-9]+) *\\|");
	std::string line;
	DocRecord* pOpen = nullptr;
	while (std::getline(lines, line)) {
		std::smatch m;
		// A line starting with "|" is a table row, so a cell that mentions "`X` (N bytes)" never
		// opens a new record.
		if (std::regex_search(line, m, heading) && line.rfind("|", 0) != 0) {
			pOpen = &records[m[1]];
			pOpen->uiSize = std::stoul(m[2]);
			continue;
		}
		// Lines before the first heading, and after a record has closed, are skipped.
		if (!pOpen)
			continue;
		// Header and separator rows start with "|" but hold no numbers, so they keep the record
		// open without adding a row. A line that is not part of the table closes the record only
		// once it has rows, so prose between a heading and its table is passed over.
		if (std::regex_search(line, m, row))
			pOpen->rows.emplace_back(std::stoul(m[1]), std::stoul(m[2]));
		else if (line.rfind("|", 0) != 0 && !pOpen->rows.empty())
			pOpen = nullptr;
	}
	return records;
}

} // namespace

TEST(ProtocolDoc, RecordSizesMatchTheCode)
{
	const std::string doc = ReadDoc();
	ASSERT_FALSE(doc.empty()) << GAME_PROTOCOL_DOC;
	const std::map<std::string, DocRecord> records = DocRecords(doc);
	const std::pair<const char*, size_t> code[] = {
		{"_C_VECTOR1", sizeof(_C_VECTOR1)},
		{"_ONFOOT_SYNC_DATA", sizeof(_ONFOOT_SYNC_DATA)},
		{"_AIM_SYNC_DATA", sizeof(_AIM_SYNC_DATA)},
		{"_INCAR_SYNC_DATA", sizeof(_INCAR_SYNC_DATA)},
		{"_VEHICLE_DATA", sizeof(_VEHICLE_DATA)},
		{"_PICKUP_DATA", sizeof(_PICKUP_DATA)},
		{"_GAME_SETTINGS", sizeof(_GAME_SETTINGS)},
	};
	for (const auto& [szName, uiSize] : code) {
		auto it = records.find(szName);
		ASSERT_NE(it, records.end()) << szName << " is not documented";
		EXPECT_EQ(it->second.uiSize, uiSize) << szName;
	}
}

TEST(ProtocolDoc, EveryRecordTableAddsUpToItsSize)
{
	const std::map<std::string, DocRecord> records = DocRecords(ReadDoc());
	// Any extra headed records are checked by the loop as well.
	ASSERT_GE(records.size(), 9u); // the code's seven, "InitGame" and "Spawn"
	for (const auto& [name, record] : records) {
		ASSERT_FALSE(record.rows.empty()) << name << " has no table";
		// Rows (0,4) and (4,2) give uiNext 6, which must equal the heading's 6 bytes.
		size_t uiNext = 0;
		for (const auto& [uiOffset, uiSize] : record.rows) {
			EXPECT_EQ(uiOffset, uiNext) << name << ": a gap or overlap at offset " << uiOffset;
			uiNext = uiOffset + uiSize;
		}
		EXPECT_EQ(uiNext, record.uiSize) << name;
	}
}

TEST(ProtocolDoc, NamesEveryCall)
{
	const std::string doc = ReadDoc();
	// Backticks are required, so a call name that only appears inside longer prose text does not
	// count.
	for (size_t i = 0; i < g_uiClientRPCCount; ++i)
		EXPECT_NE(doc.find("`" + std::string(g_ClientRPCs[i].szName) + "`"), std::string::npos)
			<< "client call " << g_ClientRPCs[i].szName;
	for (size_t i = 0; i < bot::kServerRPCCount; ++i)
		EXPECT_NE(doc.find("`" + std::string(bot::kServerRPCs[i]) + "`"), std::string::npos)
			<< "server call " << bot::kServerRPCs[i];
}
