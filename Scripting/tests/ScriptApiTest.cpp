// What every VM is given: the global functions with their checks, the classes, the
// constants and the Vector class, seen from a script.
#include <gtest/gtest.h>

#include <set>

#include "ScriptEval.h"
#include "ScriptFixture.h"
#include "Server.h"
#include "SquirrelFuncs.h"

namespace {

// Evaluates expressions inside a loaded script: the text of the result, or "error: ...".
class ScriptApiTest : public ScriptTest {
protected:
	// The base fixture's setup runs first, then the eval script is loaded; a fatal failure here
	// keeps the test body from running, so Eval never works on a null script.
	void SetUp() override
	{
		ScriptTest::SetUp();
		m_pScript = Load(kEvalSource);
		ASSERT_NE(m_pScript, nullptr);
	}

	std::string Eval(const std::string& strExpr) { return EvalIn(m_pScript, strExpr); }

	// An expression and the exact text Eval must give for it; the comparison is whole-string, so
	// number formatting such as two decimals and the wording of errors both count.
	struct Case {
		const char* szExpr;
		const char* szExpected;
	};

	// Checks each case in order, labelling any failure with its expression, then requires the VM's
	// stack top to be 1: an evaluation, succeeding or failing, that left a value behind would
	// raise it to 2 or more.
	void ExpectAll(std::initializer_list<Case> cases)
	{
		for (const Case& c : cases)
			EXPECT_EQ(Eval(c.szExpr), c.szExpected) << c.szExpr;
		EXPECT_EQ(sq_gettop(m_pScript->GetVM()), 1);
	}

	CSquirrel* m_pScript = nullptr;
};

// Results print with two decimals, so 2.345 shows as 2.35; dividing by integer 0 follows float
// rules, giving inf or -inf by sign and NaN for 0/0, which is why that x never equals itself. No
// argument, or one plain number, gives the zero vector, while two or four arguments, a cloned
// Vector and other instances are refused.
TEST_F(ScriptApiTest, VectorArithmeticLeavesItsOperandsAlone)
{
	ExpectAll({
		{"Vector(1, 2, 3) + Vector(1, 1, 1)", "2.00 3.00 4.00"},
		{"Vector(1, 2, 3) - Vector(1, 1, 1)", "0.00 1.00 2.00"},
		{"Vector(1, 2, 3) * 2", "2.00 4.00 6.00"},
		{"Vector(1, 2, 3) * 0.5", "0.50 1.00 1.50"},
		{"Vector(2, 4, 8) / 2", "1.00 2.00 4.00"},
		{"Vector(1, 2, 3) / 0", "inf inf inf"},
		{"(Vector(0, 1, -1) / 0).x == (Vector(0, 1, -1) / 0).x", "false"},
		{"(Vector(0, 1, -1) / 0).y + \" \" + (Vector(0, 1, -1) / 0).z", "inf -inf"},
		{"(function() { local a = Vector(1, 2, 3), b = Vector(1, 1, 1); local c = a + b; return a + \"|\" + b; })()",
		 "1.00 2.00 3.00|1.00 1.00 1.00"},
		{"Vector(1, 2.345, -3)", "1.00 2.35 -3.00"},
		{"Vector()", "0.00 0.00 0.00"},
		{"Vector(7)", "0.00 0.00 0.00"},
		{"Vector(Vector(4, 5, 6))", "4.00 5.00 6.00"},
		{"Vector(1, 2)", "error: Vector() wrong parameters"},
		{"Vector(1, 2, 3, 4)", "error: Vector() wrong parameters"},
		{"Vector(blob(1))", "error: invalid instance type"},
		{"Vector(clone Vector(1, 2, 3))", "error: Vector() invalid instance type"},
		{"Vector(1, 2, 3) + blob(1)", "error: invalid instance type"},
		{"Vector(1, 2, 3) * Vector(1, 1, 1)", "error: parameter 1 has an invalid type 'instance' ; expected: 'integer|float'"},
		{"Vector(\"a\", 1, 2)", "error: parameter 1 has an invalid type 'string' ; expected: 'integer|float|instance'"},
		{"(function() { local b = blob(4); Vector.constructor.call(b, 1, 2, 3); return b.len(); })()",
		 "error: invalid instance type"},
		{"Vector.constructor.call({}, 1, 2, 3)", "error: parameter 0 has an invalid type 'table' ; expected: 'instance'"},
		{"Vector(1, 2, 3).IsZero()", "false"},
		{"Vector(0, -0.0, 0).IsZero()", "true"},
		{"typeof Vector()", "Vector"},
	});
}

// "<" holds only when the left Vector is greater in every component: (2, 0, 2) < (1, 1, 1) is
// false because 0 is not greater than 1. "<=>" gives 0 for equal vectors, 1 for (1, 2, 3) against
// (1, 2, 4), and -1 against (0, 0, 0).
TEST_F(ScriptApiTest, VectorComparisonIsGreaterInEveryComponent)
{
	ExpectAll({
		{"Vector(2, 2, 2) < Vector(1, 1, 1)", "true"},
		{"Vector(1, 1, 1) < Vector(2, 2, 2)", "false"},
		{"Vector(2, 0, 2) < Vector(1, 1, 1)", "false"},
		{"Vector(1, 2, 3) <=> Vector(1, 2, 3)", "0"},
		{"Vector(1, 2, 3) <=> Vector(1, 2, 4)", "1"},
		{"Vector(1, 2, 3) <= Vector(1, 2, 3)", "true"},
		{"Vector(1, 2, 3) > Vector(1, 2, 4)", "true"},
		{"Vector(1, 2, 3) <=> Vector(0, 0, 0)", "-1"},
	});
}

// Reading is stricter than writing: x, "z" and the integers 0, 2 and 121 read components, while
// "xy", "" and 3 are errors; yet writing "xy" or "" sets x and writing 122 sets z, and only an
// unknown name such as q fails. An assignment expression yields the assigned value, 4.
TEST_F(ScriptApiTest, VectorKeys)
{
	ExpectAll({
		{"Vector(1, 2, 3).x", "1"},
		{"Vector(1, 2, 3)[0]", "1"},
		{"Vector(1, 2, 3)[\"z\"]", "3"},
		{"Vector(1, 2, 3)[2]", "3"},
		{"Vector(1, 2, 3)[121]", "2"},
		{"Vector(1, 2, 3).xy", "error: the index 'xy' does not exist"},
		{"Vector(1, 2, 3)[\"\"]", "error: the index '' does not exist"},
		{"Vector(1, 2, 3)[3]", "error: the index '3' does not exist"},
		{"(function() { local v = Vector(1, 2, 3); v.xy = 5; return v; })()", "5.00 2.00 3.00"},
		{"(function() { local v = Vector(1, 2, 3); v[\"\"] = 7; return v; })()", "7.00 2.00 3.00"},
		{"(function() { local v = Vector(1, 2, 3); v[122] = 9; return v; })()", "1.00 2.00 9.00"},
		{"(function() { local v = Vector(1, 2, 3); return v.y = 4; })()", "4"},
		{"(function() { local v = Vector(1, 2, 3); v.q = 1; return v; })()", "error: the index 'q' does not exist"},
		{"Vector(1, 2, 3).tostring()", "1.00 2.00 3.00"},
		{"(clone Vector(1, 2, 3)).x", "error: invalid instance type"},
	});
}

TEST_F(ScriptApiTest, ConstantsSpotChecked)
{
	ExpectAll({
		{"PARTREASON_TIMEOUT", "0"},
		{"PARTREASON_BANNED", "3"},
		{"WEP_FIST", "0"},
		{"WEP_PISTOL", "17"},
		{"WEP_CAMERA", "36"},
		{"WEP_VEHICLE", "39"},
		{"WEP_FALL", "41"},
		{"WEP_DROWNED", "43"},
		{"WEP_EXPLOSION", "51"},
		{"VEH_LANDSTALKER", "130"},
		{"VEH_INFERNUS", "141"},
		{"VEH_TARNCHEETAH", "236"},
		{"KEY_ONFOOT_AIM", "0"},
		{"KEY_ONFOOT_FIRE", "10"},
		{"KEY_VEHICLE_LEFT", "21"},
	});
	// 175 constants in all, and nothing named for 37, 38, 40 or 44 to 50.
	EXPECT_EQ(Eval("(function() { local n = 0; foreach (k, v in getroottable()) if (typeof v == \"integer\" && (k.find(\"PARTREASON_\") == 0 || "
	               "k.find(\"WEP_\") == 0 || k.find(\"VEH_\") == 0 || k.find(\"KEY_\") == 0)) n++; return n; })()"),
	          "175");
	// Returns the first WEP_ name holding a value from the gaps named above, so a failure names
	// the constant rather than giving only a count.
	EXPECT_EQ(Eval("(function() { foreach (k, v in getroottable()) if (typeof v == \"integer\" && k.find(\"WEP_\") == 0 && "
	               "(v == 37 || v == 38 || v == 40 || (v >= 44 && v <= 50))) return k; return \"none\"; })()"),
	          "none");
}

// Each mask check fails before the function body runs, naming the parameter's position and the
// accepted types; with correct arguments the call goes through, so SetHour(5) and Print("ok") give
// true and DistanceFromPoint gives 5 for the 3-4-5 triangle.
TEST_F(ScriptApiTest, ParameterChecksRunBeforeTheFunction)
{
	ExpectAll({
		{"SetHour(1.5)", "error: parameter 1 has an invalid type 'float' ; expected: 'integer'"},
		{"SetHour(1, 2)", "error: wrong number of parameters"},
		{"SetHour()", "error: wrong number of parameters"},
		{"SetHour(5)", "true"},
		{"FindPlayer(true)", "error: parameter 1 has an invalid type 'bool' ; expected: 'integer|string'"},
		{"ClientMessage(\"t\", 1, 1, 2, 3.5)", "error: parameter 5 has an invalid type 'float' ; expected: 'integer'"},
		{"Announce(1, 2, 3, 4)", "false"},
		// Floats are required where the mask says "f": an integer is refused too.
		{"SetGravity(1)", "error: parameter 1 has an invalid type 'integer' ; expected: 'float'"},
		{"SetGamespeed(\"1\")", "error: parameter 1 has an invalid type 'string' ; expected: 'float'"},
		{"DistanceFromPoint(0, 0, 3, 4)", "error: parameter 1 has an invalid type 'integer' ; expected: 'float'"},
		{"DistanceFromPoint(0.0, 0.0, 3.0, 4.0)", "5"},
		{"GetDistrictName(1, 2.0)", "error: parameter 1 has an invalid type 'integer' ; expected: 'float'"},
		{"SetWeaponSync(1, 1)", "error: parameter 2 has an invalid type 'integer' ; expected: 'bool'"},
		{"Print(5)", "error: parameter 1 has an invalid type 'integer' ; expected: 'string'"},
		{"Print(\"ok\")", "true"},
		{"ReloadScripts()", "true"},
		{"Halt(1, 2)", "true"},
		{"typeof Player()", "Player"},
	});
	// Puts the global reload flag back to false after the ReloadScripts() call above, so no reload
	// request made by that call outlasts this test.
	bReloadScripts = false;
}

TEST_F(ScriptApiTest, EveryGlobalFunctionAndClassIsRegistered)
{
	size_t count = 0;
	const CSquirrelFuncs::GlobalFunc* pFuncs = CSquirrelFuncs::GetGlobalFuncs(&count);
	std::set<std::string> names;
	// Every registered name must evaluate to a function in the loaded VM; a failure is labelled
	// with the name.
	for (size_t i = 0; i < count; ++i) {
		names.insert(pFuncs[i].szName);
		EXPECT_EQ(Eval(std::string("typeof ") + pFuncs[i].szName), "function") << pFuncs[i].szName;
	}
	// Counts distinct names, so an entry listed twice in the table would not raise it: 124 is the
	// number of different global functions.
	EXPECT_EQ(names.size(), 124u);
	// Classes are checked by typeof; constructors and methods keep their own checks, so
	// Pickup().SpawnForPlayer() without arguments and XmlElement() with none are refused, while
	// Vehicle().Fix() returns false.
	ExpectAll({
		{"typeof Player", "class"},
		{"typeof Vehicle", "class"},
		{"typeof Pickup", "class"},
		{"typeof Timer", "class"},
		{"typeof Socket", "class"},
		{"typeof XmlDocument", "class"},
		{"typeof XmlElement", "class"},
		{"typeof Timer()", "Timer"},
		{"Vehicle().Fix()", "false"},
		{"Pickup().SpawnForPlayer()", "error: wrong number of parameters"},
		{"XmlElement()", "error: XmlElement() failed"},
	});
}

} // namespace
