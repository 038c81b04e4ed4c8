// Feeds arbitrary remote console messages and connection events to the console's
// dispatch through an in-memory console endpoint, in a world with joined players,
// vehicles, pickups, a spawn class and a weapon shop, and console users at some
// slots but not others.
//
// An input is a run of operations: kind, slot, length, then that many bytes (the
// whole message, family byte first).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
#include "Rcon.h"
#include "RconPool.h"
#include "Server.h"
#include "SpawnPool.h"
#include "VehiclePool.h"

namespace {

constexpr uint8_t kEvents[] = {18, 20, 21};
constexpr uint8_t kSlots = 4; // 0-1 users, 2-3 connected without a user at first

FakeEndpoint* g_pGame;
FakeEndpoint* g_pConsole;

netkit::PlayerID ConsoleAt(uint8_t slot)
{
	return netkit::PlayerID{0x0100007Fu, static_cast<uint16_t>(40000 + slot)};
}

void Feed(uint8_t slot, unsigned char* data, size_t length)
{
	netkit::Packet packet;
	packet.data = data;
	packet.length = static_cast<unsigned>(length);
	packet.bitSize = static_cast<unsigned>(length * 8);
	packet.playerId = ConsoleAt(slot);
	packet.playerIndex = slot;
	CRcon::HandlePacket(&packet);
}

void BuildWorld()
{
	CClientPickupPoolManager::RemoveAll();
	CPlayerPoolManager::RemoveAll();
	CVehiclePoolManager::RemoveAll();
	CPickupPoolManager::RemoveAll();
	CSpawnPoolManager::RemoveAll();
	CAmmuPoolManager::RemoveAll();
	CRconPoolManager::RemoveAll();
	CConfigLoader::ResetToStartValues();
	netkit::SetManualTime(100000);
	forcedOptions = ForcedOptions{50, 0, "", "x"};
	g_pGame->peers.assign(64, netkit::UNASSIGNED_PLAYER_ID);
	g_pConsole->peers.assign(64, netkit::UNASSIGNED_PLAYER_ID);
	for (uint8_t id = 0; id < 4; ++id) {
		g_pGame->peers[id] = AddressOf(id);
		FeedEvent(id, 18);
		char nick[8];
		snprintf(nick, sizeof(nick), "p%u", id);
		netkit::BitStream bs;
		bs.Write(JOIN_WORD_1);
		bs.Write(JOIN_WORD_2);
		bs.Write(static_cast<uint8_t>(2));
		bs.Write(nick, 2);
		FeedCall(&ClientJoin, id, bs.GetData(), bs.GetNumberOfBytesUsed(),
		         static_cast<int32_t>(bs.GetNumberOfBitsUsed()));
	}
	CSpawnPoolManager::New()->SetSkin(3);
	CPlayerPoolManager::Find(0u)->SetClassID(0);
	for (int i = 0; i < 3; ++i) {
		CVehiclePool* v = CVehiclePoolManager::New();
		v->SetModel(static_cast<uint8_t>(130 + i));
		v->SetSpawned(true);
	}
	// Player 0 drives vehicle 1.
	CVehiclePoolManager::Find(1)->SetDriver(0);
	CPlayerPoolManager::Find(0u)->SetVehicle(1);
	CPlayerPoolManager::Find(0u)->SetVehiclePassenger(ENTRY_DRIVER);
	CPickupPoolManager::New()->SetSpawned(true);
	CAmmuPoolManager::New(0)->SetWeapon(0, 22);
	for (uint8_t slot = 0; slot < 2; ++slot) {
		g_pConsole->peers[slot] = ConsoleAt(slot);
		unsigned char connect[1] = {18};
		Feed(slot, connect, 1);
	}
	g_pGame->sent.clear();
	g_pConsole->sent.clear();
}

// Every driver slot names a player or nobody; the user table's count matches its slots.
void Check()
{
	CVehiclePoolManager::ForEach([](CVehiclePool* v) {
		if (v->GetDriver() != 255 && v->GetDriver() >= PLAYER_SLOTS)
			abort();
	});
	unsigned users = 0;
	for (uint32_t slot = 0; slot < RCON_SLOTS; ++slot)
		if (CRconPool* pUser = CRconPoolManager::Find(slot)) {
			++users;
			if (pUser->GetID() != slot)
				abort();
		}
	if (users != CRconPoolManager::Count())
		abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
	// Ban commands append to bans.lst in the working folder.
	MoveToScratchFolder(argc, argv);
	if (!freopen("/dev/null", "w", stdout))
		return 0;
	g_pGame = new FakeEndpoint;
	g_pConsole = new FakeEndpoint;
	CNet::SetInterface(g_pGame);
	CRcon::SetInterface(g_pConsole);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	BuildWorld();
	size_t at = 0;
	while (size - at >= 3) {
		uint8_t kind = data[at];
		uint8_t slot = data[at + 1] % kSlots;
		size_t length = data[at + 2];
		at += 3;
		if (length > size - at)
			length = size - at;
		std::vector<unsigned char> message(data + at, data + at + length);
		at += length;
		if (kind % 8 == 0) {
			g_pConsole->peers[slot] = ConsoleAt(slot);
			unsigned char event[1] = {kEvents[(kind / 8) % sizeof(kEvents)]};
			Feed(slot, event, 1);
		} else if (!message.empty()) {
			Feed(slot, message.data(), message.size());
		}
		Check();
	}
	g_pGame->sent.clear();
	g_pConsole->sent.clear();
	return 0;
}
