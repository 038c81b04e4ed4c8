// The test plug-ins' working folder, the hooks they call back into, and the sends of the
// in-memory endpoint as lines.
#include "PluginFixture.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "ConfigLoader.h"
#include "Feed.h"
#include "GameplayMessages.h"
#include "MessageReader.h"
#include "Messages.h"
#include "Net.h"
#include "PickupPool.h"
#include "PlayerPool.h"
#include "PluginManager.h"
#include "VehiclePool.h"

namespace fs = std::filesystem;

namespace {

using Payload = std::function<std::string(const bot::Message&)>;

// Formats a decoded payload with the given formatter, or gives "(malformed)" when the decoder
// returned nothing. T is named at each call because a lambda cannot be deduced into the
// std::function parameter.
template <class T>
std::string Show(const std::optional<T>& value, std::function<std::string(const T&)> show)
{
	return value ? show(*value) : "(malformed)";
}

// Decodes a one-byte payload, passing the message's own name to DecodeByte, and prints it in
// decimal: a byte of 7 gives "7".
std::string Byte(const bot::Message& m)
{
	return Show<uint8_t>(bot::DecodeByte(m, m.name.c_str()), [](uint8_t uc) { return std::to_string(uc); });
}

// Always eight zero-padded lowercase hex digits, so 255 gives "000000ff". The 16-byte buffer holds
// the eight digits and the terminator.
std::string Hex(uint32_t ui)
{
	char sz[16];
	snprintf(sz, sizeof(sz), "%08x", ui);
	return sz;
}

// %g drops trailing zeros: 12.0f gives "12", and 0.5f gives "0.5".
std::string Number(float f)
{
	char sz[32];
	snprintf(sz, sizeof(sz), "%g", f);
	return sz;
}

// "Chat" and "ME": the speaker's id and the text.
std::string ChatLine(const bot::Message& m)
{
	return Show<bot::ChatLine>(bot::DecodeChat(m), [](auto& c) { return std::to_string(c.from) + " " + c.text; });
}

// The payloads the tests read; every other message shows its name and recipients only.
const std::map<std::string, Payload> kPayloads = {
	{"Set", [](const bot::Message& m) { return Show<std::string>(bot::DecodeSet(m), [](auto& s) { return s; }); }},
	{"AdminChat",
	 [](const bot::Message& m) { return Show<std::string>(bot::DecodeAdminChat(m), [](auto& s) { return s; }); }},
	{"Chat", ChatLine},
	{"ME", ChatLine},
	{"TeamChat",
	 [](const bot::Message& m) {
		 // Team, then speaker, then text.
		 return Show<bot::TeamLine>(bot::DecodeTeamChat(m), [](auto& t) {
			 return std::to_string(t.team) + " " + std::to_string(t.from) + " " + t.text;
		 });
	 }},
	{"MsgChat",
	 [](const bot::Message& m) {
		 // Sender, then target, then text.
		 return Show<bot::PrivateMessage>(bot::DecodeMsgChat(m), [](auto& p) {
			 return std::to_string(p.from) + " " + std::to_string(p.target) + " " + p.text;
		 });
	 }},
	{"ClientMessage",
	 [](const bot::Message& m) {
		 // The colour as eight hex digits, then the text.
		 return Show<bot::ClientText>(bot::DecodeClientMessage(m), [](auto& c) { return Hex(c.colour) + " " + c.text; });
	 }},
	{"ServerQuit",
	 [](const bot::Message& m) {
		 // The leaving player's id, then the reason number.
		 return Show<bot::ServerQuit>(bot::DecodeServerQuit(m),
		                              [](auto& q) { return std::to_string(q.id) + " " + std::to_string(q.reason); });
	 }},
	{"PickupSpawn",
	 [](const bot::Message& m) {
		 return Show<_PICKUP_DATA>(bot::DecodePickupSpawn(m), [](auto& p) {
			 return "id " + std::to_string(p.uiPickupID) + " model " + std::to_string(p.uiModel) + " owner " +
			        std::to_string(p.ucOwner) + " at " + Number(p.vecPos[0]) + " " + Number(p.vecPos[1]) + " " +
			        Number(p.vecPos[2]);
		 });
	 }},
	{"PickedUp",
	 [](const bot::Message& m) {
		 // The picked-up pickup's id in decimal.
		 return Show<uint32_t>(bot::DecodePickedUp(m), [](uint32_t ui) { return std::to_string(ui); });
	 }},
	{"VehicleSpawn",
	 [](const bot::Message& m) {
		 return Show<_VEHICLE_DATA>(bot::DecodeVehicleSpawn(m), [](auto& v) {
			 return "id " + std::to_string(v.ucVehicleID) + " at " + Number(v.vecPos[0]) + " " + Number(v.vecPos[1]) +
			        " " + Number(v.vecPos[2]) + " health " + Number(v.fHealth);
		 });
	 }},
	{"SetHour", Byte},
	{"SetMinute", Byte},
	{"SetWeather", Byte},
	{"Kicked", Byte},
	{"Banned", Byte},
};

// The player id whose address is id, or "?".
std::string PlayerOf(const netkit::PlayerID& id)
{
	// Scans every slot and compares the address AddressOf gives for it; the first match wins, and
	// an address matching no slot gives "?".
	for (unsigned u = 0; u < PLAYER_SLOTS; ++u)
		if (AddressOf(static_cast<uint8_t>(u)) == id)
			return std::to_string(u);
	return "?";
}

std::string Recipients(const SentMessage& m)
{
	// A directed send names its target. A broadcast to UNASSIGNED_PLAYER_ID reaches everyone
	// ("all"); any other broadcast target is the one player left out, so excluding player 2 gives
	// "but 2".
	if (!m.broadcast)
		return "to " + PlayerOf(m.target);
	return m.target == netkit::UNASSIGNED_PLAYER_ID ? "all" : "but " + PlayerOf(m.target);
}

std::string SentLine(const SentMessage& sent)
{
	// An unnamed send shows as "raw". Only names found in kPayloads get ": payload" appended,
	// decoded from the send's bytes and bit count.
	std::string line = (sent.name.empty() ? "raw" : sent.name) + " " + Recipients(sent);
	auto it = kPayloads.find(sent.name);
	if (it != kPayloads.end())
		line += ": " + it->second(bot::Message{sent.name, sent.bytes, sent.bits, 0});
	return line;
}

// These live at file scope because the extern "C" hooks that the plug-ins call have no fixture to
// reach. They outlive each test, which is why SetUp and TearDown reset them.
std::vector<std::string> vecLog;
std::map<std::pair<std::string, std::string>, int> mapVerdicts;
std::string strHookedEvent;
std::function<void()> fnOnEvent;

} // namespace

extern "C" void PluginTestRecord(const char* szLine)
{
	vecLog.emplace_back(szLine);
}

// The hook runs before the lookup, so a SetVerdict made inside it already decides this call's
// result. A plug-in and event pair that was never set returns 0.
extern "C" int PluginTestVerdict(const char* szPlugin, const char* szEvent)
{
	if (fnOnEvent && strHookedEvent == szEvent)
		fnOnEvent();
	auto it = mapVerdicts.find({szPlugin, szEvent});
	return it == mapVerdicts.end() ? 0 : it->second;
}

void PluginFixture::SetUp()
{
	// mkdtemp fills in the XXXXXX in place. If it fails, the ASSERT ends SetUp before any member
	// is set.
	char szTemplate[] = "/tmp/plugins_test.XXXXXX";
	ASSERT_NE(mkdtemp(szTemplate), nullptr);
	m_strFolder = szTemplate;
	fs::create_directories(m_strFolder + "/Plugins/sub");
	// recorder_b is copied three times: at the top of Plugins, under Plugins/sub, and outside
	// Plugins altogether. Names can then reach the same library inside a subfolder and outside the
	// folder.
	const std::pair<const char*, const char*> copies[] = {
		{RECORDER_A_PATH, "Plugins/recorder_a.so"}, {RECORDER_B_PATH, "Plugins/recorder_b.so"},
		{NOINIT_PATH, "Plugins/noinit.so"},         {MINIMAL_PATH, "Plugins/minimal.so"},
		{REMOVER_PATH, "Plugins/remover.so"},
		{RECORDER_B_PATH, "Plugins/sub/nested.so"}, {RECORDER_B_PATH, "outside.so"},
	};
	for (const auto& [from, to] : copies)
		fs::copy_file(from, m_strFolder + "/" + to);
	// Relative paths such as Plugins/ and bans.lst now resolve inside the temporary folder. The
	// old directory is kept for TearDown.
	m_strPrevious = fs::current_path();
	fs::current_path(m_strFolder);

	// The globals are cleared and the fake endpoint is installed before InitPlugins runs.
	vecLog.clear();
	mapVerdicts.clear();
	fnOnEvent = nullptr;
	CConfigLoader::ResetToStartValues();
	CNet::SetInterface(&m_fake);
	CPluginManager::InitPlugins();
}

void PluginFixture::TearDown()
{
	// Plug-ins are unloaded first, while the endpoint is still installed; only then is it detached
	// and the pools emptied.
	CPluginManager::UnloadAll();
	CNet::SetInterface(nullptr);
	CPickupPoolManager::RemoveAll();
	CClientPickupPoolManager::RemoveAll();
	CVehiclePoolManager::RemoveAll();
	CPlayerPoolManager::RemoveAll();
	fnOnEvent = nullptr;
	// These checks cover a SetUp that stopped early. The folder stays empty if mkdtemp failed, and
	// the previous path stays empty if a copy threw.
	if (!m_strPrevious.empty())
		fs::current_path(m_strPrevious);
	if (!m_strFolder.empty())
		fs::remove_all(m_strFolder);
}

std::vector<std::string>& PluginFixture::Log()
{
	return vecLog;
}

// Setting the same plug-in and event again overwrites the earlier verdict.
void PluginFixture::SetVerdict(const std::string& plugin, const std::string& event, int iVerdict)
{
	mapVerdicts[{plugin, event}] = iVerdict;
}

// Only one hook exists at a time; each call replaces both the event and the function.
void PluginFixture::OnEvent(const std::string& event, std::function<void()> fn)
{
	strHookedEvent = event;
	fnOnEvent = std::move(fn);
}

// If New returns null, nothing else is set. Otherwise the IP text, the player id and the fake
// endpoint's peer entry all come from the same AddressOf(ucID). The 16-byte buffer fits a dotted
// IPv4 address and its terminator.
CPlayerPool* PluginFixture::NewPlayer(uint8_t ucID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::New(ucID);
	if (pPlayer) {
		char szIP[16];
		netkit::ServerEndpoint::GetPlayerIPFromID(AddressOf(ucID), szIP, nullptr);
		pPlayer->SetIP(szIP);
		pPlayer->SetPlayerID(AddressOf(ucID));
		m_fake.peers[ucID] = AddressOf(ucID);
	}
	return pPlayer;
}

std::vector<std::string> PluginFixture::Sent() const
{
	std::vector<std::string> lines;
	for (const SentMessage& sent : m_fake.sent)
		lines.push_back(SentLine(sent));
	return lines;
}

void PluginFixture::LogSends()
{
	// The lambda captures nothing and writes to the global log. It stays on m_fake for the rest of
	// the test.
	m_fake.pfnOnSend = [](const SentMessage& sent) { vecLog.push_back("sent " + SentLine(sent)); };
}

std::vector<ServerPlugin*> PluginFixture::Listed()
{
	std::vector<ServerPlugin*> vec;
	// Follows m_pNext from the head until null.
	for (ServerPlugin* p = CPluginManager::GetFirst(); p; p = p->m_pNext)
		vec.push_back(p);
	return vec;
}
