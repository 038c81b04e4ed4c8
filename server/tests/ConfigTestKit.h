// Shared by the configuration tests: a temporary folder for fixture files, a clean
// configuration and world before each test, and the console lines a step printed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AmmuPool.h"
#include "CarCols.h"
#include "ConfigLoader.h"
#include "PickupPool.h"
#include "PlayerPool.h"
#include "SpawnPool.h"
#include "VehiclePool.h"

class ConfigTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		char szTemplate[] = "/tmp/config-test-XXXXXX";
		ASSERT_NE(mkdtemp(szTemplate), nullptr);
		m_strDir = szTemplate;
		ResetWorld();
	}

	void TearDown() override
	{
		ResetWorld();
		std::string command = "rm -rf '" + m_strDir + "'";
		ASSERT_EQ(system(command.c_str()), 0);
	}

	static void ResetWorld()
	{
		CConfigLoader::ResetToStartValues();
		CSpawnPoolManager::RemoveAll();
		CVehiclePoolManager::RemoveAll();
		CPickupPoolManager::RemoveAll();
		CAmmuPoolManager::RemoveAll();
		CCarColManager::RemoveAll();
	}

	std::string Write(const std::string& strName, const std::string& strText)
	{
		std::string path = m_strDir + "/" + strName;
		std::ofstream(path) << strText;
		return path;
	}

	// The console lines that fn printed, colour sequences removed.
	static std::vector<std::string> Lines(const std::function<void()>& fn)
	{
		::testing::internal::CaptureStdout();
		fn();
		fflush(stdout);
		std::string out = ::testing::internal::GetCapturedStdout();
		std::string plain;
		for (size_t i = 0; i < out.size(); ++i) {
			if (out[i] == '\x1b') {
				while (i < out.size() && out[i] != 'm')
					++i;
				continue;
			}
			plain += out[i];
		}
		std::vector<std::string> lines;
		size_t start = 0;
		for (size_t nl; (nl = plain.find('\n', start)) != std::string::npos; start = nl + 1)
			lines.push_back(plain.substr(start, nl - start));
		if (start < plain.size())
			lines.push_back(plain.substr(start));
		return lines;
	}

	// server.conf with the given body, read through LoadSettings; returns its lines.
	std::vector<std::string> LoadSettingsFrom(const std::string& strBody)
	{
		m_strConfig = Write("server.conf", strBody);
		return Lines([&] {
			CConfigLoader::Initialize(m_strConfig.c_str());
			CConfigLoader::LoadSettings();
		});
	}

	std::string m_strDir;
	std::string m_strConfig;
};
