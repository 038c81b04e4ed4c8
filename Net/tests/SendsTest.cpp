// The senders: numbered text commands, the spawn, vehicle and pickup messages, and
// the senders that find nothing to send.
#include <functional>

#include "NetFixture.h"
#include "NetSends.h"

namespace {

class SendsTest : public NetTest {
protected:
	// Collects the "Set" texts sent to one player, in order. Each payload is a length byte
	// followed by the text, so "3 12 4" arrives as 6 and then its six characters.
	std::vector<std::string> Texts(uint8_t id) const
	{
		std::vector<std::string> out;
		for (const SentMessage& m : To(id, "Set")) {
			EXPECT_EQ(m.bytes.at(0), m.bytes.size() - 1);
			out.push_back(std::string(m.bytes.begin() + 1, m.bytes.end()));
		}
		return out;
	}
};

TEST_F(SendsTest, NumberedCommands)
{
	Join(0, "Alice");
	Join(1, "Bob");
	Join(4, "Dave");
	// The test dereferences Find(12) without a check, so the twelve additions must leave a vehicle
	// with ID 12.
	for (int i = 0; i < 12; ++i)
		AddVehicle();
	CVehiclePool* v = CVehiclePoolManager::Find(12);
	// The clear drops the join and vehicle messages, so only the commands below are compared.
	fake.sent.clear();

	v->SetLocked(true);
	CNetSends::SetVehicleDoorStatus(12);
	v->SetLocked(false);
	CNetSends::SetVehicleDoorStatus(12);
	// This overload goes to player 1 alone, which is why only Texts(1) holds a third "3 12 1".
	CNetSends::SetVehicleDoorStatus(1, 12);
	v->SetLights(true);
	// The ForAll senders take the vehicle's state: lights on gives "33 12 1", and the alarm that
	// was never set gives "32 12 0".
	CNetSends::SetVehicleLightsForAll(12);
	CNetSends::SetVehicleAlarmForAll(12);
	CNetSends::SetShootInAir(4, true);
	CNetSends::SetStuntBike(4, false);
	// These per-player senders carry the value passed in, not the vehicle's state, so "33 12 0"
	// follows the earlier "33 12 1".
	CNetSends::SetVehicleLights(4, 12, false);
	CNetSends::SetVehicleAlarm(4, 12, true);
	EXPECT_EQ(Texts(0), (std::vector<std::string>{"3 12 4", "3 12 1", "33 12 1", "32 12 0"}));
	EXPECT_EQ(Texts(1), (std::vector<std::string>{"3 12 4", "3 12 1", "3 12 1", "33 12 1", "32 12 0"}));
	EXPECT_EQ(Texts(4), (std::vector<std::string>{"3 12 4", "3 12 1", "33 12 1", "32 12 0", "30 4 1", "29 4 0",
	                                               "33 12 0", "32 12 1"}));

	fake.sent.clear();
	// The ForAll player commands go to each joined player separately, with that player's own ID in
	// the text: three players times two commands gives six messages.
	CNetSends::SetStuntBikeForAll(true);
	CNetSends::SetShootInAirForAll(false);
	EXPECT_EQ(fake.sent.size(), 6u);
	EXPECT_EQ(Texts(1), (std::vector<std::string>{"29 1 1", "30 1 0"}));
	EXPECT_EQ(Texts(4), (std::vector<std::string>{"29 4 1", "30 4 0"}));
	for (const SentMessage& m : fake.sent) {
		EXPECT_FALSE(m.broadcast);
		EXPECT_EQ(m.reliability, netkit::RELIABLE);
		EXPECT_EQ(m.priority, netkit::HIGH_PRIORITY);
	}
}

TEST_F(SendsTest, SetCarriesTheTextAfterItsLength)
{
	Join(0, "Alice");
	fake.sent.clear();
	// The first byte 10 is the length of "13 0 hello". The 300-byte text keeps only 300 & 0xFF =
	// 44 of its bytes, so that message is 45 bytes long.
	CNetSends::Set("13 0 hello");
	std::string longText(300, 'x');
	CNetSends::Set(longText.c_str());
	std::vector<SentMessage> m = To(0, "Set");
	ASSERT_EQ(m.size(), 2u);
	EXPECT_EQ(m[0].bytes, (std::vector<unsigned char>{10, '1', '3', ' ', '0', ' ', 'h', 'e', 'l', 'l', 'o'}));
	EXPECT_EQ(m[1].bytes.size(), 1u + (300 & 0xFF));
	EXPECT_TRUE(m[0].broadcast);
}

TEST_F(SendsTest, SpawnVehicleAndPickupMessages)
{
	CSpawnPool* cls = CSpawnPoolManager::New();
	cls->SetTeam(2);
	cls->SetSkin(11);
	cls->SetX(1.0f);
	cls->SetWeapon(0, 22);
	cls->SetWeaponAmmo(0, 500);
	CPlayerPool* a = Join(0, "Alice");
	Join(1, "Bob");
	a->SetClassID(cls->GetID());
	a->SetSkin(99); // the class's values travel, not the player's
	fake.sent.clear();

	CNetSends::SpawnForWorld(a);
	std::vector<SentMessage> spawn = To(1, "Spawn");
	ASSERT_EQ(spawn.size(), 1u);
	// The spawn record is the player ID, then the class's team and skin, then four floats with the
	// class's X first, then six 32-bit words starting with weapon 22 and ammo 500.
	netkit::BitStream expected;
	expected.Write(uint8_t{0});
	expected.Write(uint8_t{2});
	expected.Write(uint8_t{11});
	for (float f : {1.0f, 0.0f, 0.0f, 0.0f})
		expected.Write(f);
	for (uint32_t w : {22u, 500u, 0u, 0u, 0u, 0u})
		expected.Write(w);
	EXPECT_EQ(spawn[0].bytes, Bytes(expected));
	// The spawning player is never sent its own spawn, and a sync block does not stop the message
	// to others.
	EXPECT_TRUE(To(0, "Spawn").empty());
	a->SetSyncBlocked(true);
	CNetSends::SpawnForWorld(a);
	EXPECT_EQ(To(1, "Spawn").size(), 1u);

	CVehiclePool* v = AddVehicle(150, 3.0f, 4.0f);
	v->SetColour1(200);
	v->SetSpawnX(-1.0f);
	CNetSends::SpawnVehicleForAll(v->GetID());
	std::vector<SentMessage> veh = To(0, "VehicleSpawn");
	ASSERT_EQ(veh.size(), 1u);
	_VEHICLE_DATA d;
	ASSERT_EQ(veh[0].bytes.size(), sizeof(d));
	memcpy(&d, veh[0].bytes.data(), sizeof(d));
	EXPECT_EQ(d.ucVehicleID, v->GetID());
	EXPECT_EQ(d.ucModel, 150);
	// The unary plus copies each packed field into a temporary, because a reference cannot bind to
	// a packed member.
	EXPECT_EQ(+d.vecPos[0], 3.0f);
	EXPECT_EQ(+d.iColour1, 200);
	EXPECT_EQ(+d.fHealth, 1000.0f);
	EXPECT_EQ(+d.vecSpawnPos[0], -1.0f);

	CPickupPool* global = CPickupPoolManager::New();
	global->SetModel(1240);
	global->SetSpawned(true);
	CPickupPool* own = CClientPickupPoolManager::New(1);
	// Player 0 receives only the global pickup, with owner 255. The owned pickup goes to its
	// owner, player 1, alone and not as a broadcast, even though 0 was passed.
	CNetSends::SpawnPickup(global, uint8_t{0});
	CNetSends::SpawnPickup(own, uint8_t{0});
	std::vector<SentMessage> p0 = To(0, "PickupSpawn");
	std::vector<SentMessage> p1 = To(1, "PickupSpawn");
	ASSERT_EQ(p0.size(), 1u);
	ASSERT_EQ(p1.size(), 2u);
	EXPECT_EQ(p0[0].priority, netkit::LOW_PRIORITY);
	EXPECT_EQ(p0[0].channel, 1);
	_PICKUP_DATA pd;
	memcpy(&pd, p0[0].bytes.data(), sizeof(pd));
	EXPECT_EQ(pd.ucOwner, 255);
	EXPECT_EQ(+pd.uiModel, 1240u);
	EXPECT_EQ(pd.ucSpawned, 1);
	EXPECT_EQ(p1[1].bytes[0], 1) << "an owned pickup carries its owner";
	EXPECT_FALSE(p1[1].broadcast);

	fake.sent.clear();
	CNetSends::SpawnPickupForPlayer(0, global->GetID(), 7);
	// Passing 255 sends to UNASSIGNED_PLAYER_ID, and that message reaches joined player 1.
	CNetSends::GameSettings(255);
	ASSERT_EQ(To(0, "PickupSpawn").size(), 1u);
	EXPECT_EQ(To(0, "PickupSpawn")[0].bytes[0], 7);
	EXPECT_EQ(To(0, "PickupSpawn")[0].priority, netkit::HIGH_PRIORITY);
	ASSERT_EQ(To(1, "GameSettings").size(), 1u);
	EXPECT_EQ(To(1, "GameSettings")[0].target, UNASSIGNED_PLAYER_ID);
}

TEST_F(SendsTest, SendersForMissingRecordsSendNothing)
{
	Join(0, "Alice");
	CVehiclePool* v = AddVehicle();
	CPickupPool* pickup = CPickupPoolManager::New();
	fake.sent.clear();
	// Slot 9 was never joined, and vehicle 42 and pickup 400 were never created.
	const uint8_t free = 9;
	const uint8_t noVehicle = 42;
	std::function<void()> calls[] = {
		[&] { CNetSends::InitGame(free); },
		[&] { CNetSends::GameSettings(free); },
		[&] { CNetSends::GameSettingsForPlayer(free, &pGameSettings); },
		[&] { CNetSends::PlayerJoin(nullptr); },
		[&] { CNetSends::SpawnForWorld(nullptr); },
		[&] { CNetSends::SpawnForPlayer(free, 0); },
		[&] { CNetSends::SpawnForPlayer(0, free); },
		[&] { CNetSends::SpawnForPlayer(0, 0); }, // class 0 does not exist
		[&] { CNetSends::SpawnVehicleForPlayer(free, v->GetID()); },
		[&] { CNetSends::SpawnVehicleForPlayer(0, noVehicle); },
		[&] { CNetSends::SpawnVehicleForAll(noVehicle); },
		[&] { CNetSends::CreateVehicleForPlayer(free, CNetSends::VehicleData(v)); },
		[&] { CNetSends::SpawnPickupForPlayer(free, pickup->GetID()); },
		[&] { CNetSends::SpawnPickupForPlayer(0, 400); },
		[&] { CNetSends::SpawnPickupForAll(400, 255); },
		[&] { CNetSends::CreatePickupForPlayer(free, CNetSends::PickupData(pickup, 255)); },
		[&] { CNetSends::SpawnPickup(nullptr, uint8_t{0}); },
		[&] { CNetSends::SpawnPickup(pickup, static_cast<CPlayerPool*>(nullptr)); },
		[&] { CNetSends::SetVehicleDoorStatus(noVehicle); },
		[&] { CNetSends::SetVehicleDoorStatus(free, v->GetID()); },
		[&] { CNetSends::SetStuntBike(free, true); },
		[&] { CNetSends::SetShootInAir(free, true); },
		[&] { CNetSends::SetVehicleAlarmForAll(noVehicle); },
		[&] { CNetSends::SetVehicleLightsForAll(noVehicle); },
		[&] { CNetSends::SetVehicleLights(0, noVehicle, true); },
		[&] { CNetSends::PlayerSync(nullptr, OnFoot(0, 0)); },
		[&] { CNetSends::VehicleSync(CPlayerPoolManager::Find(0u), nullptr, InCar(0, 0)); },
		[&] { CNetSends::PassengerSync(CPlayerPoolManager::Find(0u), nullptr, 1); },
	};
	// The sent list is cleared after each call, so a message is blamed on the call that sent it;
	// the failure report names that call's index.
	for (size_t i = 0; i < std::size(calls); ++i) {
		calls[i]();
		EXPECT_TRUE(fake.sent.empty()) << "call " << i;
		fake.sent.clear();
	}
}

} // namespace
