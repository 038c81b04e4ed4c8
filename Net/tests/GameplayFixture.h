// The world of the gameplay tests: NetTest's players and endpoint, with payload
// builders for the gameplay calls, spawn classes, and views of what was sent.
#pragma once

#include <initializer_list>

#include "GameplayTrace.h"
#include "NetFixture.h"
#include "NetSends.h"

class GameplayTest : public NetTest {
protected:
	void SetUp() override
	{
		NetTest::SetUp();
		g_refused.clear();
		fake.pfnOnSend = [](const SentMessage& m) { Note("send " + m.name); };
	}
	void TearDown() override
	{
		g_refused.clear();
		NetTest::TearDown();
	}

	// Joined, with the trace and the sends of the join forgotten.
	CPlayerPool* Player(uint8_t id, const std::string& nick, uint8_t team = 255)
	{
		CPlayerPool* p = Join(id, nick);
		p->SetTeam(team);
		Forget();
		return p;
	}
	void Forget()
	{
		fake.sent.clear();
		g_trace.clear();
	}
	static CSpawnPool* AddClass(uint8_t team, uint8_t skin, float x = 0.0f)
	{
		CSpawnPool* c = CSpawnPoolManager::New();
		c->SetTeam(team);
		c->SetSkin(skin);
		c->SetX(x);
		return c;
	}

	// Payload builders: fields in order, written as their types.
	template <class... T>
	static std::vector<unsigned char> Fields(T... fields)
	{
		netkit::BitStream bs;
		(bs.Write(fields), ...);
		return Bytes(bs);
	}
	// Leading bytes, then a text after its one-byte length.
	static std::vector<unsigned char> TextPayload(std::initializer_list<uint8_t> leading, const std::string& text)
	{
		std::vector<unsigned char> out(leading.begin(), leading.end());
		out.push_back(static_cast<uint8_t>(text.size()));
		out.insert(out.end(), text.begin(), text.end());
		return out;
	}

	// The trace without console lines and sends.
	static std::vector<std::string> Events()
	{
		std::vector<std::string> out;
		for (const std::string& e : g_trace)
			if (e.rfind("console", 0) != 0 && e.rfind("send", 0) != 0)
				out.push_back(e);
		return out;
	}
	// The ids, in order, of the players that a message of this name reached.
	std::vector<int> Reached(const std::string& name) const
	{
		std::vector<int> out;
		for (uint8_t id = 0; id < PLAYER_SLOTS; ++id)
			if (CPlayerPoolManager::Find(id) && !To(id, name).empty())
				out.push_back(id);
		return out;
	}
	// Removes a player as a script or plug-in would, while an event runs.
	void RemoveOn(const std::string& entry, uint8_t id)
	{
		g_onEvent = [entry, id](const std::string& e) {
			if (e.rfind(entry, 0) == 0)
				CPlayerPoolManager::Remove(static_cast<uint8_t>(id));
		};
	}
};
