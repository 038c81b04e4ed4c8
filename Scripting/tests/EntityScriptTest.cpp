// The Player, Vehicle and Pickup classes run by real scripts against the in-memory endpoint:
// what each assignment stores, what reaches which client (read with the bot's decoders), and
// the order of plug-in callbacks, script events and sends.
#include <functional>

#include "AdminFixture.h"
#include "CarCols.h"
#include "GameplayMessages.h"
#include "Messages.h"
#include "Squirrel.h"
#include "Utils.h"

namespace {

// One script acts (its Do runs a snippet and returns the text of its result); another
// observes the events, which never reach the script whose call is running.
const char* const kActor =
	"function Do(code) {\n"
	"  try { local r = compilestring(code)(); return r == null ? \"null\" : r.tostring(); }\n"
	"  catch (e) { return \"error: \" + e; }\n"
	"}\n"
	"early <- FindPlayer(0);\n";

// The observer's printed lines are what Printed() returns. Health and cash expect "health 100 100
// 44" and "cash 100 100 500", so p.Health and p.Cash inside a handler still read the old value:
// the event runs before the new value is stored. `nested` is empty unless
// NestedPickupRemovalsReleaseEachRecordOnce writes it into this script's root table. "all" makes
// onPickupDestroy call RemoveAllPickups, and "same" removes the pickup being destroyed, from
// inside its own destroy event.
const char* const kObserver =
	"nested <- \"\";\n"
	"function onPlayerHealthChange(p, o, n) { print(\"health \" + p.Health + \" \" + o + \" \" + n); }\n"
	"function onPlayerCashChange(p, o, n) { print(\"cash \" + p.Cash + \" \" + o + \" \" + n); }\n"
	"function onPlayerEnterVehicle(p, v, passenger) { print(\"enter \" + p.ID + \" \" + v.ID + \" \" + passenger); }\n"
	"function onVehicleRespawn(v) { print(\"respawn \" + v.ID + \" \" + v.Health); }\n"
	"function onPickupRespawn(k) { print(\"pickup respawn \" + k.ID); }\n"
	"function onPickupDestroy(k) {\n"
	"  print(\"destroy \" + k.ID);\n"
	"  if (nested == \"all\") RemoveAllPickups();\n"
	"  else if (nested == \"same\") k.Remove();\n"
	"}\n";

// Every test starts with Alice in id 0 and Bob in id 1, the actor and observer scripts loaded, and
// an empty send list and trace.
class EntityScriptTest : public AdminTest {
protected:
	void SetUp() override
	{
		AdminTest::SetUp();
		Join(0, "Alice");
		Join(1, "Bob");
		// The actor's top-level line stores FindPlayer(0) in `early` while it loads.
		// AnInstanceNamesAnIdAndReachesTheNextPlayerInIt expects that value to read null, although
		// Alice has already joined.
		m_pActor = LoadScript("actor.nut", kActor);
		ASSERT_NE(LoadScript("observer.nut", kObserver), nullptr);
		ASSERT_NE(m_pActor, nullptr);
		// Fixing health and cash at 100 gives the change events a known old value, as in "plugin
		// PlayerHealthChange 100 44".
		Alice()->SetHealth(100);
		Alice()->SetCash(100);
		// Drops whatever the two setters above sent or traced, so each test sees only its own
		// steps.
		Clear();
	}
	void TearDown() override
	{
		// Colour lists registered by a test, such as model 141's in
		// VehicleCreationColourAndModelRules, are dropped before the base teardown.
		CCarColManager::RemoveAll();
		AdminTest::TearDown();
	}
	// Empties both the fake endpoint's send list and g_trace, so Commands, Decoded, To, Steps and
	// Printed afterwards see only what follows.
	void Clear()
	{
		fake.sent.clear();
		g_trace.clear();
	}
	// Looks up id 0 on every call rather than holding a pointer, so it follows whatever record id
	// 0 has at the time.
	static CPlayerPool* Alice() { return CPlayerPoolManager::Find(0u); }

	// Calls the actor's Do with the snippet. Because Do catches exceptions and returns "error: "
	// plus the message, script errors come back as ordinary text. "<no Do>" means the function
	// could not be pushed, and "<kind N>" means the call did not return a string.
	std::string Run(const std::string& code)
	{
		if (!m_pActor->PushFunction("Do"))
			return "<no Do>";
		m_pActor->PushString(code.c_str());
		// The error handler prints every exception, caught ones too.
		testing::internal::CaptureStdout();
		ScriptReturn r = m_pActor->CallFunctionAndRetn();
		testing::internal::GetCapturedStdout();
		return r.iKind == SCRIPT_STRING ? r.value.szText : "<kind " + std::to_string(r.iKind) + ">";
	}
	// The numbered commands that reached player id, as the bot reads them.
	std::vector<std::string> Commands(uint8_t id) const
	{
		// Every message named "Set" to this id becomes one line, and a message that fails to
		// decode becomes "<undecodable>" rather than being dropped. That way a wrong message still
		// shows up as an extra or mismatched line.
		std::vector<std::string> out;
		for (const SentMessage& m : To(id, "Set")) {
			std::optional<std::string> text = bot::DecodeSet(bot::Message{m.name, m.bytes, m.bits, 0});
			out.push_back(text ? *text : "<undecodable>");
		}
		return out;
	}
	template <class T, class Decode>
	std::vector<T> Decoded(uint8_t id, const std::string& name, Decode decode) const
	{
		// Unlike Commands, messages that fail to decode are skipped, so the vector's size counts
		// only decodable ones.
		std::vector<T> out;
		for (const SentMessage& m : To(id, name))
			if (std::optional<T> d = decode(bot::Message{m.name, m.bytes, m.bits, 0}))
				out.push_back(*d);
		return out;
	}

	// Set in SetUp and used by Run; tests never reassign it.
	CSquirrel* m_pActor = nullptr;
};

using Lines = std::vector<std::string>;

// One row of the player-assignment table. A null szResult skips checking the first Run's text.
// szReadBack is run afterwards with "return " in front and must equal szValue.
struct Assignment {
	const char* szCode;      // run by the actor; its error, if any (null: none checked)
	const char* szResult;
	const char* szReadBack;  // then read back
	const char* szValue;
	Lines steps;             // callbacks, events, remote-console notices and sends, in order
	Lines toAlice, toBob;    // numbered commands each client got
	Lines printed;           // what the observing script printed
};

TEST_F(EntityScriptTest, PlayerAssignmentsStoreRaiseAndSendInTheirOrder)
{
	// The table's vehicle rows name FindVehicle(1), so the first added vehicle must get id 1.
	CVehiclePool* pCar = AddVehicle(130);
	ASSERT_EQ(pCar->GetID(), 1);
	// Worked values: Health 300 stores 44 (300 − 256), Armour 258 stores 2, and Skin 261 stores 5.
	// Score raises events but sends nothing. WantedLevel, StuntMode, ShootInAir and DrivebyAbility
	// reach Alice only. Spikes sends SetSpike and no numbered command, and IsMuted and
	// IsSyncBlocked leave no step at all. Velocity, lower-case health, an integer index, a wrong
	// instance type and an empty Vehicle() all leave the stored value unchanged.
	const Assignment cases[] = {
		// Out of range: the low 8 bits are what every handler, the record and the clients get.
		{"return FindPlayer(0).Health = 300", nullptr, "FindPlayer(0).Health", "44",
		 {"plugin PlayerHealthChange 100 44", "script onPlayerHealthChange 100 44", "send Set"},
		 {"10 0 44"}, {"10 0 44"}, {"health 100 100 44"}},
		{"return FindPlayer(0).Armour = 258", nullptr, "FindPlayer(0).Armour", "2",
		 {"plugin PlayerArmourChange 0 2", "script onPlayerArmourChange 0 2", "send Set"}, {"12 0 2"}, {"12 0 2"}, {}},
		{"return FindPlayer(0).Cash = 500", nullptr, "FindPlayer(0).Cash", "500",
		 {"plugin PlayerCashChange 100 500", "script onPlayerCashChange 100 500", "send Set"},
		 {"4 0 500"}, {"4 0 500"}, {"cash 100 100 500"}},
		{"return FindPlayer(0).Score = -7", nullptr, "FindPlayer(0).Score", "-7",
		 {"plugin PlayerScoreChange 0 -7", "script onPlayerScoreChange 0 -7"}, {}, {}, {}},
		{"return FindPlayer(0).IsFrozen = true", nullptr, "FindPlayer(0).IsFrozen", "true", {"send Set"},
		 {"6 0 0"}, {"6 0 0"}, {}},
		{"return FindPlayer(0).Skin = 261", nullptr, "FindPlayer(0).Skin", "5", {"send Set"}, {"28 0 5"},
		 {"28 0 5"}, {}},
		{"return FindPlayer(0).Team = 3", nullptr, "FindPlayer(0).Team", "3", {"send Set"}, {"31 0 3"},
		 {"31 0 3"}, {}},
		{"return FindPlayer(0).WantedLevel = 4", nullptr, "FindPlayer(0).WantedLevel", "4", {"send Set"},
		 {"15 0 4"}, {}, {}},
		{"return FindPlayer(0).StuntMode = true", nullptr, "FindPlayer(0).StuntMode", "true", {"send Set"},
		 {"29 0 1"}, {}, {}},
		{"return FindPlayer(0).ShootInAir = true", nullptr, "FindPlayer(0).ShootInAir", "true", {"send Set"},
		 {"30 0 1"}, {}, {}},
		{"return FindPlayer(0).DrivebyAbility = false", nullptr, "FindPlayer(0).DrivebyAbility", "false",
		 {"send Set"}, {"22 0 0"}, {}, {}},
		{"return FindPlayer(0).Pos = Vector(1, 2.5, -3)", nullptr, "FindPlayer(0).Pos", "1.00 2.50 -3.00",
		 {"send Set"}, {"1 0 1.000000 2.500000 -3.000000 0"}, {"1 0 1.000000 2.500000 -3.000000 0"}, {}},
		{"return FindPlayer(0).Spikes = true", nullptr, "FindPlayer(0).Spikes", "true", {"send SetSpike"}, {},
		 {}, {}},
		{"return FindPlayer(0).IsMuted = true", nullptr, "FindPlayer(0).IsMuted", "true", {}, {}, {}, {}},
		{"return FindPlayer(0).IsSyncBlocked = true", nullptr, "FindPlayer(0).IsSyncBlocked", "true", {}, {},
		 {}, {}},
		// The put-in-vehicle sender's own order.
		{"return FindPlayer(0).Vehicle = FindVehicle(1)", nullptr, "FindPlayer(0).Vehicle.ID", "1",
		 {"rcon EnterVehicle 0 1", "script onPlayerEnterVehicle false", "plugin PlayerEnterVehicle 0 1 false", "send Set"},
		 {"9 0 1"}, {"9 0 1"}, {"enter 0 1 false"}},
		{"return FindPlayer(0).Velocity = Vector(1, 1, 1)", nullptr, "FindPlayer(0).Velocity", "0.00 0.00 0.00",
		 {}, {}, {}, {}},
		{"return FindPlayer(0).health = 5", nullptr, "FindPlayer(0).Health", "100", {}, {}, {}, {}},
		{"local p = FindPlayer(0); p[7] = 5", nullptr, "FindPlayer(0).Health", "100", {}, {}, {}, {}},
		{"return FindPlayer(0).Pos = 5", "error: invalid instance type", "FindPlayer(0).Pos", "0.00 0.00 0.00",
		 {}, {}, {}, {}},
		{"return FindPlayer(0).Vehicle = FindPlayer(1)", "error: invalid instance type",
		 "FindPlayer(0).Vehicle", "null", {}, {}, {}, {}},
		{"return FindPlayer(0).Vehicle = Vehicle()", nullptr, "FindPlayer(0).Vehicle", "null", {}, {}, {}, {}},
	};
	// Each row starts from the same state. Health and cash go back to 100 and the lists are
	// cleared here, and position, vehicle and driver are reset at the end of the row.
	for (const Assignment& c : cases) {
		SCOPED_TRACE(c.szCode);
		Alice()->SetHealth(100);
		Alice()->SetCash(100);
		Clear();
		std::string strResult = Run(c.szCode);
		if (c.szResult) {
			EXPECT_EQ(strResult, c.szResult);
		}
		// Steps are compared before the read-back Run, so the read itself is not part of a row's
		// expected steps.
		EXPECT_EQ(Steps(), c.steps);
		EXPECT_EQ(Commands(0), c.toAlice);
		EXPECT_EQ(Commands(1), c.toBob);
		EXPECT_EQ(Printed(), c.printed);
		EXPECT_EQ(Run(std::string("return ") + c.szReadBack), c.szValue);
		// Without this reset, the "Pos = 5" row would read back 1.00 2.50 -3.00 left by the Pos
		// row, instead of the expected 0.00 0.00 0.00.
		Alice()->SetX(0.0f);
		Alice()->SetY(0.0f);
		Alice()->SetZ(0.0f);
		// Puts Alice on foot and empties car 1's driver seat (255), so the later Vehicle rows
		// again read null.
		Alice()->SetVehicle(-1);
		pCar->SetDriver(255);
	}
}

// A script instance names an id, not a record. Once the player leaves it reads null and its
// methods answer false, and a new player joining in that id is reached through the same instance.
TEST_F(EntityScriptTest, AnInstanceNamesAnIdAndReachesTheNextPlayerInIt)
{
	struct Case {
		const char* szCode;
		const char* szResult;
	};
	auto expectAll = [this](std::initializer_list<Case> cases) {
		for (const Case& c : cases)
			EXPECT_EQ(Run(c.szCode), c.szResult) << c.szCode;
	};
	// With rotation 0 the expected Angle is 360, not 0.
	Alice()->SetRotation(0.0f);
	// By name, "" matches Alice and "OB" matches Bob, so the lookup is not an exact,
	// case-sensitive match. Two different players compare as 1 even for 0 against 1.
	expectAll({
		{"return early", "null"}, // top-level code of a script still loading
		{"return FindPlayer(\"\")", "Alice"},
		{"return FindPlayer(\"OB\")", "Bob"},
		{"return FindPlayer(50)", "null"},
		{"return FindPlayer(-1)", "null"},
		{"return FindPlayer(0) <=> FindPlayer(0)", "0"},
		{"return FindPlayer(0) <=> FindPlayer(1)", "1"},
		{"return FindPlayer(0) <=> Vehicle()", "error: invalid instance type"},
		{"return typeof FindPlayer(0)", "Player"},
		{"return FindPlayer(0).Angle", "360"},
		{"return FindPlayer(0).IsPassenger", "false"},
		{"return FindPlayer(0).Foo", "null"},
		{"return Player().Name", "null"},
		{"return Player().SetMarker(1)", "false"},
		{"kept <- FindPlayer(1); return kept.Name", "Bob"},
	});
	// Rotation π/2 radians reads as 90, so Angle is reported in degrees.
	Alice()->SetRotation(1.5707964f);
	EXPECT_EQ(Run("return FindPlayer(0).Angle"), "90");

	// Bob's record goes while `kept` still names id 1.
	CPlayerPoolManager::Remove(uint8_t{1});
	Clear();
	// Every use of `kept` now reads null or answers false, an assignment through it stores
	// nothing, and a vehicle where a player is needed is still a type error.
	expectAll({
		{"return kept.Name", "null"},
		{"return kept.SetMarker(3)", "false"},
		{"kept.Health = 5; return kept.Health", "null"},
		{"return kept <=> FindPlayer(0)", "1"},
		{"return FindPlayer(0).SetLocalMarker(kept, 3)", "false"},
		{"return FindPlayer(0).GetIgnoredBy(FindVehicle(1))", "error: invalid instance type"},
	});
	// Nothing in the gone-player block sent a message or left a step.
	EXPECT_TRUE(fake.sent.empty());
	EXPECT_EQ(Steps(), Lines{});

	// Carol takes the id Bob had. `kept` now reaches her record, and an assignment through it
	// writes her health (60).
	Join(1, "Carol");
	EXPECT_EQ(Run("return kept.Name"), "Carol");
	EXPECT_EQ(Run("return kept.Health = 60"), "60");
	EXPECT_EQ(CPlayerPoolManager::Find(1u)->GetHealth(), 60);
}

// Scripts test a property for null and go on: a name the class does not know reads null,
// while the built-in methods of instances and the class's own methods still answer, also
// through an instance whose entity is gone.
TEST_F(EntityScriptTest, UnknownPropertiesReadNullWhileMethodsStillAnswer)
{
	// Creates vehicle 1 and pickup 1. The root-table slots keep instances that later outlive their
	// entities.
	AddVehicle(130);
	ASSERT_EQ(Run("return CreatePickup(400, Vector(1, 2, 3)).ID"), "1");
	ASSERT_EQ(Run("keptCar <- FindVehicle(1); keptPickup <- FindPickup(1); keptPlayer <- FindPlayer(1); return 1"),
	          "1");
	const char* const kInstances[] = {"FindPlayer(0)", "FindVehicle(1)", "FindPickup(1)"};
	// Wrong case, a trailing space, the empty name and near misses of method names ("Remove2",
	// "tostringx", "Getclass") are all unknown names.
	const char* const kUnknown[] = {"Nope", "id", "health", "ID ", "", "Remove2", "tostringx", "Getclass"};
	for (const char* szInstance : kInstances)
		for (const char* szName : kUnknown) {
			std::string strCode = std::string("return typeof ") + szInstance + "[\"" + szName + "\"]";
			EXPECT_EQ(Run(strCode), "null") << strCode;
		}

	struct Case {
		const char* szCode;
		const char* szResult;
	};
	// tostring gives a player's name and a vehicle's model name, while a pickup keeps the default
	// "(instance " form. The built-ins getclass, weakref, rawin and `in` keep working, and rawin
	// finds the class's own SetOnceOnly.
	const Case cases[] = {
		{"return FindPlayer(0).tostring()", "Alice"},
		{"return FindVehicle(1).tostring()", CUtils::GetVehicleName(130)},
		{"return FindPickup(1).tostring().slice(0, 10)", "(instance "},
		{"return FindPlayer(0).getclass() == Player", "true"},
		{"return FindVehicle(1).getclass() == Vehicle", "true"},
		{"return FindPickup(1).getclass() == Pickup", "true"},
		{"local p = FindPlayer(0); return p.weakref().ref() == p", "true"},
		{"return FindPickup(1).rawin(\"SetOnceOnly\")", "true"},
		{"return \"Nope\" in FindVehicle(1)", "false"},
		{"return FindPlayer(0).ID + \" \" + FindVehicle(1).ID + \" \" + FindPickup(1).ID", "0 1 1"},
		{"return FindVehicle(1).Fix()", "true"},
		{"return FindPickup(1).SetOnceOnly()", "true"},
		{"local p = FindPlayer(0); return p.Nope == null ? p.Name : \"found\"", "Alice"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(Run(c.szCode), c.szResult) << c.szCode;

	// Gone: known and unknown names read null, methods answer false, the built-ins still work.
	ASSERT_EQ(Run("return keptCar.Remove() && keptPickup.Remove()"), "true");
	CPlayerPoolManager::Remove(uint8_t{1});
	// Known and unknown names alike read null here, methods answer false, and getclass and weakref
	// still work.
	const Case gone[] = {
		{"return keptCar.Nope", "null"},
		{"return keptCar.Model", "null"},
		{"return keptCar.Fix()", "false"},
		{"return keptCar.getclass() == Vehicle", "true"},
		{"return keptPickup.Nope", "null"},
		{"return keptPickup.ID", "null"},
		{"return keptPickup.Respawn()", "false"},
		{"return keptPickup.weakref().ref() == keptPickup", "true"},
		{"return keptPlayer.Nope", "null"},
		{"return keptPlayer.Name", "null"},
		{"return keptPlayer.SetMarker(1)", "false"},
		{"return keptPlayer.getclass() == Player", "true"},
		{"return Player().Nope", "null"},
	};
	for (const Case& c : gone)
		EXPECT_EQ(Run(c.szCode), c.szResult) << c.szCode;
}

// Each method's commands are checked per client.
TEST_F(EntityScriptTest, PlayerMethodsReachTheirRecipients)
{
	struct Case {
		const char* szCode;
		Lines toAlice, toBob;
	};
	// Marker 259 arrives as 3 and weapon 261 as 5 (the low 8 bits). A local marker reaches only
	// the other player. Drunk level and game-settings resets reach only Alice. SetInterior resends
	// the position with interior 7.
	const Case cases[] = {
		{"return FindPlayer(0).SetLocalMarker(FindPlayer(1), 259)", {}, {"11 0 3"}},
		{"return FindPlayer(0).RemoveLocalMarker(FindPlayer(1))", {}, {"7 0"}},
		{"return FindPlayer(0).SetMarker(4)", {"11 0 4"}, {"11 0 4"}},
		{"return FindPlayer(0).RemoveMarker()", {"7 0"}, {"7 0"}},
		{"return FindPlayer(0).SetWeapon(261, 30)", {"5 0 5 30"}, {"5 0 5 30"}},
		{"return FindPlayer(0).SetDrunkLevel(257, 3)", {"21 0 1 3"}, {}},
		{"return FindPlayer(0).ResetGameSettings(true)", {"27 0 1"}, {}},
		{"return FindPlayer(0).SetInterior(7)", {"1 0 0.000000 0.000000 0.000000 7"},
		 {"1 0 0.000000 0.000000 0.000000 7"}},
		{"return SetPlayerDesyncedPos(FindPlayer(0), Vector(1, 2, 3))", {"1 0 1.000000 2.000000 3.000000 0"}, {}},
	};
	for (const Case& c : cases) {
		Clear();
		EXPECT_EQ(Run(c.szCode), "true") << c.szCode;
		EXPECT_EQ(Commands(0), c.toAlice) << c.szCode;
		EXPECT_EQ(Commands(1), c.toBob) << c.szCode;
	}
	// The record keeps weapon 5 (261 − 256) and X = 1. The desynced position is therefore stored
	// although Bob got nothing.
	EXPECT_EQ(Alice()->GetWeapon(), 5);
	EXPECT_EQ(Alice()->GetX(), 1.0f);
	EXPECT_EQ(Run("return SetPlayerDesyncedPos(FindPlayer(0), 3)"), "error: invalid instance type");
	// Ignoring and sync-blocking are one-way. Alice's settings toward Bob read true, while Bob's
	// GetIgnoredBy(Alice) stays false.
	EXPECT_EQ(Run("local p = FindPlayer(0); p.SetIgnoredBy(FindPlayer(1), true); p.SetSyncBlockedTo(FindPlayer(1), true);"
	              "return p.GetIgnoredBy(FindPlayer(1)) + \" \" + p.GetSyncBlockedTo(FindPlayer(1)) + \" \" +"
	              "FindPlayer(1).GetIgnoredBy(p)"),
	          "true true false");
	EXPECT_TRUE(Alice()->GetIgnored(1));

	// GetSpectating returns the spectated player's instance (shown by name), or null for id 255.
	Alice()->SetSpectating(1);
	EXPECT_EQ(Run("return FindPlayer(0).GetSpectating()"), "Bob");
	Alice()->SetSpectating(255);
	EXPECT_EQ(Run("return FindPlayer(0).GetSpectating()"), "null");
}

// A player who takes another vehicle gives up the driver's seat of the one it was in, and a
// seat another player drives is never taken.
TEST_F(EntityScriptTest, AssigningAVehicleNeverTakesADriversSeat)
{
	// Moving Alice from car 1 to car 2 empties car 1's driver seat (255) and makes her car 2's
	// driver.
	CVehiclePool* pFirst = AddVehicle(130);
	CVehiclePool* pSecond = AddVehicle(131);
	EXPECT_EQ(Run("local p = FindPlayer(0); p.Vehicle = FindVehicle(1); p.Vehicle = FindVehicle(2); return p.Vehicle.ID"),
	          "2");
	EXPECT_EQ(pFirst->GetDriver(), 255);
	EXPECT_EQ(pSecond->GetDriver(), 0);

	Clear();
	// Car 2's driver is Alice, so Bob stays on foot. Nothing is sent and no callback or event
	// runs.
	EXPECT_EQ(Run("local p = FindPlayer(1); p.Vehicle = FindVehicle(2); return p.Vehicle"), "null");
	EXPECT_EQ(pSecond->GetDriver(), 0);
	EXPECT_TRUE(fake.sent.empty());
	EXPECT_EQ(Steps(), Lines{});
}

TEST_F(EntityScriptTest, VehicleCreationColourAndModelRules)
{
	// Five vehicles take ids 1 to 5, so the next created vehicle is id 6.
	for (int i = 0; i < 5; ++i)
		AddVehicle(130);
	// Gives model 141 a colour list with the single pair (3, 4), which the random-colour draws
	// below can only pick from.
	CCarCols* pColours = CCarColManager::New(141);
	ASSERT_NE(pColours, nullptr);
	pColours->AddColour(3, 4);

	// Model -1 draws a model between 130 and 235. Colours -1 with the random model give 0 and 0,
	// and neither colour is marked random.
	EXPECT_EQ(Run("return CreateVehicle(-1, Vector(1, 2, 3), 0.5, -1, -1).ID"), "6");
	CVehiclePool* pRandom = CVehiclePoolManager::Find(6u);
	ASSERT_NE(pRandom, nullptr);
	EXPECT_TRUE(pRandom->GetRandomModel());
	EXPECT_GE(pRandom->GetModel(), 130);
	EXPECT_LE(pRandom->GetModel(), 235);
	EXPECT_EQ(pRandom->GetColour1(), 0);
	EXPECT_EQ(pRandom->GetColour2(), 0);
	EXPECT_FALSE(pRandom->GetRandomColour1() || pRandom->GetRandomColour2());
	EXPECT_EQ(pRandom->GetSpawnZ(), 3.0f);
	// Told to each player, one message each.
	for (uint8_t id : {0, 1}) {
		auto spawns = Decoded<_VEHICLE_DATA>(id, "VehicleSpawn", bot::DecodeVehicleSpawn);
		ASSERT_EQ(spawns.size(), 1u);
		EXPECT_EQ(spawns[0].ucVehicleID, 6);
	}

	// Colour1 -1 is drawn from model 141's list, which can only give 3. Colour2 7 is fixed.
	EXPECT_EQ(Run("return CreateStaticVehicle(141, Vector(0, 0, 0), 0.0, -1, 7).Colour1"), "3");
	CVehiclePool* pListed = CVehiclePoolManager::Find(7u);
	ASSERT_NE(pListed, nullptr);
	EXPECT_TRUE(pListed->GetRandomColour1());
	EXPECT_FALSE(pListed->GetRandomColour2());
	EXPECT_EQ(pListed->GetColour2(), 7);

	// An integer angle is rejected by parameter type and a non-vector position by instance type.
	// Neither creates a vehicle, so the count stays 7.
	EXPECT_EQ(Run("return CreateVehicle(130, Vector(0, 0, 0), 1, 0, 0)"),
	          "error: parameter 3 has an invalid type 'integer' ; expected: 'float'");
	EXPECT_EQ(Run("return CreateVehicle(130, 5, 1.0, 0, 0)"), "error: invalid instance type");
	EXPECT_EQ(CVehiclePoolManager::Count(), 7);

	// What the script chose survives the next tick respawn: an explicit model and colour end
	// the random draws.
	Clear();
	// Model 141 and colour1 2 are fixed and clear the random flags. Colour2 -1 draws 4 from the
	// list and stays random. One VehicleSpawn goes to each player before the plugin callback and
	// script event, and the handler sees health 1000.
	EXPECT_EQ(Run("return FindVehicle(6).RespawnAs(141, Vector(5, 5, 5), 1.0, 2, -1)"), "true");
	EXPECT_FALSE(pRandom->GetRandomModel());
	EXPECT_EQ(pRandom->GetModel(), 141);
	EXPECT_EQ(pRandom->GetColour1(), 2);
	EXPECT_FALSE(pRandom->GetRandomColour1());
	EXPECT_EQ(pRandom->GetColour2(), 4);
	EXPECT_TRUE(pRandom->GetRandomColour2());
	EXPECT_EQ(pRandom->GetSpawnX(), 5.0f);
	EXPECT_EQ(Steps(), (Lines{"send VehicleSpawn", "send VehicleSpawn", "plugin VehicleRespawn 6", "script onVehicleRespawn"}));
	EXPECT_EQ(Printed(), Lines{"respawn 6 1000"});

	// RespawnAt moves the vehicle to 9 but leaves its spawn point at 0.
	EXPECT_EQ(Run("return FindVehicle(7).RespawnAt(Vector(9, 9, 9), 2.0)"), "true");
	EXPECT_EQ(pListed->GetX(), 9.0f);
	EXPECT_EQ(pListed->GetSpawnX(), 0.0f);
	// "infer" finds model 141 from part of a name, an unknown name gives 255, and a vehicle
	// instance converts to its model's name.
	EXPECT_EQ(Run("return GetVehicleNameFromModel(141) + \" \" + GetVehicleModelFromName(\"infer\") + \" \" + "
	              "GetVehicleModelFromName(\"nothing\") + \" \" + GetVehicleCount() + \" \" + FindVehicle(6)"),
	          "Infernus 141 255 7 Infernus");
}

TEST_F(EntityScriptTest, VehicleAssignmentsAndMethods)
{
	AddVehicle(130);
	struct Case {
		const char* szCode;
		const char* szResult;
		Lines toBob;
	};
	// Each vehicle change reaches Bob. SpawnAngle sends nothing, setting Alarm leaves Lights
	// false, and Fix sends health 1000. SetFlatTyres(true) sends 0 and SetFlatTyres(false) sends
	// 1.
	const Case cases[] = {
		{"local v = FindVehicle(1); v.Pos = Vector(1, 2, 3); return v.Pos", "1.00 2.00 3.00", {"8 1 1.000000 2.000000 3.000000"}},
		{"local v = FindVehicle(1); v.IsLocked = true; return v.IsLocked", "true", {"3 1 4"}},
		{"local v = FindVehicle(1); v.Health = 250; return v.Health", "250", {"2 1 250.000000"}},
		{"local v = FindVehicle(1); v.Angle = 1.5; return v.Angle", "1.5", {"26 1 1.500000"}},
		{"local v = FindVehicle(1); v.SpawnAngle = 2.5; return v.SpawnAngle", "2.5", {}},
		{"local v = FindVehicle(1); v.Alarm = true; return v.Alarm + \" \" + v.Lights", "true false", {"32 1 1"}},
		{"local v = FindVehicle(1); v.Lights = true; return v.Lights", "true", {"33 1 1"}},
		{"return FindVehicle(1).SetFlatTyres(true)", "true", {"19 1 0"}},
		{"return FindVehicle(1).SetFlatTyres(false)", "true", {"19 1 1"}},
		{"return FindVehicle(1).KillEngine()", "true", {"18 1"}},
		{"return FindVehicle(1).Fix()", "true", {"2 1 1000.000000"}},
		{"return FindVehicle(1).SetAlarm(false)", "true", {"32 1 0"}},
		{"return FindVehicle(1).SetLights(false)", "true", {"33 1 0"}},
		{"return SetVehicleDesyncedPos(FindVehicle(1), FindPlayer(1), Vector(4, 5, 6))", "true",
		 {"8 1 4.000000 5.000000 6.000000"}},
		{"local v = FindVehicle(1); v.SpawnPos = 3; return v", "error: invalid instance type", {}},
	};
	for (const Case& c : cases) {
		Clear();
		EXPECT_EQ(Run(c.szCode), c.szResult) << c.szCode;
		EXPECT_EQ(Commands(1), c.toBob) << c.szCode;
	}
	EXPECT_TRUE(Commands(0).empty()); // the desynced position reached Bob alone
	// A vehicle's Angle reads back as stored (1.5), while a player's reads in degrees (360 for
	// rotation 0).
	EXPECT_EQ(Run("return FindPlayer(0).Angle + \" \" + FindVehicle(1).Angle"), "360 1.5");
}

// Players in a removed vehicle are on foot, so a later vehicle in the same id starts empty.
TEST_F(EntityScriptTest, RemovingAVehicleClearsThePlayersInIt)
{
	AddVehicle(130);
	// Driver reads as the player instance, shown by name.
	ASSERT_EQ(Run("local p = FindPlayer(0); p.Vehicle = FindVehicle(1); kept <- FindVehicle(1); return kept.Driver"),
	          "Alice");
	// Puts Alice in seat 0 directly, so the removal has a seat to clear.
	Alice()->SetVehicleSeat(0);
	Clear();
	// Removal tells Bob that vehicle 1 is deleted and puts Alice on foot with seat 255. `kept`
	// then reads null, converts to "Unknown" and answers false.
	EXPECT_EQ(Run("return kept.Remove()"), "true");
	auto deleted = Decoded<uint8_t>(1, "DeleteVehicle", bot::DecodeDeleteVehicle);
	EXPECT_EQ(deleted, std::vector<uint8_t>{1});
	EXPECT_EQ(Alice()->GetVehicle(), -1);
	EXPECT_EQ(Alice()->GetVehicleSeat(), 255u);
	EXPECT_EQ(Run("return kept.Model"), "null");
	EXPECT_EQ(Run("return kept.tostring()"), "Unknown");
	EXPECT_EQ(Run("return kept.Fix()"), "false");

	// The freed id is reused. Alice is not in the new vehicle, and `kept` reaches it (model 131).
	CVehiclePool* pNext = AddVehicle(131);
	EXPECT_EQ(pNext->GetID(), 1);
	EXPECT_EQ(Run("return FindPlayer(0).Vehicle"), "null");
	EXPECT_EQ(Run("return kept.Model"), "131");
}

TEST_F(EntityScriptTest, PickupFormsWithAndWithoutAPlayer)
{
	// Removing all pickups when there are none still answers true and sends nothing.
	EXPECT_EQ(Run("return RemoveAllPickups()"), "true");
	EXPECT_TRUE(fake.sent.empty());

	EXPECT_EQ(Run("return CreatePickup(400, Vector(1, 2, 3)).ID"), "1");
	EXPECT_EQ(Decoded<_PICKUP_DATA>(0, "PickupSpawn", bot::DecodePickupSpawn).size(), 1u);
	EXPECT_EQ(Decoded<_PICKUP_DATA>(1, "PickupSpawn", bot::DecodePickupSpawn).size(), 1u);
	Clear();
	// A player's pickup is numbered apart from world pickups, so it also gets id 1. Only its
	// owner, Bob, is told of it.
	EXPECT_EQ(Run("return CreatePickup(401, Vector(0, 0, 0), FindPlayer(1)).ID"), "1");
	EXPECT_TRUE(To(0, "PickupSpawn").empty());
	auto own = Decoded<_PICKUP_DATA>(1, "PickupSpawn", bot::DecodePickupSpawn);
	ASSERT_EQ(own.size(), 1u);
	EXPECT_EQ(own[0].ucOwner, 1);
	// EXPECT_EQ takes its arguments by reference, which cannot bind to a packed member, so the
	// value is copied first.
	uint32_t uiModel = own[0].uiModel; // a packed field
	EXPECT_EQ(uiModel, 401u);

	struct Case {
		const char* szCode;
		const char* szResult;
	};
	// FindPickup with a player finds that player's pickup and nothing for anyone else.
	// GetPickupCount counts the one world pickup here. A RespawnTime of 30 reads back as 30 but is
	// held in the record as 30000.
	for (const Case& c : std::initializer_list<Case>{
		     {"return FindPickup(1).Model + \" \" + FindPickup(1, FindPlayer(1)).Model", "400 401"},
		     {"return FindPickup(1) <=> FindPickup(1)", "0"},
		     {"return FindPickup(1) <=> FindPickup(1, FindPlayer(1))", "1"},
		     {"return FindPickup(1, FindPlayer(0))", "null"},
		     {"return FindPickup(1, 5)", "error: invalid instance type"},
		     {"return FindPickup()", "null"},
		     {"return CreatePickup(1)", "null"},
		     {"return CreatePickup(1, 5)", "error: invalid instance type"},
		     {"return CreatePickup(1, Vector(0, 0, 0), Player())", "null"},
		     {"return GetPickupCount()", "1"},
		     {"local k = FindPickup(1); k.RespawnTime = 30; return k.RespawnTime", "30"},
		     {"return typeof FindPickup(1)", "Pickup"},
	     }) {
		EXPECT_EQ(Run(c.szCode), c.szResult) << c.szCode;
	}
	EXPECT_EQ(CPickupPoolManager::Find(1u)->GetRespawnTime(), 30000u);

	// The global respawn time applies to pickups created afterwards. Pickup 1 keeps 30000.
	EXPECT_EQ(Run("SetGlobalPickupRespawnTime(10); return GetGlobalPickupRespawnTime()"), "10");
	EXPECT_EQ(Run("return CreatePickup(402, Vector(0, 0, 0)).RespawnTime"), "10");
	EXPECT_EQ(CPickupPoolManager::Find(1u)->GetRespawnTime(), 30000u);

	// A world pickup hidden for one player stays for everybody else.
	Clear();
	// Hiding a world pickup sends PickedUp for id 1 to Alice only, and the pickup stays spawned.
	EXPECT_EQ(Run("return FindPickup(1).HideForPlayer(FindPlayer(0))"), "true");
	EXPECT_EQ(Decoded<uint32_t>(0, "PickedUp", bot::DecodePickedUp), std::vector<uint32_t>{1});
	EXPECT_TRUE(To(1, "PickedUp").empty());
	EXPECT_EQ(Run("return FindPickup(1).IsSpawned"), "true");
	// The owner's own view is the pickup's state.
	EXPECT_EQ(Run("local k = FindPickup(1, FindPlayer(1)); k.HideForPlayer(FindPlayer(1)); return k.IsSpawned"),
	          "false");
	Clear();
	// The second Respawn answers false because the first already spawned it. The one send comes
	// before the plugin callback and the script event.
	EXPECT_EQ(Run("local k = FindPickup(1, FindPlayer(1)); return k.Respawn() + \" \" + k.Respawn()"), "true false");
	EXPECT_EQ(Steps(), (Lines{"send PickupSpawn", "plugin PickupRespawn 1", "script onPickupRespawn"}));
	EXPECT_EQ(Printed(), Lines{"pickup respawn 1"});

	Clear();
	// Changing the model hides the pickup (PickedUp) and spawns it again.
	EXPECT_EQ(Run("local k = FindPickup(1); k.Model = 410; return k.Model"), "410");
	EXPECT_EQ(Steps(), (Lines{"send PickedUp", "send PickupSpawn"}));
}

// A removal raises its events with the pickup held; a handler that removes it first leaves
// the outer removal nothing to send or release.
TEST_F(EntityScriptTest, NestedPickupRemovalsReleaseEachRecordOnce)
{
	// Runs once with no nested removal, once removing everything from the destroy handler, and
	// once removing the same pickup from it.
	for (const char* szNested : {"", "all", "same"}) {
		SCOPED_TRACE(szNested);
		ASSERT_EQ(Run("return CreatePickup(400, Vector(0, 0, 0)).ID"), "1");
		ASSERT_EQ(Run("return CreatePickup(401, Vector(0, 0, 0), FindPlayer(1)).ID"), "1");
		CSquirrel* pObserver = CSquirrelManager::Find("observer.nut");
		ASSERT_NE(pObserver, nullptr);
		// Pushes the root table, then key and value, and rawsets into the table at -3. Popping the
		// table leaves the observer's stack as it was.
		sq_pushroottable(pObserver->GetVM());
		sq_pushstring(pObserver->GetVM(), "nested", -1);
		sq_pushstring(pObserver->GetVM(), szNested, -1);
		sq_rawset(pObserver->GetVM(), -3);
		sq_pop(pObserver->GetVM(), 1);
		Clear();

		// Whatever the handler does, Alice gets one PickedUp and the world pool ends empty.
		EXPECT_EQ(Run("return FindPickup(1).Remove()"), "true");
		EXPECT_EQ(To(0, "PickedUp").size(), 1u);
		EXPECT_EQ(CPickupPoolManager::Count(), 0u);
		EXPECT_EQ(Run("return FindPickup(1)"), "null");
		// In the "all" round the handler's RemoveAllPickups already took Bob's pickup, so the
		// lookup is null. In the other rounds it is removed here.
		EXPECT_EQ(Run("local k = FindPickup(1, FindPlayer(1)); return k == null ? k : k.Remove()"),
		          std::string(szNested) == "all" ? "null" : "true");
		EXPECT_EQ(CClientPickupPoolManager::Count(1), 0u);
		// Clears anything left, so the next round's pickups again get id 1.
		EXPECT_EQ(Run("return RemoveAllPickups()"), "true");
	}
	// Clear at the top of each round empties g_trace, so this count is taken over the last
	// ("same") round only.
	EXPECT_EQ(TraceOf("plugin PickupDestroy 1:1").size(), 2u);
}

} // namespace
