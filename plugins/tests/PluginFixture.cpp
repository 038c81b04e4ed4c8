// The test plug-ins' working folder and the hooks they call back into.
#include "PluginFixture.h"

#include <unistd.h>

#include <filesystem>
#include <map>

#include "AmmuPool.h"
#include "ConfigLoader.h"
#include "PendingNet.h"
#include "PickupPool.h"
#include "PlayerPool.h"
#include "PluginManager.h"
#include "VehiclePool.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> vecLog;
std::map<std::pair<std::string, std::string>, int> mapVerdicts;
std::function<void()> fnOnInitialize;

} // namespace

extern "C" void PluginTestRecord(const char* szLine)
{
	vecLog.emplace_back(szLine);
}

extern "C" int PluginTestVerdict(const char* szPlugin, const char* szEvent)
{
	if (std::string(szEvent) == "Initialize" && fnOnInitialize)
		fnOnInitialize();
	auto it = mapVerdicts.find({szPlugin, szEvent});
	return it == mapVerdicts.end() ? 0 : it->second;
}

void PluginFixture::SetUp()
{
	char szTemplate[] = "/tmp/plugins_test.XXXXXX";
	ASSERT_NE(mkdtemp(szTemplate), nullptr);
	m_strFolder = szTemplate;
	fs::create_directories(m_strFolder + "/Plugins/sub");
	const std::pair<const char*, const char*> copies[] = {
		{RECORDER_A_PATH, "Plugins/recorder_a.so"}, {RECORDER_B_PATH, "Plugins/recorder_b.so"},
		{NOINIT_PATH, "Plugins/noinit.so"},         {MINIMAL_PATH, "Plugins/minimal.so"},
		{RECORDER_B_PATH, "Plugins/sub/nested.so"}, {RECORDER_B_PATH, "outside.so"},
	};
	for (const auto& [from, to] : copies)
		fs::copy_file(from, m_strFolder + "/" + to);
	m_strPrevious = fs::current_path();
	fs::current_path(m_strFolder);

	vecLog.clear();
	mapVerdicts.clear();
	fnOnInitialize = nullptr;
	CPendingNet::ClearCalls();
	CPendingNet::Record(true);
	CConfigLoader::ResetToStartValues();
	CPluginManager::InitPlugins();
}

void PluginFixture::TearDown()
{
	CPluginManager::UnloadAll();
	CPendingNet::Record(false);
	CPendingNet::ClearCalls();
	CPickupPoolManager::RemoveAll();
	CClientPickupPoolManager::RemoveAll();
	CVehiclePoolManager::RemoveAll();
	CPlayerPoolManager::RemoveAll();
	fnOnInitialize = nullptr;
	if (!m_strPrevious.empty())
		fs::current_path(m_strPrevious);
	if (!m_strFolder.empty())
		fs::remove_all(m_strFolder);
}

std::vector<std::string>& PluginFixture::Log()
{
	return vecLog;
}

void PluginFixture::SetVerdict(const std::string& plugin, const std::string& event, int iVerdict)
{
	mapVerdicts[{plugin, event}] = iVerdict;
}

void PluginFixture::OnInitialize(std::function<void()> fn)
{
	fnOnInitialize = std::move(fn);
}

std::vector<ServerPlugin*> PluginFixture::Listed()
{
	std::vector<ServerPlugin*> vec;
	for (ServerPlugin* p = CPluginManager::GetFirst(); p; p = p->m_pNext)
		vec.push_back(p);
	return vec;
}
