// Car colour lists: the model range, the pair draw, carcols.conf and the vehicle
// colours drawn from it.
#include <set>
#include <utility>

#include "ConfigTestKit.h"
#include "WorldRandom.h"

namespace {

// The value the fixed random source hands back; each test sets it before a draw, so the pair a
// draw picks is known in advance.
int g_iDraw = 0;
// Passed to WorldRandom::SetSource and returns g_iDraw on every call, so a test chooses the draw
// instead of leaving it to chance.
int Fixed() { return g_iDraw; }

class CarColsTest : public ConfigTest {
protected:
	void TearDown() override
	{
		// A fixed source would otherwise stay installed for whatever test runs next; clearing it
		// comes before the base TearDown.
		WorldRandom::SetSource(nullptr);
		ConfigTest::TearDown();
	}
};

// Lists exist only for models 130 to 239 inclusive: New refuses 129 and 240, refuses a model that
// already has one, and Find never creates, so model 200 between the two stays empty.
TEST_F(CarColsTest, ModelRange)
{
	EXPECT_EQ(CCarColManager::New(129), nullptr);
	EXPECT_EQ(CCarColManager::New(240), nullptr);
	CCarCols* pFirst = CCarColManager::New(130);
	CCarCols* pLast = CCarColManager::New(239);
	ASSERT_NE(pFirst, nullptr);
	ASSERT_NE(pLast, nullptr);
	EXPECT_EQ(CCarColManager::New(130), nullptr); // one list per model
	EXPECT_EQ(CCarColManager::Find(130), pFirst);
	EXPECT_EQ(CCarColManager::Find(239), pLast);
	EXPECT_EQ(CCarColManager::Find(129), nullptr);
	EXPECT_EQ(CCarColManager::Find(240), nullptr);
	EXPECT_EQ(CCarColManager::Find(200), nullptr);
	EXPECT_EQ(CCarColManager::Count(), 2);
	CCarColManager::RemoveAll();
	EXPECT_EQ(CCarColManager::Find(130), nullptr);
	EXPECT_EQ(CCarColManager::Count(), 0);
}

TEST_F(CarColsTest, DrawPicksOnePairWhole)
{
	CCarCols* p = CCarColManager::New(150);
	for (int i = 0; i < 60; ++i)
		p->AddColour(static_cast<uint8_t>(i), static_cast<uint8_t>(100 + i));
	EXPECT_EQ(p->GetCount(), 50); // the rest is ignored
	WorldRandom::SetSource(&Fixed);
	// Each expectation equals the draw taken modulo the 50 kept pairs: 50 gives 0 and 123 gives
	// 123 - 2 * 50 = 23, so that draw yields colours 23 and 123 from one pair, never halves of two
	// pairs.
	const std::pair<int, int> cases[] = {{0, 0}, {7, 7}, {49, 49}, {50, 0}, {123, 23}};
	for (auto [draw, pair] : cases) {
		g_iDraw = draw;
		// The draw happens here; RandomColour1 and RandomColour2 then both report the pair this
		// call chose.
		p->GenerateRandCol();
		EXPECT_EQ(p->RandomColour1(), pair) << draw;
		EXPECT_EQ(p->RandomColour2(), 100 + pair) << draw;
	}
}

TEST_F(CarColsTest, CarcolsFileAndVehicleColours)
{
	std::string carcols = Write("carcols.conf",
	                            "<Colours model=\"130\" col1=\"1\" col2=\"2\"/>"
	                            "<Colours model=\"130\" col1=\"3\" col2=\"4\"/>"
	                            "<Colours model=\"130\" col1=\"5\" col2=\"6\"/>"
	                            "<Colours model=\"129\" col1=\"9\" col2=\"9\"/>"
	                            // Not models or colours of the table: ignored, never cut to a byte
	                            // (386 would be model 130, 397 model 141, colour 300 colour 44).
	                            "<Colours model=\"386\" col1=\"9\" col2=\"9\"/>"
	                            "<Colours model=\"397\" col1=\"7\" col2=\"8\"/>"
	                            "<Colours model=\"130\" col1=\"300\" col2=\"9\"/>"
	                            "<Colours model=\"130\" col1=\"9\" col2=\"256\"/>"
	                            "<Other model=\"140\" col1=\"9\" col2=\"9\"/>");
	m_strConfig = Write("server.conf",
	                    "<Vehicle model=\"130\" x=\"1\" y=\"2\" z=\"3\" angle=\"0.5\" col1=\"255\" col2=\"255\"/>"
	                    "<Vehicle model=\"130\" col1=\"17\" col2=\"255\"/>"
	                    "<Vehicle model=\"140\" col1=\"255\" col2=\"8\"/>"
	                    "<Vehicle model=\"141\" col1=\"255\" col2=\"255\"/>"
	                    // Skipped with a line, never model 141 or colour 44.
	                    "<Vehicle model=\"397\" col1=\"1\" col2=\"1\"/>"
	                    "<Vehicle model=\"141\" col1=\"300\" col2=\"1\"/>");
	// Colours are loaded before vehicles, so a vehicle asking for a random colour can find its
	// model's list.
	CConfigLoader::Initialize(m_strConfig.c_str());
	CConfigLoader::LoadVehicleColours(carcols.c_str());
	// Only model 130 gets a list, holding three pairs: 129 is below the range, 386 and 397 are not
	// cut to a byte, the rows with colour 300 or 256 are dropped, and the <Other> element is not
	// read.
	ASSERT_EQ(CCarColManager::Count(), 1);
	EXPECT_EQ(CCarColManager::Find(130)->GetCount(), 3);
	EXPECT_EQ(CCarColManager::Find(141), nullptr);
	EXPECT_EQ(CCarColManager::Find(129), nullptr);
	EXPECT_EQ(CCarColManager::Find(140), nullptr);

	WorldRandom::SetSource(&Fixed);
	// With draw 1, model 130 takes its second pair, (3, 4).
	g_iDraw = 1;
	std::vector<std::string> lines = Lines([] { CConfigLoader::LoadVehicles(); });
	// Six vehicles are listed and the two with out-of-range values are skipped with a warning
	// each, leaving four, numbered from 1.
	ASSERT_EQ(CVehiclePoolManager::Count(), 4);
	std::vector<std::string> expected = {
		"WARNING: <Vehicle> with model=\"397\" in " + m_strConfig + " skipped: model is 0 to 255",
		"WARNING: <Vehicle> with col1=\"300\" in " + m_strConfig + " skipped: col1 is 0 to 255"};
	EXPECT_EQ(lines, expected);

	// Colour 255 asks for a random colour: both of v1's colours come from the drawn pair (3, 4),
	// and both are marked random.
	CVehiclePool* v1 = CVehiclePoolManager::Find(1);
	EXPECT_EQ(v1->GetModel(), 130);
	EXPECT_EQ(v1->GetColour1(), 3);
	EXPECT_EQ(v1->GetColour2(), 4);
	EXPECT_TRUE(v1->GetRandomColour1());
	EXPECT_TRUE(v1->GetRandomColour2());
	EXPECT_TRUE(v1->GetSpawned());
	EXPECT_FLOAT_EQ(v1->GetY(), 2.0f);
	EXPECT_FLOAT_EQ(v1->GetSpawnZ(), 3.0f);
	EXPECT_FLOAT_EQ(v1->GetRotation(), 0.5f);
	EXPECT_FLOAT_EQ(v1->GetSpawnRotation(), 0.5f);

	CVehiclePool* v2 = CVehiclePoolManager::Find(2);
	// A given colour is kept and not marked; only col2 of 255 is drawn, taking the second colour,
	// 4, of the pair.
	EXPECT_EQ(v2->GetColour1(), 17);
	EXPECT_FALSE(v2->GetRandomColour1());
	EXPECT_EQ(v2->GetColour2(), 4);
	EXPECT_TRUE(v2->GetRandomColour2());

	// No list for the model: a random colour becomes 0 and is not marked.
	CVehiclePool* v3 = CVehiclePoolManager::Find(3);
	EXPECT_EQ(v3->GetColour1(), 0);
	EXPECT_FALSE(v3->GetRandomColour1());
	EXPECT_EQ(v3->GetColour2(), 8);
	// Model 397's pair went nowhere: 141 has no list either.
	CVehiclePool* v4 = CVehiclePoolManager::Find(4);
	// Model 141 has no list, so both of its 255 colours become 0.
	EXPECT_EQ(v4->GetModel(), 141);
	EXPECT_EQ(v4->GetColour1(), 0);
	EXPECT_EQ(v4->GetColour2(), 0);
	EXPECT_EQ(CVehiclePoolManager::Find(5), nullptr);
	// Counts the vehicles of one model: v1 and v2 are both model 130.
	EXPECT_EQ(CVehiclePoolManager::GetModelCount(130), 2);
}

TEST_F(CarColsTest, RandomPairsAreAlwaysListedPairs)
{
	std::string carcols = Write("carcols.conf",
	                            "<Colours model=\"130\" col1=\"1\" col2=\"2\"/>"
	                            "<Colours model=\"130\" col1=\"3\" col2=\"4\"/>"
	                            "<Colours model=\"130\" col1=\"5\" col2=\"6\"/>");
	std::string body;
	for (int i = 0; i < 100; ++i)
		body += "<Vehicle model=\"130\" col1=\"255\" col2=\"255\"/>";
	m_strConfig = Write("server.conf", body);
	CConfigLoader::Initialize(m_strConfig.c_str());
	CConfigLoader::LoadVehicleColours(carcols.c_str());
	// Seeds the C library generator so the 100 draws repeat from run to run.
	srand(7);
	CConfigLoader::LoadVehicles();
	const std::set<std::pair<int, int>> listed = {{1, 2}, {3, 4}, {5, 6}};
	std::set<std::pair<int, int>> seen;
	CVehiclePoolManager::ForEach([&](CVehiclePool* v) { seen.insert({v->GetColour1(), v->GetColour2()}); });
	// Every vehicle's two colours must form one listed pair; a mix such as (1, 4) would fail here.
	for (auto pair : seen)
		EXPECT_EQ(listed.count(pair), 1u) << pair.first << "," << pair.second;
	// Across 100 vehicles, every one of the three pairs turns up at least once.
	EXPECT_EQ(seen.size(), 3u);
}

TEST_F(CarColsTest, MissingOrBrokenCarcolsGivesNoLists)
{
	// A missing carcols.conf prints nothing at all.
	auto lines = Lines([&] { CConfigLoader::LoadVehicleColours((m_strDir + "/none.conf").c_str()); });
	EXPECT_TRUE(lines.empty());
	// An element left unclosed breaks the parse: one error line giving the row, and no lists are
	// made.
	std::string broken = Write("carcols.conf", "<Colours model=\"130\" col1=\"1\" col2=\"2\">");
	lines = Lines([&] { CConfigLoader::LoadVehicleColours(broken.c_str()); });
	EXPECT_EQ(CCarColManager::Count(), 0);
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0].rfind("Error: Could not parse " + broken + " (row ", 0), 0u) << lines[0];
	// A folder is not read as a file.
	CConfigLoader::LoadVehicleColours(m_strDir.c_str());
	EXPECT_EQ(CCarColManager::Count(), 0);
}

} // namespace
