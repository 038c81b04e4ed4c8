// The test plug-ins' world: a fresh working folder whose Plugins/ holds copies of the built test
// plug-ins, the shared event log they write, and the verdicts they return.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class PluginFixture : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	static std::vector<std::string>& Log();
	// What plugin (its tag) returns from event; 0 unless set.
	static void SetVerdict(const std::string& plugin, const std::string& event, int iVerdict);
	// Runs inside every Initialize of a recorder plug-in, before it returns.
	static void OnInitialize(std::function<void()> fn);
	// The records of the list, head first.
	static std::vector<struct ServerPlugin*> Listed();

	std::string m_strFolder;

private:
	std::string m_strPrevious;
};
