// The handler fixture for administration, the tick, key binds and console commands:
// each test runs in a fresh temporary working folder (bans.lst and the test's script
// files land there), with no binds, no scripts and the administrator password "s3cret".
#pragma once

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "KeyBinds.h"
#include "NetFixture.h"
#include "Scripting.h"
#include "SquirrelMain.h"
#include "Utils.h"

class AdminTest : public NetTest {
protected:
	static constexpr const char* kPassword = "s3cret";

	void SetUp() override
	{
		NetTest::SetUp();
		ASSERT_NE(getcwd(m_szOldDir, sizeof(m_szOldDir)), nullptr);
		char szTemplate[] = "/tmp/admin-test-XXXXXX";
		ASSERT_NE(mkdtemp(szTemplate), nullptr);
		m_strDir = szTemplate;
		ASSERT_EQ(chdir(m_strDir.c_str()), 0);
		WriteFile("server.conf", std::string("<Settings><ServerName>S</ServerName><AdminPassword>") + kPassword +
		                             "</AdminPassword><GameModeName>G</GameModeName><PlayerPos/><CamPos/>"
		                             "<CamLook/><WorldBoundaries/></Settings>\n");
		ASSERT_TRUE(CConfigLoader::Initialize("server.conf"));
		CConfigLoader::LoadSettings();
		ASSERT_STREQ(CConfigLoader::GetRconPassword(), kPassword);
		CKeyBinds::RemoveAll();
		CSquirrelManager::RemoveAll();
		fake.pfnOnSend = [](const SentMessage& m) {
			if (!m.name.empty())
				Note("send " + m.name);
		};
		g_trace.clear();
	}
	void TearDown() override
	{
		CSquirrelManager::RemoveAll();
		EXPECT_EQ(CScripting::GetPendingCalls(), 0u);
		CKeyBinds::RemoveAll();
		NetTest::TearDown();
		EXPECT_EQ(chdir(m_szOldDir), 0);
		std::string command = "rm -rf '" + m_strDir + "'";
		EXPECT_EQ(system(command.c_str()), 0);
	}

	static void WriteFile(const std::string& name, const std::string& text)
	{
		std::ofstream(name, std::ios::binary) << text;
	}
	static std::string ReadFile(const std::string& name)
	{
		std::ifstream in(name, std::ios::binary);
		std::stringstream ss;
		ss << in.rdbuf();
		return ss.str();
	}
	// Writes a script file and loads it into the lowest free slot, as start-up does
	// (its "onScriptLoad" is not raised).
	static CSquirrel* LoadScript(const std::string& name, const std::string& body)
	{
		WriteFile(name, body);
		return CSquirrelManager::New(name.c_str());
	}
	// What scripts printed, in order.
	static std::vector<std::string> Printed()
	{
		std::vector<std::string> out;
		for (const std::string& e : TraceOf("console SCRIPT 6 "))
			out.push_back(e.substr(sizeof("console SCRIPT 6 ") - 1));
		return out;
	}
	// The trace without console lines.
	static std::vector<std::string> Steps()
	{
		std::vector<std::string> out;
		for (const std::string& e : g_trace)
			if (e.rfind("console", 0) != 0)
				out.push_back(e);
		return out;
	}
	// A payload of an int32 length and text bytes (the length may lie).
	static std::vector<unsigned char> LongText(const std::string& text, int32_t announced)
	{
		netkit::BitStream bs;
		bs.Write(announced);
		bs.Write(text.data(), text.size());
		return Bytes(bs);
	}
	static std::vector<unsigned char> LongText(const std::string& text)
	{
		return LongText(text, static_cast<int32_t>(text.size()));
	}

	std::string m_strDir;
	char m_szOldDir[PATH_MAX] = {};
};
