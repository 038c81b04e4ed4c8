// The watch on script calls, its clock driven by the scripts themselves (Tick(ms) runs the
// watchdog's check at that time): a nested call counts against the outermost one and stops
// the whole nest; each new call starts afresh; with the limit off nothing is stopped.
#include "ScriptFixture.h"
#include "ScriptWatch.h"

namespace {

SQInteger Tick(HSQUIRRELVM v)
{
	CScriptWatch::Check(static_cast<uint64_t>(SQBind::GetInteger(v, 2)));
	return 0;
}

class ScriptWatchTest : public ScriptTest {
protected:
	void TearDown() override
	{
		CScriptWatch::SetLimit(kScriptTimeLimitDefaultMs);
		ScriptTest::TearDown();
	}
	CSquirrel* LoadTicking(const std::string& strBody)
	{
		CSquirrel* pScript = Load(strBody);
		if (pScript && pScript->GetVM())
			SQBind::RegisterFunction(pScript->GetVM(), Tick, "Tick", 2, ".n");
		return pScript;
	}
};

TEST_F(ScriptWatchTest, ANestedCallCountsAgainstTheOutermostOneAndStopsWithIt)
{
	CScriptWatch::SetLimit(1000);
	CSquirrel* pOuter = LoadTicking("function Run() {\n"
	                                "  Tick(0); RaiseEvent(\"onInner\", 0);\n"
	                                "  while (true) Record(\"outer goes on\");\n"
	                                "}\n");
	ASSERT_NE(LoadTicking("function onInner(n) {\n"
	                      "  local t = 0;\n"
	                      "  while (true) { t += 250; Record(\"inner at \" + t); Tick(t); }\n"
	                      "}\n"),
	          nullptr);
	ASSERT_NE(pOuter, nullptr);
	testing::internal::CaptureStdout();
	Call(pOuter, "Run");
	std::string strOut = testing::internal::GetCapturedStdout();
	// the outer script calls nothing more, and the stop is reported once, where it stopped
	EXPECT_EQ(Log(), (std::vector<std::string>{"inner at 250", "inner at 500", "inner at 750", "inner at 1000"}));
	const std::string strError = "AN ERROR HAS OCCURRED [the call ran longer than ScriptTimeLimitMs (1000 ms) and was "
	                             "stopped]";
	size_t inner = strOut.find(strError);
	ASSERT_NE(inner, std::string::npos) << strOut;
	EXPECT_EQ(strOut.find(strError, inner + 1), std::string::npos) << strOut;
	EXPECT_NE(strOut.find("*FUNCTION [onInner()]", inner), std::string::npos) << strOut;
	EXPECT_EQ(strOut.find("*FUNCTION [Run()]", inner), std::string::npos) << strOut;
}

TEST_F(ScriptWatchTest, EachCallStartsAfreshAndNoneIsStoppedWithTheLimitOff)
{
	CScriptWatch::SetLimit(1000);
	CSquirrel* pScript = LoadTicking("function First() { Tick(10000); Tick(10900); Record(\"first done\"); }\n"
	                                 "function Second() { Tick(10950); Tick(11900); Record(\"second done\"); }\n"
	                                 "function Long() {\n"
	                                 "  for (local t = 20000; t <= 100000; t += 1000) Tick(t);\n"
	                                 "  Record(\"long done\");\n"
	                                 "}\n");
	ASSERT_NE(pScript, nullptr);
	Call(pScript, "First");
	Call(pScript, "Second");
	CScriptWatch::SetLimit(0);
	Call(pScript, "Long");
	EXPECT_EQ(Log(), (std::vector<std::string>{"first done", "second done", "long done"}));
}

} // namespace
