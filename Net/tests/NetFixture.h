// The world and the fake endpoint for handler tests: players connect and join by
// id, calls and sync reports are fed to the handlers, the clock is driven by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AmmuPool.h"
#include "ConfigLoader.h"
#include "FakeEndpoint.h"
#include "Feed.h"
#include "Messages.h"
#include "Net.h"
#include "NetRPC.h"
#include "PasswordGuard.h"
#include "PickupPool.h"
#include "PlayerPool.h"
#include "Protocol.h"
#include "SpawnPool.h"
#include "Sync.h"
#include "SyncData.h"
#include "Trace.h"
#include "VehiclePool.h"

inline std::vector<unsigned char> Bytes(const netkit::BitStream& bs)
{
	// Holds the stream's used bytes; the contents only, not the bit count.
	return {bs.GetData(), bs.GetData() + bs.GetNumberOfBytesUsed()};
}

template <class T>
std::vector<unsigned char> RecordBytes(const T& record)
{
	// Copies the object's in-memory bytes, padding included, to compare with a record sent whole.
	const unsigned char* p = reinterpret_cast<const unsigned char*>(&record);
	return {p, p + sizeof(T)};
}

inline std::vector<unsigned char> JoinPayload(const std::string& nick, int announced = -1,
                                              uint32_t word1 = JOIN_WORD_1, uint32_t word2 = JOIN_WORD_2)
{
	// announced replaces the length byte. The cast to uint8_t wraps longer nicks: a 300-byte nick
	// announces 44.
	uint8_t length = static_cast<uint8_t>(announced >= 0 ? announced : nick.size());
	return Bytes(bot::EncodeClientJoin(nick, length, word1, word2));
}

class NetTest : public ::testing::Test {
protected:
	// The driven clock starts here in every test.
	static constexpr uint32_t kStart = 100000;

	void SetUp() override
	{
		// World and config are reset, the password guard configured, and the clock switched to
		// manual before the fake endpoint takes the sends.
		ResetWorld();
		CConfigLoader::ResetToStartValues();
		CPasswordGuard::Configure();
		netkit::SetManualTime(kStart);
		CNet::SetInterface(&fake);
		g_trace.clear();
		g_onEvent = nullptr;
	}
	void TearDown() override
	{
		g_onEvent = nullptr;
		// fake is a member destroyed with the fixture, so CNet must not keep its address past the
		// test.
		CNet::SetInterface(nullptr);
		ResetWorld();
		CConfigLoader::ResetToStartValues();
		netkit::UseRealTime();
	}
	static void ResetWorld()
	{
		CClientPickupPoolManager::RemoveAll();
		CPlayerPoolManager::RemoveAll();
		CVehiclePoolManager::RemoveAll();
		CPickupPoolManager::RemoveAll();
		CSpawnPoolManager::RemoveAll();
		CAmmuPoolManager::RemoveAll();
	}

	void Event(uint8_t id, uint8_t messageID) { FeedEvent(id, messageID); }
	CPlayerPool* Connect(uint8_t id)
	{
		// The peer address is registered before the connection event is fed. Find returns null
		// when no record was made.
		fake.peers[id] = AddressOf(id);
		Event(id, netkit::ID_NEW_INCOMING_CONNECTION);
		return CPlayerPoolManager::Find(id);
	}
	void Call(void (*handler)(RPCParameters*), uint8_t id, const std::vector<unsigned char>& payload,
	          int bits = -1)
	{
		// bits defaults to the whole payload. A smaller value leaves the last bits unread.
		FeedCall(handler, id, payload.data(), payload.size(),
		         bits >= 0 ? bits : static_cast<int32_t>(payload.size() * 8));
	}
	void JoinCall(uint8_t id, const std::string& nick) { Call(&ClientJoin, id, JoinPayload(nick)); }
	// Connects and joins; the record.
	CPlayerPool* Join(uint8_t id, const std::string& nick)
	{
		// Returns null when the join was refused and the record is gone.
		Connect(id);
		JoinCall(id, nick);
		return CPlayerPoolManager::Find(id);
	}
	void Raw(uint8_t id, const std::vector<unsigned char>& message)
	{
		std::vector<unsigned char> data = message;
		// The bit count is always the whole message.
		FeedRaw(id, data.data(), data.size(), data.size() * 8);
	}

	static _ONFOOT_SYNC_DATA OnFoot(float x, float y, float z = 10.0f) { return bot::OnFootAt(x, y, z); }
	void SendOnFoot(uint8_t id, const _ONFOOT_SYNC_DATA& d) { Raw(id, Bytes(bot::EncodePlayerSync(d))); }
	static _INCAR_SYNC_DATA InCar(float x, float y, float z = 10.0f)
	{
		_INCAR_SYNC_DATA d;
		// Zeroed first, then given the roll vector, full car health 1000 and player health 100, so
		// only the position varies between calls.
		memset(&d, 0, sizeof(d));
		d.cvecRoll = {10000, 0, 0};
		d.vecPos[0] = x;
		d.vecPos[1] = y;
		d.vecPos[2] = z;
		d.fCarHealth = 1000.0f;
		d.bytePlayerHealth = 100;
		return d;
	}
	void SendInCar(uint8_t id, uint8_t vehicle, const _INCAR_SYNC_DATA& d)
	{
		Raw(id, Bytes(bot::EncodeVehicleSync(vehicle, d)));
	}
	// Raw messages (relays) that reach player id.
	std::vector<SentMessage> RelaysTo(uint8_t id) const { return fake.To(AddressOf(id), ""); }
	// Messages sent to player id's address with that name.
	std::vector<SentMessage> To(uint8_t id, const std::string& name) const { return fake.To(AddressOf(id), name); }
	// The texts of the numbered commands that reached player id.
	std::vector<std::string> Texts(uint8_t id) const
	{
		std::vector<std::string> out;
		for (const SentMessage& m : To(id, "Set")) {
			// Every "Set" is expected to start with the length of the text that follows.
			EXPECT_EQ(m.bytes.at(0), m.bytes.size() - 1);
			out.push_back(std::string(m.bytes.begin() + 1, m.bytes.end()));
		}
		return out;
	}

	static CVehiclePool* AddVehicle(uint8_t model = 130, float x = 0.0f, float y = 0.0f)
	{
		// The vehicle is spawned at the given x, y, with model 130 unless another is given.
		CVehiclePool* v = CVehiclePoolManager::New();
		v->SetModel(model);
		v->SetX(x);
		v->SetY(y);
		v->SetSpawned(true);
		return v;
	}

	FakeEndpoint fake;
};
