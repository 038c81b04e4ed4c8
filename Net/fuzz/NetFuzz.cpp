// Feeds arbitrary client calls and sync messages, with arbitrary payloads and bit
// lengths, to the handlers through the in-memory endpoint, in a world with joined
// players, a player that has not joined, vehicles, pickups, spawn classes in
// teams and weapon shops.
//
// An input is a run of operations: selector, sender, clock step, payload length,
// bit-length cut, payload.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../tests/FakeEndpoint.h"
#include "../tests/Feed.h"
#include "ScratchFolder.h"
#include "AmmuPool.h"
#include "ConfigLoader.h"
#include "Net.h"
#include "NetRPC.h"
#include "PickupPool.h"
#include "PlayerPool.h"
#include "Protocol.h"
#include "SpawnPool.h"
#include "VehiclePool.h"

namespace {

constexpr uint8_t kSyncIDs[] = {ID_PLAYER_SYNC, ID_VEHICLE_SYNC, ID_PASSENGER_SYNC, ID_AIM_SYNC};
constexpr uint8_t kEvents[] = {18, 20, 21};
constexpr uint8_t kPeers = 8; // 0-3 joined, 4 connected only, 5-7 not connected

FakeEndpoint* g_pFake;

// Spawn classes of two teams, players in teams (one spectating, one muted, one
// ignoring another, one administrator), a locked vehicle, once-only and own
// pickups that shadow each other, and two weapon shops.
void BuildGameplayWorld()
{
	for (uint8_t team : {1, 1, 2}) {
		CSpawnPool* c = CSpawnPoolManager::New();
		c->SetTeam(team);
		c->SetWeapon(0, 24);
		c->SetWeaponAmmo(0, 50);
	}
	CPlayerPool* p[4];
	for (uint8_t id = 0; id < 4; ++id)
		p[id] = CPlayerPoolManager::Find(id);
	p[0]->SetTeam(1);
	p[1]->SetTeam(1);
	p[2]->SetTeam(2);
	p[2]->SetSpawned(true);
	p[3]->SetSpectating(2);
	p[3]->SetSkinAllowed(1, false);
	p[3]->SetSkinAllowed(2, false);
	p[2]->SetMuted(true);
	p[1]->SetIgnored(0, true);
	p[0]->SetAdmin(true);
	CVehiclePoolManager::Find(2)->SetLocked(true);
	CPickupPool* once = CPickupPoolManager::New();
	once->SetSpawned(true);
	once->SetOneTime(true);
	for (uint8_t owner : {0, 1}) {
		// Ids 1 and 2: shadowed by the global ones; id 3: the player's own only.
		for (int i = 0; i < 3; ++i) {
			CPickupPool* own = CClientPickupPoolManager::New(owner);
			own->SetSpawned(true);
			own->SetOneTime(i == 2);
		}
	}
	for (uint8_t shopID : {0, 9}) {
		CAmmuPool* shop = CAmmuPoolManager::New(shopID);
		shop->SetWeapon(0, 22);
		shop->SetWeaponCost(0, 500);
		shop->SetWeaponEnabled(0, true);
		shop->SetWeapon(3, 31);
	}
}

void BuildWorld()
{
	CClientPickupPoolManager::RemoveAll();
	CPlayerPoolManager::RemoveAll();
	CVehiclePoolManager::RemoveAll();
	CPickupPoolManager::RemoveAll();
	CSpawnPoolManager::RemoveAll();
	CAmmuPoolManager::RemoveAll();
	CConfigLoader::ResetToStartValues();
	netkit::SetManualTime(100000);
	g_pFake->peers.assign(64, netkit::UNASSIGNED_PLAYER_ID);
	for (uint8_t id = 0; id < kPeers; ++id)
		g_pFake->peers[id] = AddressOf(id);

	CSpawnPoolManager::New()->SetSkin(3);
	for (uint8_t id = 0; id < 5; ++id)
		FeedEvent(id, 18);
	for (uint8_t id = 0; id < 4; ++id) {
		char nick[8];
		snprintf(nick, sizeof(nick), "p%u", id);
		netkit::BitStream bs;
		bs.Write(JOIN_WORD_1);
		bs.Write(JOIN_WORD_2);
		bs.Write(static_cast<uint8_t>(strlen(nick)));
		bs.Write(nick, strlen(nick));
		FeedCall(&ClientJoin, id, bs.GetData(), bs.GetNumberOfBytesUsed(),
		     static_cast<int32_t>(bs.GetNumberOfBitsUsed()));
	}
	CPlayerPoolManager::Find(1u)->SetSpawned(true);
	CPlayerPoolManager::Find(2u)->SetSyncBlockedTo(3, true);
	for (int i = 0; i < 5; ++i) {
		CVehiclePool* v = CVehiclePoolManager::New();
		v->SetModel(static_cast<uint8_t>(130 + i));
		v->SetSpawned(true);
		v->SetLights(i == 1);
	}
	// Player 0 drives vehicle 1, player 1 rides in it.
	CVehiclePoolManager::Find(1)->SetDriver(0);
	CPlayerPool* p0 = CPlayerPoolManager::Find(0u);
	p0->SetVehicle(1);
	p0->SetVehiclePassenger(ENTRY_DRIVER);
	CPlayerPoolManager::Find(1u)->SetVehicle(1);
	CPickupPoolManager::New()->SetSpawned(true);
	CClientPickupPoolManager::New(2);
	BuildGameplayWorld();
	g_pFake->sent.clear();
}

// The invariants every run keeps: no NaN rotation stored, every driver slot names
// a player or nobody.
void Check()
{
	CVehiclePoolManager::ForEach([](CVehiclePool* v) {
		if (std::isnan(v->GetRotation()))
			abort();
		if (v->GetDriver() != 255 && v->GetDriver() >= PLAYER_SLOTS)
			abort();
	});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
	// An administrator's ban appends to bans.lst in the working folder.
	MoveToScratchFolder(argc, argv);
	// The console lines of the handlers would only slow the run down.
	if (!freopen("/dev/null", "w", stdout))
		return 0;
	g_pFake = new FakeEndpoint;
	CNet::SetInterface(g_pFake);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	BuildWorld();
	size_t at = 0;
	while (size - at >= 5) {
		uint8_t selector = data[at];
		uint8_t sender = data[at + 1] % kPeers;
		uint8_t clock = data[at + 2];
		size_t length = data[at + 3];
		uint8_t cut = data[at + 4];
		at += 5;
		if (length > size - at)
			length = size - at;
		std::vector<unsigned char> payload(data + at, data + at + length);
		at += length;
		// Any bit length the payload holds, or a negative one.
		int32_t bits = cut == 255 ? -static_cast<int32_t>(length) : static_cast<int32_t>(length * 8) - (cut % 9);
		if (bits < 0 && cut != 255)
			bits = 0;
		netkit::AdvanceManualTime(uint32_t{clock} * 40);

		size_t choices = g_uiClientRPCCount + sizeof(kSyncIDs) + 1 + sizeof(kEvents);
		size_t pick = selector % choices;
		if (pick < g_uiClientRPCCount) {
			FeedCall(g_ClientRPCs[pick].pfnHandler, sender, payload.data(), payload.size(), bits);
		} else if ((pick -= g_uiClientRPCCount) < sizeof(kSyncIDs) + 1) {
			// A sync message: its id, or a time-stamp prefix, then the payload.
			std::vector<unsigned char> message;
			if (pick == sizeof(kSyncIDs))
				message = {26, 1, 2, 3, 4, kSyncIDs[cut % sizeof(kSyncIDs)]};
			else
				message = {kSyncIDs[pick]};
			message.insert(message.end(), payload.begin(), payload.end());
			FeedRaw(sender, message.data(), message.size(), message.size() * 8 - (cut % 8));
		} else {
			FeedEvent(sender, kEvents[(pick - sizeof(kSyncIDs) - 1) % sizeof(kEvents)]);
		}
		Check();
	}
	g_pFake->sent.clear();
	return 0;
}
