// The server function table as a plug-in sees it: settings, messages, players, vehicles and
// pickups, and the rule that only a handle naming a live record counts. Sends are checked at the
// stand-ins of the game-protocol senders.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <netkit/netkit.h>

#include "ConfigLoader.h"
#include "PendingNet.h"
#include "PickupPool.h"
#include "PlayerPool.h"
#include "PluginFixture.h"
#include "PluginManager.h"
#include "Server.h"
#include "VehiclePool.h"

namespace {

using Lines = std::vector<std::string>;

class ServerFuncsTest : public PluginFixture {
protected:
	void SetUp() override
	{
		PluginFixture::SetUp();
		memset(pServerInfo, 0, sizeof(pServerInfo));
		memset(&pGameSettings, 0, sizeof(pGameSettings));
		CConfigLoader::FillGameSettings();
	}

	static Lines Sent() { return CPendingNet::Calls(); }
	static void ClearSent() { CPendingNet::ClearCalls(); }
	static std::string InfoName() { return reinterpret_cast<const char*>(pServerInfo + SERVER_INFO_NAME); }
	static std::string InfoMap() { return reinterpret_cast<const char*>(pServerInfo + SERVER_INFO_MAP); }

	static ServerFuncTable& Table()
	{
		CPluginManager::InitPlugins();
		return *pServer;
	}

	ServerFuncTable& S = Table();
};

TEST_F(ServerFuncsTest, ServerNameIsCutToItsFieldEverywhere)
{
	S.SetServerName("abc");
	EXPECT_EQ(pServerInfo[SERVER_INFO_NAMELEN], 3);
	EXPECT_EQ(InfoName(), "abc");
	EXPECT_STREQ(CConfigLoader::GetServerName(), "abc");

	const std::string longName(129, 'n');
	S.SetServerName(longName.c_str());
	const std::string cut(127, 'n');
	EXPECT_EQ(pServerInfo[SERVER_INFO_NAMELEN], 127);
	EXPECT_EQ(InfoName(), cut);
	EXPECT_EQ(CConfigLoader::GetServerName(), cut);
	char szName[128];
	S.GetServerName(szName);
	EXPECT_EQ(szName, cut);
}

TEST_F(ServerFuncsTest, PasswordRules)
{
	struct Case {
		std::string given;
		uint8_t flag;
		std::string stored;
		std::string endpoint;
	} cases[] = {
		{"secret", 1, "secret", "secret"},
		{"", 0, "none", ""},
		{"none", 0, "none", ""},
		{"None", 1, "None", "None"},
		{std::string(40, 'p'), 1, std::string(31, 'p'), std::string(31, 'p')},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.given);
		ClearSent();
		S.SetPassword(c.given.c_str());
		EXPECT_EQ(pServerInfo[SERVER_INFO_PASSWORD], c.flag);
		EXPECT_EQ(CConfigLoader::GetPassword(), c.stored);
		EXPECT_EQ(Sent(), Lines{"SetConnectionPassword " + c.endpoint});
		char szPassword[32];
		S.GetPassword(szPassword);
		EXPECT_EQ(szPassword, c.stored);
	}
}

TEST_F(ServerFuncsTest, GamemodeAndMapNamesOverTheirLimitChangeNothing)
{
	S.SetGamemodeName("Race");
	S.SetMapName("Harbour");
	S.SetGamemodeName(std::string(65, 'g').c_str());
	S.SetMapName(std::string(65, 'm').c_str());
	char szText[64];
	S.GetGamemodeName(szText);
	EXPECT_STREQ(szText, "Race");
	EXPECT_STREQ(reinterpret_cast<const char*>(pServerInfo + SERVER_INFO_GAMEMODE), "Race");
	S.GetMapName(szText);
	EXPECT_STREQ(szText, "Harbour");

	// The map field keeps 31 characters; the configuration's map number stays.
	const uint8_t ucMap = CConfigLoader::GetMap();
	S.SetMapName(std::string(40, 'm').c_str());
	S.GetMapName(szText);
	EXPECT_EQ(std::string(szText), std::string(31, 'm'));
	EXPECT_EQ(InfoMap(), std::string(31, 'm'));
	EXPECT_EQ(CConfigLoader::GetMap(), ucMap);
}

TEST_F(ServerFuncsTest, SettingsGettersAndShutdown)
{
	CConfigLoader::SetListenPort(6000);
	CConfigLoader::SetListenIP("10.0.0.1");
	uint16_t usPort = 0, usRconPort = 0, usUsers = 0;
	uint8_t ucRcon = 7, ucFriendlyFire = 7;
	char szIP[16];
	S.GetListenPort(&usPort);
	S.GetListenIP(szIP);
	S.GetRconPort(&usRconPort);
	S.GetRconMaxUsers(&usUsers);
	S.GetRconEnabled(&ucRcon);
	S.GetFriendlyFire(&ucFriendlyFire);
	EXPECT_EQ(usPort, 6000);
	EXPECT_STREQ(szIP, "10.0.0.1");
	EXPECT_EQ(usRconPort, CConfigLoader::GetRconPort());
	EXPECT_EQ(usUsers, CConfigLoader::GetRconMaxUsers());
	EXPECT_EQ(ucRcon, CConfigLoader::GetRconEnabled() ? 1 : 0);
	EXPECT_EQ(ucFriendlyFire, 0);
	S.GetListenPort(nullptr); // a null out-pointer is skipped

	const bool bWasRunning = bRunning;
	bRunning = true;
	S.Shutdown();
	EXPECT_FALSE(bRunning);
	bRunning = bWasRunning;
}

TEST_F(ServerFuncsTest, MessagesNeedTextAndLiveHandles)
{
	CPlayerPool* pFrom = CPlayerPoolManager::New(1);
	CPlayerPool* pTo = CPlayerPoolManager::New(2);
	S.Message("");
	S.Message(nullptr);
	S.SendPlayerMessage(nullptr, pTo, "x");
	S.SendPlayerMessage(pFrom, nullptr, "x");
	S.ClientMessage(pTo, "", 1, 2, 3);
	EXPECT_EQ(Sent(), Lines{});

	S.Message("hello");
	S.SendPlayerMessage(pFrom, pTo, "psst");
	S.ClientMessage(pTo, "red", 255, 0, 128);
	S.PrivMessage(pTo, "pm");
	S.Announce2(pFrom, "big");
	EXPECT_EQ(Sent(), (Lines{"AdminChat hello", "ChatToPlayer player 2 player 1 psst",
	                         "ClientMessage 2 red " + std::to_string(0xFF008000u), "AdminMsg 2 pm",
	                         "Announce2 player 1 big"}));
}

TEST_F(ServerFuncsTest, ClockAndRatesWithoutRangeChecks)
{
	S.SetTime(30, 99);
	uint8_t ucHour = 0, ucMinute = 0;
	S.GetTime(&ucHour, &ucMinute);
	EXPECT_EQ(ucHour, 30);
	EXPECT_EQ(ucMinute, 99);
	EXPECT_EQ(Sent(), (Lines{"SetHour 30", "SetMinute 99"}));

	ClearSent();
	S.SetTimeRate(9);
	S.SetWeatherRate(0);
	EXPECT_EQ(Sent(), Lines{});
	EXPECT_EQ(CConfigLoader::GetTimeRate(), 9);
	EXPECT_EQ(CConfigLoader::GetWeatherRate(), 0u);
}

TEST_F(ServerFuncsTest, GameSettingsStoreTheFlagAndCopyTheByte)
{
	struct Flag {
		const char* name;
		void (*set)(uint8_t);
		void (*get)(uint8_t*);
		bool (*config)();
		const uint8_t* field;
	} flags[] = {
		{"TaxiBoostJump", S.SetTaxiBoostJump, S.GetTaxiBoostJump, CConfigLoader::GetTaxiBoostJump, &pGameSettings.bTaxiBoostJump},
		{"DriveOnWater", S.SetDriveOnWater, S.GetDriveOnWater, CConfigLoader::GetDriveOnWater, &pGameSettings.bDriveOnWater},
		{"FastSwitch", S.SetFastSwitch, S.GetFastSwitch, CConfigLoader::GetFastSwitch, &pGameSettings.bFastSwitch},
		{"JumpSwitch", S.SetJumpSwitch, S.GetJumpSwitch, CConfigLoader::GetJumpSwitch, &pGameSettings.bJumpSwitch},
		{"DisableDriveby", S.SetDisableDriveby, S.GetDisableDriveby, CConfigLoader::GetDrivebyDisabled, &pGameSettings.bDisableDriveby},
		{"PerfectHandling", S.SetPerfectHandling, S.GetPerfectHandling, CConfigLoader::GetPerfectHandling, &pGameSettings.bPerfectHandling},
		{"FlyingCars", S.SetFlyingCars, S.GetFlyingCars, CConfigLoader::GetFlyingCars, &pGameSettings.bFlyingCars},
	};
	for (const Flag& f : flags) {
		SCOPED_TRACE(f.name);
		for (uint8_t ucValue : {uint8_t(2), uint8_t(0), uint8_t(1)}) {
			ClearSent();
			const _GAME_SETTINGS before = pGameSettings;
			f.set(ucValue);
			EXPECT_EQ(f.config(), ucValue != 0);
			EXPECT_EQ(*f.field, ucValue);
			uint8_t ucRead = 7;
			f.get(&ucRead);
			EXPECT_EQ(ucRead, ucValue != 0 ? 1 : 0);
			EXPECT_EQ(Sent(), Lines{"GameSettings 255"});
			// No other byte of the record moved.
			_GAME_SETTINGS expected = before;
			reinterpret_cast<uint8_t*>(&expected)[f.field - reinterpret_cast<const uint8_t*>(&pGameSettings)] = ucValue;
			EXPECT_EQ(memcmp(&expected, &pGameSettings, sizeof(expected)), 0);
		}
	}
	S.SetGravity(0.01f);
	S.SetWaterLevel(-3.5f);
	float fGravity = 0;
	S.GetGravity(&fGravity);
	EXPECT_FLOAT_EQ(fGravity, 0.01f);
	EXPECT_FLOAT_EQ(pGameSettings.fGravity, 0.01f);
	EXPECT_FLOAT_EQ(pGameSettings.fWaterLevel, -3.5f);
	EXPECT_FLOAT_EQ(CConfigLoader::GetWaterLevel(), -3.5f);
}

TEST_F(ServerFuncsTest, PlayerSettersStoreThenSend)
{
	CPlayerPool* p = CPlayerPoolManager::New(3);
	S.SetPlayerHealth(p, 150);
	S.SetPlayerArmour(p, 101);
	S.SetPlayerCash(p, -20);
	S.SetPlayerTeam(p, 255);
	S.SetPlayerWeapon(p, 21, 500);
	S.SetPlayerControls(p, 2);
	EXPECT_EQ(p->GetHealth(), 100);
	EXPECT_EQ(p->GetArmour(), 100);
	EXPECT_EQ(p->GetCash(), -20);
	EXPECT_EQ(p->GetWeapon(), 21);
	EXPECT_TRUE(p->GetFrozen());
	EXPECT_EQ(Sent(), (Lines{"SetPlayerHealth 3", "SetPlayerArmour 3", "SetPlayerCash 3", "SetPlayerTeam 3",
	                         "SetPlayerWeapon 3 21 500", "SetPlayerFrozen 3"}));

	// Store only: no send, and the flags read back as 0 or 1.
	ClearSent();
	S.SetPlayerScore(p, 12);
	S.SetPlayerMuted(p, 9);
	S.SetPlayerSyncBlocked(p, 1);
	S.SetPlayerWeaponSyncBlocked(p, 1);
	EXPECT_EQ(Sent(), Lines{});
	int32_t iScore = 0;
	uint8_t ucMuted = 0, ucSyncBlocked = 0;
	S.GetPlayerScore(p, &iScore);
	S.GetPlayerMuted(p, &ucMuted);
	S.GetPlayerSyncBlocked(p, &ucSyncBlocked);
	EXPECT_EQ(iScore, 12);
	EXPECT_EQ(ucMuted, 1);
	EXPECT_EQ(ucSyncBlocked, 1);
}

TEST_F(ServerFuncsTest, PlayerPositionAndAngle)
{
	CPlayerPool* p = CPlayerPoolManager::New(4);
	S.SetPlayerPos(p, 1, 2.5f, -3, 2);
	EXPECT_EQ(Sent(), (Lines{"RemoveFromVehicle player 4", "SetPlayerPos 4 2"}));
	ClearSent();
	S.SetPlayerLocalPos(p, 4, 5, 6, 0);
	EXPECT_EQ(Sent(), Lines{"SetPlayerPos2 4 0"});
	float fX = 0, fY = 0, fZ = 0;
	S.GetPlayerPos(p, &fX, &fY, &fZ);
	EXPECT_EQ(fX, 4);
	EXPECT_EQ(fY, 5);
	EXPECT_EQ(fZ, 6);

	const float kPi = 3.1415927f;
	struct Case {
		float rotation, degrees;
	} cases[] = {{0, 360}, {-kPi / 2, 270}, {kPi / 2, 90}, {kPi, 180}};
	for (const Case& c : cases) {
		p->SetRotation(c.rotation);
		float fDegrees = 0;
		S.GetPlayerAngle(p, &fDegrees);
		EXPECT_FLOAT_EQ(fDegrees, c.degrees) << c.rotation;
	}
}

TEST_F(ServerFuncsTest, PutPlayerInVehicleOnlyOnFootIntoAFreeDriverSeat)
{
	CPlayerPool* p = CPlayerPoolManager::New(5);
	CPlayerPool* pDriver = CPlayerPoolManager::New(6);
	CVehiclePool* pFree = CVehiclePoolManager::New();
	CVehiclePool* pTaken = CVehiclePoolManager::New();
	pTaken->SetDriver(pDriver->GetID());
	pDriver->SetVehicle(pTaken->GetID());

	S.PutPlayerInVehicle(p, pTaken);
	EXPECT_EQ(p->GetVehicle(), -1);
	S.PutPlayerInVehicle(p, pFree);
	EXPECT_EQ(p->GetVehicle(), pFree->GetID());
	EXPECT_EQ(S.GetPlayerVehicle(p), pFree);
	S.PutPlayerInVehicle(p, pFree); // already in a vehicle
	EXPECT_EQ(Sent(), Lines{"PutPlayerInVehicle 5 " + std::to_string(pFree->GetID())});
	EXPECT_EQ(S.GetVehicleDriver(pTaken), pDriver);
	EXPECT_EQ(S.GetVehicleDriver(pFree), nullptr);
	// A driver id that names nobody, and a vehicle id that names no vehicle.
	pTaken->SetDriver(40);
	EXPECT_EQ(S.GetVehicleDriver(pTaken), nullptr);
	p->SetVehicle(170);
	EXPECT_EQ(S.GetPlayerVehicle(p), nullptr);
}

TEST_F(ServerFuncsTest, PlayerListsNeedBothHandles)
{
	CPlayerPool* p = CPlayerPoolManager::New(8);
	CPlayerPool* pOther = CPlayerPoolManager::New(9);
	S.SetPlayerIgnored(p, nullptr, 1);
	for (uint8_t id = 0; id < PLAYER_SLOTS; ++id)
		EXPECT_FALSE(p->GetIgnored(id));
	S.SetPlayerIgnored(p, pOther, 1);
	S.SetPlayerSyncBlockedTo(pOther, p, 3);
	EXPECT_TRUE(p->GetIgnored(9));
	EXPECT_FALSE(pOther->GetIgnored(8));
	EXPECT_TRUE(pOther->GetSyncBlockedTo(8));
	uint8_t ucOn = 7;
	S.GetPlayerIgnored(pOther, p, &ucOn);
	EXPECT_EQ(ucOn, 0);
	S.GetPlayerSyncBlockedTo(pOther, p, &ucOn);
	EXPECT_EQ(ucOn, 1);
}

TEST_F(ServerFuncsTest, FindersAndCounts)
{
	CPlayerPool* p = CPlayerPoolManager::New(10);
	p->SetNick("Tommy");
	CPlayerPoolManager::New(11)->SetNick("Lance");
	CVehiclePool* pVehicle = CVehiclePoolManager::New();
	EXPECT_EQ(S.FindPlayer(10), p);
	EXPECT_EQ(S.FindPlayer(50), nullptr);
	EXPECT_EQ(S.FindPlayer(255), nullptr);
	EXPECT_EQ(S.FindPlayerByName("tom"), p);
	EXPECT_EQ(S.FindPlayerByName("nobody"), nullptr);
	EXPECT_EQ(S.FindPlayerByName(nullptr), nullptr);
	EXPECT_EQ(S.FindVehicle(pVehicle->GetID()), pVehicle);
	EXPECT_EQ(S.FindVehicle(180), nullptr);
	EXPECT_EQ(S.FindVehicle(255), nullptr);
	uint8_t ucPlayers = 0, ucVehicles = 0;
	S.GetPlayerCount(&ucPlayers);
	S.GetVehicleCount(&ucVehicles);
	EXPECT_EQ(ucPlayers, 2);
	EXPECT_EQ(ucVehicles, 1);
	char szName[24];
	S.GetPlayerName(p, szName);
	EXPECT_STREQ(szName, "Tommy");
	uint8_t ucControls = 0;
	S.GetPlayerControls(p, &ucControls);
	EXPECT_EQ(ucControls, 1); // a new player can move
}

TEST_F(ServerFuncsTest, VehicleRespawnAndRespawnData)
{
	CVehiclePool* v = CVehiclePoolManager::New();
	v->SetModel(150);
	v->SetSpawnX(10);
	v->SetSpawnY(20);
	v->SetSpawnZ(30);
	v->SetSpawnRotation(1.5f);
	v->SetX(99);
	v->SetHealth(300);
	v->SetBeenUsed(true);
	netkit::SetManualTime(123456);
	S.RespawnVehicle(v);
	netkit::UseRealTime();
	EXPECT_EQ(v->GetX(), 10);
	EXPECT_EQ(v->GetZ(), 30);
	EXPECT_EQ(v->GetRotation(), 1.5f);
	EXPECT_EQ(v->GetHealth(), 1000);
	EXPECT_FALSE(v->GetBeenUsed());
	EXPECT_EQ(v->GetLastUsedTime(), 123456u);
	EXPECT_EQ(Sent(), Lines{"SpawnVehicleForAll " + std::to_string(v->GetID())});

	// A model the game does not have changes nothing.
	S.SetVehicleRespawnData(v, 237, 1, 2, 3, 4, 5, 6);
	EXPECT_EQ(v->GetModel(), 150);
	EXPECT_EQ(v->GetSpawnX(), 10);
	EXPECT_EQ(v->GetColour1(), 0);
	// The same model again counts once more.
	const uint8_t ucCount = CVehiclePoolManager::GetModelCount(150);
	S.SetVehicleRespawnData(v, 150, 1, 2, 3, 4, 5, 6);
	EXPECT_EQ(CVehiclePoolManager::GetModelCount(150), ucCount + 1);
	float fX = 0, fY = 0, fZ = 0, fAngle = 0;
	S.GetVehicleSpawnPos(v, &fX, &fY, &fZ);
	S.GetVehicleSpawnAngle(v, &fAngle);
	EXPECT_EQ(fX, 1);
	EXPECT_EQ(fZ, 3);
	EXPECT_EQ(fAngle, 4);
	EXPECT_EQ(v->GetColour1(), 5);
	EXPECT_EQ(v->GetColour2(), 6);
	EXPECT_EQ(Sent().size(), 1u); // nothing more sent
}

TEST_F(ServerFuncsTest, VehicleFlagsAndPositions)
{
	CVehiclePool* v = CVehiclePoolManager::New();
	CPlayerPool* p = CPlayerPoolManager::New(12);
	const std::string id = std::to_string(v->GetID());
	S.SetVehicleAlarm(v, 5);
	S.SetVehicleLocked(v, 1);
	S.SetVehiclePos(v, 1, 2, 3);
	S.SetVehicleLocalPos(v, p, 4, 5, 6);
	S.SetVehicleLocalPos(v, nullptr, 7, 8, 9);
	S.SetVehicleSpawnPos(v, 0, 0, 0);
	S.SetVehicleHealth(v, 250);
	uint8_t ucAlarm = 0, ucLights = 7;
	S.GetVehicleAlarm(v, &ucAlarm);
	S.GetVehicleLights(v, &ucLights);
	EXPECT_EQ(ucAlarm, 1);
	EXPECT_EQ(ucLights, 0);
	EXPECT_TRUE(v->GetLocked());
	EXPECT_EQ(v->GetX(), 4);
	EXPECT_EQ(Sent(), (Lines{"SetVehicleAlarmForAll " + id, "SetVehicleDoorStatus " + id, "SetVehiclePosition " + id,
	                         "SetVehiclePosition2 12 " + id, "SetVehiclePosition " + id, "SetVehicleHealth " + id}));
}

TEST_F(ServerFuncsTest, PickupsGlobalAndOwned)
{
	CPlayerPool* p = CPlayerPoolManager::New(13);
	void* pGlobal = S.CreatePickup(366, 1, 2, 3);
	void* pOwned = S.CreatePickupForPlayer(368, 4, 5, 6, p);
	ASSERT_NE(pGlobal, nullptr);
	ASSERT_NE(pOwned, nullptr);
	EXPECT_EQ(S.CreatePickupForPlayer(368, 4, 5, 6, nullptr), nullptr);
	uint32_t uiCount = 0;
	S.GetPickupCount(&uiCount);
	EXPECT_EQ(uiCount, 1u); // players' own pickups are not counted
	EXPECT_EQ(S.GetPickupOwner(pGlobal), nullptr);
	EXPECT_EQ(S.GetPickupOwner(pOwned), p);
	EXPECT_EQ(S.FindPickup(1), pGlobal);
	EXPECT_EQ(S.FindClientPickup(1, p), pOwned);
	uint8_t ucSpawned = 0;
	uint32_t uiModel = 0;
	S.IsPickupSpawned(pOwned, &ucSpawned);
	S.GetPickupModel(pOwned, &uiModel);
	EXPECT_EQ(ucSpawned, 1);
	EXPECT_EQ(uiModel, 368u);
	EXPECT_EQ(Sent(), (Lines{"SpawnPickup pickup 1 255", "SpawnPickup pickup 1 13"}));

	// A spawned pickup is shown again with its new model; an unspawned one only stores it.
	ClearSent();
	S.SetPickupModel(pGlobal, 400);
	static_cast<CPickupPool*>(pOwned)->SetSpawned(false);
	S.SetPickupPos(pOwned, 7, 8, 9);
	S.SetPickupRespawnTime(pGlobal, 5000);
	EXPECT_EQ(Sent(), (Lines{"DeletePickup pickup 1", "SpawnPickup pickup 1 255"}));
	EXPECT_EQ(static_cast<CPickupPool*>(pOwned)->GetX(), 7);
	EXPECT_EQ(static_cast<CPickupPool*>(pGlobal)->GetRespawnTime(), 5000u);
}

TEST_F(ServerFuncsTest, RemovedPickupLivesOnWhileHeld)
{
	CPickupPool* pPickup = static_cast<CPickupPool*>(S.CreatePickup(366, 0, 0, 0));
	ASSERT_NE(pPickup, nullptr);
	pPickup->Grab(); // as a script's reference would
	S.RemovePickup(pPickup);
	EXPECT_EQ(CPickupPoolManager::Find(pPickup->GetID()), nullptr);
	EXPECT_EQ(pPickup->GetModel(), 366u); // still a whole record
	S.RemovePickup(pPickup);               // no longer in the table: ignored
	EXPECT_EQ(Sent(), (Lines{"SpawnPickup pickup 1 255", "DeletePickup pickup 1"}));
	pPickup->Drop();
}

// Every slot kind with a handle, called with a handle that must be ignored: nothing is written,
// nothing stored, nothing sent.
TEST_F(ServerFuncsTest, NullStaleAndWrongKindHandlesAreIgnored)
{
	CPlayerPool* pLive = CPlayerPoolManager::New(20);
	CVehiclePool* pLiveVehicle = CVehiclePoolManager::New();
	void* pGonePlayer = CPlayerPoolManager::New(21);
	void* pGoneVehicle = CVehiclePoolManager::New();
	void* pGonePickup = S.CreatePickup(1, 0, 0, 0);
	void* pGoneOwned = S.CreatePickupForPlayer(1, 0, 0, 0, pLive);
	CPlayerPoolManager::Remove(static_cast<CPlayerPool*>(pGonePlayer));
	CVehiclePoolManager::Remove(static_cast<CVehiclePool*>(pGoneVehicle));
	CPickupPoolManager::Remove(static_cast<CPickupPool*>(pGonePickup));
	CClientPickupPoolManager::Remove(static_cast<CPickupPool*>(pGoneOwned));
	ClearSent();

	const uint8_t kMark = 77;
	uint8_t uc = kMark;
	float f = 77.0f;
	char sz[128] = "mark";
	struct Kind {
		const char* name;
		std::vector<void*> handles;
	} kinds[] = {
		{"player", {nullptr, pGonePlayer, pLiveVehicle}},
		{"vehicle", {nullptr, pGoneVehicle, pLive}},
		{"pickup", {nullptr, pGonePickup, pGoneOwned, pLive}},
	};
	using Call = std::function<void(void*)>;
	const std::vector<Call> playerCalls = {
		[&](void* h) { S.GetPlayerHealth(h, &uc); },
		[&](void* h) { S.GetPlayerName(h, sz); },
		[&](void* h) { S.GetPlayerAngle(h, &f); },
		[&](void* h) { S.GetPlayerPos(h, &f, &f, &f); },
		[&](void* h) { S.GetPlayerIgnored(pLive, h, &uc); },
		[&](void* h) { S.GetPlayerIgnored(h, pLive, &uc); },
		[&](void* h) { S.SetPlayerHealth(h, 5); },
		[&](void* h) { S.SetPlayerIgnored(pLive, h, 1); },
		[&](void* h) { S.SetPlayerPos(h, 1, 1, 1, 0); },
		[&](void* h) { S.PutPlayerInVehicle(h, pLiveVehicle); },
		[&](void* h) { S.SendPlayerMessage(pLive, h, "x"); },
		[&](void* h) { S.MessagePlayer(h, "x"); },
		[&](void* h) { S.KickPlayer(h); },
		[&](void* h) { S.CreateMarkerForPlayer(h, 1, 0, 0, 0); },
		[&](void* h) { EXPECT_EQ(S.GetPlayerVehicle(h), nullptr); },
		[&](void* h) { EXPECT_EQ(S.CreatePickupForPlayer(1, 0, 0, 0, h), nullptr); },
		[&](void* h) { EXPECT_EQ(S.FindClientPickup(1, h), nullptr); },
	};
	const std::vector<Call> vehicleCalls = {
		[&](void* h) { S.GetVehicleHealth(h, &f); },
		[&](void* h) { S.GetVehicleAlarm(h, &uc); },
		[&](void* h) { S.SetVehicleHealth(h, 1); },
		[&](void* h) { S.SetVehicleRespawnData(h, 150, 1, 1, 1, 1, 1, 1); },
		[&](void* h) { S.RespawnVehicle(h); },
		[&](void* h) { S.RespawnVehicleForPlayer(h, pLive); },
		[&](void* h) { S.PutPlayerInVehicle(pLive, h); },
		[&](void* h) { EXPECT_EQ(S.GetVehicleDriver(h), nullptr); },
	};
	const std::vector<Call> pickupCalls = {
		[&](void* h) { S.IsPickupSpawned(h, &uc); },
		[&](void* h) { S.GetPickupPos(h, &f, &f, &f); },
		[&](void* h) { S.SetPickupModel(h, 2); },
		[&](void* h) { S.RemovePickup(h); },
		[&](void* h) { EXPECT_EQ(S.GetPickupOwner(h), nullptr); },
	};
	const std::vector<Call>* calls[] = {&playerCalls, &vehicleCalls, &pickupCalls};
	for (size_t k = 0; k < 3; ++k) {
		for (void* pHandle : kinds[k].handles) {
			for (size_t i = 0; i < calls[k]->size(); ++i) {
				SCOPED_TRACE(std::string(kinds[k].name) + " call " + std::to_string(i));
				(*calls[k])[i](pHandle);
				EXPECT_EQ(uc, kMark);
				EXPECT_EQ(f, 77.0f);
				EXPECT_STREQ(sz, "mark");
			}
		}
	}
	EXPECT_EQ(Sent(), Lines{});
	EXPECT_EQ(pLive->GetVehicle(), -1);
	EXPECT_FALSE(pLive->GetIgnored(21));
	EXPECT_EQ(pLiveVehicle->GetModel(), 0);
	EXPECT_EQ(pLiveVehicle->GetHealth(), 1000.0f);
	EXPECT_EQ(CClientPickupPoolManager::Count(20), 0u);
}

} // namespace
