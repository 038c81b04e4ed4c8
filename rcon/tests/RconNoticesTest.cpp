// Every notice the server builds, byte for byte with its priority and reliability,
// and the line the rcon program prints for it: one pass over a fixed world, so the
// builders and the printer are held to the same bytes.
#include "RconFixture.h"

#include <cstdio>
#include <functional>
#include <set>

#include "Commands.h"
#include "GameSendPackets.h"
#include "MiscSendPackets.h"
#include "PickupSendPackets.h"
#include "PlayerSendPackets.h"
#include "SendPackets.h"
#include "SpawnPool.h"
#include "VehicleSendPackets.h"

namespace {

// Uppercase two-digit bytes joined by single spaces with none leading, e.g. {0x5A, 0x97} gives "5A
// 97"; the 4-byte buffer holds " XX" and its terminator.
std::string Hex(const std::vector<unsigned char>& bytes)
{
	std::string out;
	char buffer[4];
	for (unsigned char b : bytes) {
		snprintf(buffer, sizeof(buffer), out.empty() ? "%02X" : " %02X", b);
		out += buffer;
	}
	return out;
}

struct NoticeCase {
	const char* key;  // family/sub-id
	// Must make the server send exactly one notice.
	std::function<void()> send;
	// The whole notice as Hex prints it, family byte first.
	const char* hex;
	// Priority and reliability the notice must be sent with.
	RconSendClass sendClass;
	// What the printer must make of those bytes; several lines hold more than one line of text.
	const char* line;
};

// A fixed world, so every builder has real pools to read from and every expected byte stays the
// same from run to run.
class RconNoticesTest : public RconTest {
protected:
	// Two consoles, two players (one with a spawn class, one naming none), two vehicles,
	// two pickups, a weapon shop, and settings that differ from the defaults.
	void SetUp() override
	{
		RconTest::SetUp();
		// Consoles sit in slots 0 and 2 and slot 1 stays empty, so the console list shows that the
		// empty slot is skipped.
		Console(0, "admin");
		Console(2, "ops");
		CSpawnPool* pClass = CSpawnPoolManager::New();
		pClass->SetTeam(4);
		pClass->SetSkin(77);
		// The class's id is kept for Ann and for the class request; the expected lines show it as
		// class 0 with team 4 and skin 77.
		m_ucClass = pClass->GetID();

		// Ann's ping of 42 reappears in both sync lines, and her class supplies the team and skin
		// her list entry shows.
		m_pAnn = AddPlayer(1, "Ann", "10.0.0.1");
		m_pAnn->SetX(3.0f);
		m_pAnn->SetY(4.0f);
		m_pAnn->SetRotation(90.0f);
		m_pAnn->SetHealth(100);
		m_pAnn->SetArmour(50);
		m_pAnn->SetWeapon(22);
		m_pAnn->SetCash(-250);
		m_pAnn->SetScore(7);
		m_pAnn->SetFrozen(true);
		m_pAnn->SetSpawned(true);
		m_pAnn->SetClassID(m_ucClass);
		m_pAnn->SetPing(42);
		m_pBob = AddPlayer(3, "Bob", "10.0.0.3");
		m_pBob->SetMuted(true);
		m_pBob->SetWeaponSyncBlocked(true);
		m_pBob->SetScore(-3);
		// With no class 9, the player list prints Bob with team 255 and skin 0.
		m_pBob->SetClassID(9);  // no such class

		CVehiclePool* pCar = CVehiclePoolManager::New(4);
		pCar->SetModel(130);
		pCar->SetX(-10.0f);
		pCar->SetZ(2.0f);
		pCar->SetHealth(750.0f);
		pCar->SetRotation(180.0f);
		// The bike gets only a model and a lock, so its list entry shows health 1000 and the word
		// locked.
		CVehiclePool* pBike = CVehiclePoolManager::New(9);
		pBike->SetModel(191);
		pBike->SetLocked(true);

		// Model is 1200 + id and height is the id: pickup 5 gives model 1205 at z 5.0, pickup 300
		// gives 1500 at z 300.0.
		for (uint32_t id : {5u, 300u}) {
			CPickupPool* p = CPickupPoolManager::New(id);
			p->SetModel(1200 + id);
			p->SetX(1.0f);
			p->SetY(2.0f);
			p->SetZ(static_cast<float>(id));
		}

		CAmmuPool* pShop = CAmmuPoolManager::New(2);
		// Slot s sells weapon 17 + s for 100 * (s + 1), and slot 3 adds 70000: slot 3 gives weapon
		// 20 for 70400 and slot 1 is turned off, as the shop line shows.
		for (uint8_t slot = 0; slot < AMMU_WEAPON_SLOTS; ++slot) {
			pShop->SetWeapon(slot, 17u + slot);
			pShop->SetWeaponCost(slot, 100u * (slot + 1) + (slot == 3 ? 70000 : 0));
			pShop->SetWeaponEnabled(slot, slot != 1);
		}

		// These settings differ from the defaults and all show up in the 90/15 line, e.g. weather
		// 4 every 600000 ms and time 12:05.
		CConfigLoader::SetWeatherRate(600000);
		CConfigLoader::SetTimeRate(2);
		CConfigLoader::SetWeather(4);
		CConfigLoader::SetHour(12);
		CConfigLoader::SetMinute(5);
		CConfigLoader::SetMaxPlayers(32);
		CConfigLoader::SetDeathmatchScoreB(true);
		CConfigLoader::SetDrivebyEnabled(false);
		CConfigLoader::SetGravity(0.008f);
		CConfigLoader::SetGameSpeed(1.0f);
		CConfigLoader::SetWaterLevel(6.5f);
		CConfigLoader::SetStuntBike(true);
		CConfigLoader::SetShootInAir(false);
		// Forgets what the setup sent, so each case counts only its own notice.
		console.sent.clear();
	}

	// Static so that the captureless lambda of the join case can call it.
	static CPlayerPool* AddPlayer(uint8_t id, const char* szNick, const char* szIP)
	{
		CPlayerPool* p = CPlayerPoolManager::New(id);
		p->SetNick(szNick);
		p->SetIP(szIP);
		return p;
	}

	CPlayerPool* m_pAnn = nullptr;
	CPlayerPool* m_pBob = nullptr;
	uint8_t m_ucClass = 0;
};

TEST_F(RconNoticesTest, EveryNoticeHasItsBytesAndItsLine)
{
	// The on-foot line prints these values: the position, angle 45, armour 25 and weapon 31.
	_ONFOOT_SYNC_DATA onFoot = OnFoot(10.0f, 20.0f, 30.0f);
	onFoot.fRotation = 45.0f;
	onFoot.byteArmour = 25;
	onFoot.byteCurrentWeapon = 31;
	// The driving line shows the 80 as health and the 640 as vehicle health.
	_INCAR_SYNC_DATA inCar = InCar(-5.0f, 0.0f, 1.0f);
	inCar.fCarHealth = 640.0f;
	inCar.bytePlayerHealth = 80;

	// In this order, so the printer has learnt the names a later line shows.
	const NoticeCase cases[] = {
		{"90/5", [] { CMiscSendPackets::RconList(0); },
		 "5A AC A1 10 09 9E FF 5C 47 07 67 D8 E9 6E 96 E9 D2 84 03 D7 24 03 "
		 "B3 EC 74 B7 4B 77 43 80", RCON_HIGH,
		 "consoles: 2\n"
		 "  console 0: admin (127.0.0.1)\n"
		 "  console 2: ops (127.0.0.3)"},
		{"90/6", [] { CMiscSendPackets::PlayerList(0); },
		 "5A B4 A3 0C 3E EF 5C 46 07 16 E9 6E 96 E9 C0 00 14 08 19 99 8C BC "
		 "DF EF E0 00 16 88 46 41 90 58 0D FF FF FF 3D F0 A1 36 70 C3 84 1F "
		 "BC 70 71 6E 96 E9 6E E8 70 00 00 00 00 00 00 00 01 08 43 C3 BF 7F "
		 "FF FF D9 7F C0", RCON_HIGH,
		 "players: 2\n"
		 "  [1] Ann (10.0.0.1) at (3.0, 4.0, -0.0) health 100 armour 50 weapon 22 cash -250 score 7 spawned "
		 "class 0 team 4 skin 77\n"
		 "  [3] Bob (10.0.0.3) at (0.0, 0.0, 0.0) health 0 armour 0 weapon 0 cash 0 score -3 class 9 team "
		 "255 skin 0"},
		{"90/15", [] { CMiscSendPackets::ServerData(0); },
		 "5A FD 80 4E 13 2A 72 A2 0A 18 E8 76 DC E1 AA 10 DE B8 6F 12 03 3C "
		 "00 00 80 3F 00 00 D0 40 80", RCON_HIGH,
		 "server: S (mode G) limit 32, join password none, weather 4 every 600000 ms, time 12:05 rate 2, "
		 "scoreboard on, drive-by off, gravity 0.008, game speed 1, water level 6.5, stunt bikes on, shoot "
		 "in air off"},
		{"90/7", [] { CMiscSendPackets::VehicleList(0); },
		 "5A BC A8 82 2B 2B 23 41 7C 02 FF 7F 19 99 00 80 3B 44 65 7E 00 00 "
		 "00 00 00 00 F4 89", RCON_HIGH,
		 "vehicles: 2\n"
		 "  vehicle 4 model 130 at (-10.0, -0.0, 2.0) health 750\n"
		 "  vehicle 9 model 191 at (0.0, 0.0, 0.0) health 1000 locked"},
		{"90/8", [] { CMiscSendPackets::PickupList(0); },
		 "5A C0 10 00 00 00 28 00 00 05 A8 20 00 03 7A 2D 7A 02 F4 BD E5 76 "
		 "BF A1 60 08 00 06 E0 28 00 00 88 0C B2 1B 64 06 CC 07 F7 F8", RCON_HIGH,
		 "pickups: 2\n"
		 "  pickup 5 model 1205 at (1.0, 2.0, 5.0)\n"
		 "  pickup 300 model 1500 at (1.0, 2.0, 300.0)"},
		{"90/9", [] { CMiscSendPackets::AmmuList(0); },
		 "5A CC 65 C2 3C 25 C2 7C 29 CC 9D 91 8B 00 60 01 30 1B", RCON_HIGH,
		 "weapon shops: 1\n"
		 "  shop 2: weapon 17 for 100 weapon 18 for 200 (off) weapon 19 for 300 weapon 20 for 70400"},
		{"90/2", [] { CMiscSendPackets::VersionReject(0, RCON_REJECT_VERSION); },
		 "5A 97 88", RCON_HIGH,
		 "join refused: wrong version"},
		{"90/2", [] { CMiscSendPackets::VersionReject(2, RCON_REJECT_NICK); },
		 "5A 97 90", RCON_HIGH,
		 "join refused: bad nick"},
		{"90/10", [] { CMiscSendPackets::AdminChat(255, "hello all"); },
		 "5A D3 FE 28 A5 B1 81 05 8C", RCON_HIGH,
		 "admin chat: the server: hello all"},
		{"90/10", [] { CMiscSendPackets::AdminChat(2, "from ops"); },
		 "5A D4 A2 83 F0 0F 40 F5 C0", RCON_HIGH,
		 "admin chat: console 2 (ops): from ops"},
		{"90/11", [] { CMiscSendPackets::AdminPM(0, 1, "psst"); },
		 "5A DC 23 0C 7A E7 15 80", RCON_HIGH,
		 "admin pm: console 0 (admin) to [1] Ann: psst"},
		{"90/12", [] { CMiscSendPackets::Announce(0, 3, "look up"); },
		 "5A E4 27 14 30 03 DA 57 E9 80", RCON_HIGH,
		 "announce: console 0 (admin) to [3] Bob: look up"},
		{"90/13", [] { CMiscSendPackets::AnnounceAll(2, "round over"); },
		 "5A EC A3 0C 05 7D 34 04 B7 80", RCON_HIGH,
		 "announce to all: console 2 (ops): round over"},
		{"90/30", [] { CMiscSendPackets::RconCommand("onTick", "a b"); },
		 "5A 0F 45 01 DC 9F AB D9 D0 80 C7 E8", RCON_HIGH,
		 "script: onTick a b"},
		{"91/0", [] { CGameSendPackets::SetWeather(255, 7); },
		 "5B 83 FE E0", RCON_LOW,
		 "weather: 7 (by the server)"},
		{"91/1", [] { CGameSendPackets::SetTime(0, 5, 30); },
		 "5B 8C 2A 1E", RCON_LOW,
		 "time: 05:30 (by console 0 (admin))"},
		{"91/4", [] { CGameSendPackets::UpdateTimeRate(3); },
		 "5B A4 C0", RCON_LOW,
		 "time rate: 3"},
		{"92/1", [] { CPlayerSendPackets::Join(AddPlayer(6, "Cy", "10.0.0.6"), "Cy", "10.0.0.6"); },
		 "5C 8D A1 04 E2 18 E0 E2 DD 2D D2 DD D6 E0", RCON_HIGH,
		 "join: [6] Cy (10.0.0.6)"},
		{"92/0", [this] { CPlayerSendPackets::Chat(m_pAnn, "hi there"); },
		 "5C 84 62 8A 7E 2D 2F 16 E0", RCON_HIGH,
		 "chat: [1] Ann: hi there"},
		{"92/0", [] { CPlayerSendPackets::Chat(CPlayerPoolManager::Find(6), "I am Cy"); },
		 "5C 85 A2 86 F0 5E 89 C4 30", RCON_HIGH,
		 "chat: [6] Cy: I am Cy"},
		{"92/2", [] { CPlayerSendPackets::Part(CPlayerPoolManager::Find(6), 2); },
		 "5C 95 A4", RCON_HIGH,
		 "part: [6] Cy (kicked)"},
		{"92/3", [] { CPlayerSendPackets::Action(1, "waves"); },
		 "5C 9C 62 04 45 2D F1 C0", RCON_HIGH,
		 "action: [1] Ann waves"},
		{"92/4", [] { CPlayerSendPackets::PM(0, 1, 6, "yo"); },
		 "5C A4 23 68 40 80 70", RCON_HIGH,
		 "pm: [1] Ann to [6]: yo"},
		{"92/4", [] { CPlayerSendPackets::PM(1, 1, 7, "lost"); },
		 "5C A4 63 78 61 81 C5 70", RCON_HIGH,
		 "pm (no such player): [1] Ann to [7]: lost"},
		{"92/5", [] { CPlayerSendPackets::TeamChat(1, 2, "go"); },
		 "5C AC 65 08 20 0E 00", RCON_HIGH,
		 "team chat: [1] Ann to team 2: go"},
		{"92/6", [this] { CPlayerSendPackets::Spawn(m_pAnn, 77, 4); },
		 "5C B4 49 B4", RCON_MEDIUM,
		 "spawn: [1] Ann (skin 77, team 4)"},
		{"92/7", [] { CPlayerSendPackets::EnterVehicle(1, 4, 130, 750.0f, 1); },
		 "5C BC 68 82 00 80 3B 44 88", RCON_MEDIUM,
		 "enter vehicle: [1] Ann into vehicle 4 (model 130, health 750) as passenger"},
		{"92/7", [] { CPlayerSendPackets::EnterVehicle(3, 9, 191, 1000.0f, 0); },
		 "5C BC F2 BF 00 00 7A 44 80", RCON_MEDIUM,
		 "enter vehicle: [3] Bob into vehicle 9 (model 191, health 1000) as driver"},
		{"92/8", [] { CPlayerSendPackets::ExitVehicle(1, 4, 130, 500.5f); },
		 "5C C4 68 82 00 40 FA 43", RCON_MEDIUM,
		 "exit vehicle: [1] Ann from vehicle 4 (model 130, health 500)"},
		{"92/9", [] { CPlayerSendPackets::Kill(1, 4, 3, 5, 22, 9); },
		 "5C CC 69 3A 85 B2", RCON_MEDIUM,
		 "kill: [1] Ann (team 4) killed [3] Bob (team 5), reason 22, body part 9"},
		{"92/10", [] { CPlayerSendPackets::TeamKill(3, 4, 1, 4, 23, 3); },
		 "5C D4 E9 1A 05 E6", RCON_MEDIUM,
		 "team kill: [3] Bob (team 4) killed [1] Ann (team 4), reason 23, body part 3"},
		{"92/11", [] { CPlayerSendPackets::Death(3, 47); },
		 "5C DC C5 E0", RCON_MEDIUM,
		 "death: [3] Bob died, reason 47"},
		{"92/12", [] { CPlayerSendPackets::Command(1, "/help me"); },
		 "5C E4 63 02 9D 2D 9E A3 D6 E0", RCON_HIGH,
		 "command: [1] Ann: /help me"},
		{"92/13", [] { CPlayerSendPackets::DoAnim(1, 12); },
		 "5C EC 78", RCON_MEDIUM,
		 "animation: [1] Ann plays 12"},
		{"92/14", [&] { CPlayerSendPackets::FootSync(m_pAnn, onFoot); },
		 "5C F4 64 AA 85 50 8D 28 9A B1 27 F9 80 00 0D 10 8C 81 90 F9 50 00", RCON_SYNC,
		 "on foot: [1] Ann at (10.0, 20.0, 30.0) angle 45 health 100 armour 25 weapon 31 ping 42"},
		{"92/34", [] { CPlayerSendPackets::RequestAmmuWeapon(1, 2, 3); },
		 "5C 11 46 53", RCON_MEDIUM,
		 "weapon request: [1] Ann at shop 2, slot 3"},
		{"92/35", [] { CPlayerSendPackets::RequestAmmunation(3, 2); },
		 "5C 11 CE 40", RCON_MEDIUM,
		 "weapon shop: [3] Bob enters shop 2"},
		{"92/36", [this] { CPlayerSendPackets::RequestClass(1, m_ucClass, 4, 77); },
		 "5C 12 46 14 26 80", RCON_MEDIUM,
		 "class: [1] Ann picks class 0 (team 4, skin 77)"},
		{"92/37", [] { CPlayerSendPackets::StartSpectating(3); },
		 "5C 12 CC", RCON_LOW,
		 "spectating: [3] Bob starts"},
		{"92/38", [] { CPlayerSendPackets::StopSpectating(3); },
		 "5C 13 4C", RCON_LOW,
		 "spectating: [3] Bob stops"},
		{"93/4", [&] { CVehicleSendPackets::VehicleSync(1, 4, inCar); },
		 "5D A4 68 56 57 46 80 F8 05 FE FE 33 32 50 00 00 20 44 00 00 34 43 "
		 "2A 00", RCON_SYNC,
		 "driving: [1] Ann in vehicle 4 at (-5.0, -0.0, 1.0) health 80 vehicle health 640 angle 180 ping 42"},
		{"94/0", [] { CPickupSendPackets::NewPickup(300); },
		 "5E 81 60 08 00 06 E0 28 00 00 88 0C B2 1B 64 06 CC 07 F7 F8", RCON_MEDIUM,
		 "new pickup: 300 model 1500 at (1.0, 2.0, 300.0)"},
		{"94/2", [] { CPickupSendPackets::DelPickup(5); },
		 "5E 90 28 00 00 00", RCON_MEDIUM,
		 "pickup gone: 5"},
		{"94/7", [] { CPickupSendPackets::PickedUpPickup(1, 300, 1500); },
		 "5E BC 71 60 0E DC 05", RCON_HIGH,
		 "picked up: [1] Ann took pickup 300 (model 1500)"},
		{"92/2", [this] { CPlayerSendPackets::Part(m_pBob, 9); },
		 "5C 94 F2", RCON_HIGH,
		 "part: [3] Bob (gone)"},
	};

	// One printer serves every case, so names from the lists and joins carry over. Cy shows by
	// name in his chat, but after his part the pm case prints only "[6]".
	rcon::NoticePrinter printer;
	// Without this, the two sync notices would print nothing, as the last test shows.
	printer.showSync = true;
	for (const NoticeCase& c : cases) {
		console.sent.clear();
		c.send();
		std::vector<Notice> sent = Notices();
		// ASSERT rather than EXPECT, so sent[0] is never read when nothing or more than one notice
		// went out.
		ASSERT_EQ(sent.size(), 1u) << c.key;
		const Notice& n = sent[0];
		EXPECT_EQ(n.Key(), c.key);
		EXPECT_TRUE(n.broadcast) << c.key;
		EXPECT_EQ(n.priority, c.sendClass.priority) << c.key;
		EXPECT_EQ(n.reliability, c.sendClass.reliability) << c.key;
		EXPECT_EQ(Hex(n.bytes), c.hex) << c.key;
		// Parses the raw bytes alone, so the printer and the builders are checked against the same
		// bytes.
		std::string line = printer.Format(n.bytes.data(), n.bytes.size());
		EXPECT_EQ(line, c.line) << c.key;
	}
	// The player list replaced what the printer knew; joins and parts kept it current.
	EXPECT_EQ(printer.Players(), "[1] Ann 10.0.0.1\n");

	// Every row of g_RconNotices needs a case with its key; keys used twice, such as 92/0 or 90/2,
	// count once, and a case key missing from the table is not flagged.
	std::set<std::string> covered;
	for (const NoticeCase& c : cases)
		covered.insert(c.key);
	for (const RconNoticeRow& row : g_RconNotices)
		EXPECT_TRUE(covered.count(std::to_string(row.ucFamily) + "/" + std::to_string(row.ucSubID)))
		    << row.szName << " has no case";
}

// A notice goes out whole or not at all, whatever a builder gets wrong.
TEST_F(RconTest, TheNoticeWriterSendsOnlyWholeNotices)
{
	// A joined console is needed for a whole notice to have somewhere to go.
	Console(0);
	struct Case {
		const char* name;
		std::function<void(CRconNoticeWriter&)> put;
		RconNotice notice;
		bool sent;
	};
	// Each case writes a field list that is whole or is off by one field, one width or one entry.
	// A console list of 2 with one entry and the start of a second must send nothing, while a list
	// of 0 must send.
	const Case cases[] = {
		{"a list without entries", [](auto& w) { w.Put(uint8_t{0}); }, RconNotice::RconList, true},
		{"a list with one entry", [](auto& w) { w.Put(uint8_t{1}, uint8_t{4}, "n", "ip"); }, RconNotice::RconList,
		 true},
		{"a list ending inside an entry", [](auto& w) { w.Put(uint8_t{2}, uint8_t{4}, "n", "ip", uint8_t{5}); },
		 RconNotice::RconList, false},
		{"a field of the wrong width", [](auto& w) { w.Put(uint32_t{3}); }, RconNotice::UpdateTimeRate, false},
		{"a value too many", [](auto& w) { w.Put(uint8_t{3}, uint8_t{4}); }, RconNotice::UpdateTimeRate, false},
		{"a value too few", [](auto& w) { w.Put(uint8_t{3}); }, RconNotice::SetWeather, false},
		{"the shop slots short of four", [](auto& w) { w.Put(uint8_t{1}, uint8_t{0}, uint32_t{1}, uint32_t{2}); },
		 RconNotice::AmmuList, false},
	};
	// A fresh writer per case, so no values are left over from the case before.
	for (const Case& c : cases) {
		console.sent.clear();
		CRconNoticeWriter writer(c.notice);
		c.put(writer);
		writer.Send();
		// One message when the fields fit the notice and none otherwise.
		EXPECT_EQ(console.sent.size(), c.sent ? 1u : 0u) << c.name;
	}
}

// What no server of ours sends, read the same way: foreign ids and values, unknown
// notices, lists cut short, sync hidden unless asked for.
TEST(RconNoticePrinter, OddNoticesStillGiveTheirLines)
{
	// Builds a notice from the console's own header for family and sub-id, then whatever payload
	// fill writes, keeping only the bytes in use.
	auto notice = [](uint8_t family, uint8_t sub, auto fill) {
		netkit::BitStream bs = RconPacket(family, sub);
		fill(bs);
		return std::vector<unsigned char>(bs.GetData(), bs.GetData() + bs.GetNumberOfBytesUsed());
	};
	// Writes no payload, leaving only the family and sub-id.
	auto none = [](netkit::BitStream&) {};
	struct Case {
		const char* name;
		std::vector<unsigned char> bytes;
		const char* line;
	};
	// Unknown family or sub-id prints its key and size; a lone family byte is read as sub-id 0
	// with empty fields; a console that is not known prints without a nick; reason 0 prints "bad
	// nick".
	const Case cases[] = {
		{"empty", {}, ""},
		{"unknown family", notice(95, 3, none), "notice 95/3 (2 bytes)"},
		{"unknown sub-id", notice(92, 20, [](auto& bs) { bs.WriteCompressed(uint8_t{1}); }),
		 "notice 92/20 (3 bytes)"},
		{"family byte alone", {92}, "chat: [0]: "},
		{"unknown console", notice(90, 10, [](auto& bs) {
			 // Console 7 was never named to this printer, so the line shows no nick in
			 // parentheses.
			 bs.WriteCompressed(uint8_t{7});
			 WriteText(bs, "hi", RCON_TEXT_SIZE);
		 }),
		 "admin chat: console 7: hi"},
		{"reject reason 0", notice(90, 2, [](auto& bs) { bs.WriteCompressed(uint32_t{0}); }),
		 "join refused: bad nick"},
		{"a password in the clear", notice(90, 15, [](auto& bs) {
			 bs.WriteCompressed(uint32_t{0});
			 for (int i = 0; i < 5; ++i)
				 bs.WriteCompressed(uint8_t{1});
			 bs.Write(false);
			 bs.Write(true);
			 // The password text is written, but the printer shows only that one is set.
			 WriteText(bs, "hunter2", RCON_PASSWORD_SIZE);
			 WriteText(bs, "N", RCON_NAME_SIZE);
			 WriteText(bs, "M", RCON_GAMEMODE_SIZE);
			 // Gravity 1.5, game speed -2 and water level 0 are printed as given.
			 bs.Write(1.5f);
			 bs.Write(-2.0f);
			 bs.Write(0.0f);
			 bs.Write(false);
			 bs.Write(true);
		 }),
		 "server: N (mode M) limit 1, join password set, weather 1 every 0 ms, time 01:01 rate 1, scoreboard off, "
		 "drive-by on, gravity 1.5, game speed -2, water level 0, stunt bikes off, shoot in air on"},
		{"a list longer than its entries", notice(90, 5, [](auto& bs) {
			 // The count is 3 but only one entry follows. The entry that runs off the end prints
			 // as zeros and empty texts, and nothing follows it.
			 bs.WriteCompressed(uint8_t{3});
			 bs.WriteCompressed(uint8_t{4});
			 WriteText(bs, "x", RCON_NICK_SIZE);
			 WriteText(bs, "1.2.3.4", RCON_IP_SIZE);
		 }),
		 // The entry the message ends in still shows, read as zeros and empty texts.
		 "consoles: 3\n  console 4: x (1.2.3.4)\n  console 0:  ()"},
		{"a shop list cut in its slots", notice(90, 9, [](auto& bs) {
			 // One shop with id 0 and only the first weapon, 5; every slot after it reads as
			 // zeros, and all four slots still print as off.
			 bs.WriteCompressed(uint8_t{1});
			 bs.WriteCompressed(uint8_t{0});
			 bs.WriteCompressed(uint32_t{5});
		 }),
		 "weapon shops: 1\n"
		 "  shop 0: weapon 5 for 0 (off) weapon 0 for 0 (off) weapon 0 for 0 (off) weapon 0 for 0 (off)"},
		{"sync hidden", notice(92, 14, [](auto& bs) { bs.WriteCompressed(uint8_t{1}); }), ""},
		{"driver sync hidden", notice(93, 4, [](auto& bs) { bs.WriteCompressed(uint8_t{1}); }), ""},
	};
	// A new printer per case, with sync left hidden, so neither case depends on names or settings
	// from another.
	for (const Case& c : cases) {
		rcon::NoticePrinter printer;
		EXPECT_EQ(printer.Format(c.bytes.data(), c.bytes.size()), c.line) << c.name;
	}
}

} // namespace
