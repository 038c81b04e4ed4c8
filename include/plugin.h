/* The native plug-in interface: what a plug-in exports (Initialize, Shutdown and up to 41 event
   callbacks) and the table of 157 server functions that Initialize receives. Plain C with
   fixed-width types; the table's layout is frozen (see the asserts at the end). */
#ifndef GS_PLUGIN_H
#define GS_PLUGIN_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#define PLUGIN_STATIC_ASSERT(cond, text) static_assert(cond, text)
#else
#define PLUGIN_STATIC_ASSERT(cond, text) _Static_assert(cond, text)
#endif

#define PLUGIN_EXPORT __attribute__((visibility("default")))

/* Handles: a player, vehicle or pickup is passed as an opaque void*, the same value in callbacks
   and in the server functions. Null stands for none. A handle is not an address. It is valid for
   the length of the callback that delivered it and while its record stays in the world; the
   server ignores a call with a handle that names no live record, also once a new record has
   taken the old one's id. Texts are terminated and valid for the length of the call. */

/* The event callbacks, each optional, looked up by exactly these names.
   X(slot, name, parameters, arguments); the list is written over the three handle types so the
   server can read it with its record types. Every callback returns 0 for no objection; a
   non-zero result drops the message for PlayerChat, PlayerAction, PlayerTeamChat and PlayerPM and
   is ignored for every other callback. */
#define PLUGIN_CALLBACKS(X, PLAYER, VEHICLE, PICKUP) \
    X(1, ConsoleInput, (const char* command, const char* arguments), (command, arguments)) \
    X(2, TimeChange, (uint8_t hour, uint8_t minute), (hour, minute)) \
    X(3, WeatherChange, (uint8_t oldWeather, uint8_t newWeather), (oldWeather, newWeather)) \
    X(4, KeyStateChange, (uint8_t key, bool down), (key, down)) \
    X(5, PlayerConnect, (PLAYER player), (player)) \
    X(6, PlayerJoin, (PLAYER player), (player)) \
    X(7, PlayerPart, (PLAYER player, uint8_t reason), (player, reason)) \
    X(8, PlayerChat, (PLAYER player, const char* text), (player, text)) \
    X(9, PlayerAction, (PLAYER player, const char* text), (player, text)) \
    X(10, PlayerTeamChat, (PLAYER player, uint8_t team, const char* text), (player, team, text)) \
    X(11, PlayerPM, (PLAYER from, PLAYER to, const char* text), (from, to, text)) \
    X(12, PlayerFailedPM, (PLAYER from, uint8_t toId, const char* text), (from, toId, text)) \
    X(13, PlayerCommand, (PLAYER player, const char* command, const char* arguments), (player, command, arguments)) \
    X(14, PlayerRequestClass, (PLAYER player, uint8_t classId), (player, classId)) \
    X(15, PlayerSpawn, (PLAYER player, uint8_t classId), (player, classId)) \
    X(16, PlayerKill, (PLAYER killer, PLAYER victim, uint8_t reason, uint8_t bodyPart), (killer, victim, reason, bodyPart)) \
    X(17, PlayerTeamKill, (PLAYER killer, PLAYER victim, uint8_t reason, uint8_t bodyPart), (killer, victim, reason, bodyPart)) \
    X(18, PlayerDeath, (PLAYER player, uint8_t reason), (player, reason)) \
    X(19, PlayerVersion, (PLAYER player, uint8_t patchVersion), (player, patchVersion)) \
    X(20, PlayerEnterVehicle, (PLAYER player, VEHICLE vehicle, bool passenger), (player, vehicle, passenger)) \
    X(21, PlayerExitVehicle, (PLAYER player, VEHICLE vehicle, bool passenger), (player, vehicle, passenger)) \
    X(22, PlayerStartSpectating, (PLAYER player), (player)) \
    X(23, PlayerExitSpectating, (PLAYER player), (player)) \
    X(24, PlayerRconLogin, (PLAYER player), (player)) \
    X(25, PlayerRconLoginAttempt, (PLAYER player, const char* attempt), (player, attempt)) \
    X(26, PlayerRequestAmmunation, (PLAYER player, uint8_t shopId), (player, shopId)) \
    X(27, PlayerRequestAmmuWeapon, (PLAYER player, uint8_t shopId, uint32_t weaponSlot), (player, shopId, weaponSlot)) \
    X(28, PlayerFall, (PLAYER player), (player)) \
    X(29, PlayerCrashDump, (PLAYER player, uint32_t code), (player, code)) \
    X(30, PlayerHealthChange, (PLAYER player, uint8_t oldHealth, uint8_t newHealth), (player, oldHealth, newHealth)) \
    X(31, PlayerArmourChange, (PLAYER player, uint8_t oldArmour, uint8_t newArmour), (player, oldArmour, newArmour)) \
    X(32, PlayerWeaponChange, (PLAYER player, uint8_t oldWeapon, uint8_t newWeapon), (player, oldWeapon, newWeapon)) \
    X(33, PlayerCashChange, (PLAYER player, int32_t oldCash, int32_t newCash), (player, oldCash, newCash)) \
    X(34, PlayerMove, (PLAYER player, float oldX, float oldY, float oldZ, float newX, float newY, float newZ), \
      (player, oldX, oldY, oldZ, newX, newY, newZ)) \
    X(35, PlayerScoreChange, (PLAYER player, int32_t oldScore, int32_t newScore), (player, oldScore, newScore)) \
    X(36, PickupRespawn, (PICKUP pickup), (pickup)) \
    X(37, PickupHit, (PLAYER player, PICKUP pickup), (player, pickup)) \
    X(38, PickupDestroy, (PICKUP pickup), (pickup)) \
    X(39, VehicleRespawn, (VEHICLE vehicle), (vehicle)) \
    X(40, VehicleHealthChange, (VEHICLE vehicle, float oldHealth, float newHealth), (vehicle, oldHealth, newHealth)) \
    X(41, VehicleMove, (VEHICLE vehicle, PLAYER driver, float oldX, float oldY, float oldZ, float newX, float newY, float newZ), \
      (vehicle, driver, oldX, oldY, oldZ, newX, newY, newZ))

#define PLUGIN_CALLBACK_COUNT 41

/* The server function table, slot by slot. F(slot, result, name, parameters) for plain functions,
   V(slot, result, name, parameters) for the three printf-style printers.
   Conventions of every slot:
   - a null handle, or one that names no live record, makes the call do nothing (getters leave their
     out-values unwritten, finders return null); with two handles both must be valid;
   - getters write through their pointers; flag getters write 0 or 1; flag setters take any non-zero
     value as on;
   - text getters write at most bound-1 characters and a terminator: the buffer must hold the bound
     (listen IP 16, server name 128, password 32, game mode 64, map 64, rcon password 32,
     player name 24, player IP 16);
   - message functions do nothing for an empty text;
   - every function takes the server's world lock, so a plug-in may call from a thread of its own.
   Colours of the printers are the console colour codes 0-8. */
#define PLUGIN_SERVER_FUNCS(F, V) \
    /* server settings */ \
    F(0, void, Shutdown, (void)) \
    F(1, void, GetListenPort, (uint16_t* port)) \
    F(2, void, GetListenIP, (char* buffer)) \
    F(3, void, GetServerName, (char* buffer)) \
    F(4, void, SetServerName, (const char* name)) \
    F(5, void, GetPassword, (char* buffer)) \
    F(6, void, SetPassword, (const char* password)) \
    F(7, void, GetGamemodeName, (char* buffer)) \
    F(8, void, SetGamemodeName, (const char* name)) \
    F(9, void, GetMapName, (char* buffer)) \
    F(10, void, SetMapName, (const char* name)) \
    F(11, void, GetRconEnabled, (uint8_t* enabled)) \
    F(12, void, GetRconPort, (uint16_t* port)) \
    F(13, void, GetRconPassword, (char* buffer)) \
    F(14, void, GetRconMaxUsers, (uint16_t* count)) \
    /* console printers */ \
    V(15, void, Print, (const char* format, int colour, ...)) \
    F(16, void, Print2, (const char* text, int colour)) \
    V(17, void, PrintC, (const char* tag, int colour, const char* format, ...)) \
    F(18, void, PrintC2, (const char* tag, int colour, const char* text)) \
    V(19, void, PrintTime, (const char* format, int colour, uint32_t delay, ...)) \
    /* messages, kick, ban */ \
    F(20, void, Message, (const char* text)) \
    F(21, void, MessagePlayer, (void* player, const char* text)) \
    F(22, void, MessageAllExcept, (void* player, const char* text)) \
    F(23, void, PrivMessage, (void* player, const char* text)) \
    F(24, void, ClientMessage, (void* player, const char* text, uint8_t r, uint8_t g, uint8_t b)) \
    F(25, void, ClientMessageToAll, (const char* text, uint8_t r, uint8_t g, uint8_t b)) \
    F(26, void, Announce, (void* player, const char* text)) \
    F(27, void, Announce2, (void* player, const char* text)) \
    F(28, void, SendPlayerMessage, (void* from, void* to, const char* text)) \
    F(29, void, KickPlayer, (void* player)) \
    F(30, void, BanPlayer, (void* player)) \
    /* clock, weather, markers, game settings */ \
    F(31, void, GetTime, (uint8_t* hour, uint8_t* minute)) \
    F(32, void, SetTime, (uint8_t hour, uint8_t minute)) \
    F(33, void, GetWeather, (uint8_t* weather)) \
    F(34, void, SetWeather, (uint8_t weather)) \
    F(35, void, GetTimeRate, (uint8_t* rate)) \
    F(36, void, SetTimeRate, (uint8_t rate)) \
    F(37, void, GetWeatherRate, (uint32_t* ms)) \
    F(38, void, SetWeatherRate, (uint32_t ms)) \
    F(39, void, GetFriendlyFire, (uint8_t* on)) \
    F(40, void, CreateMarker, (uint8_t marker, float x, float y, float z)) \
    F(41, void, CreateMarkerForPlayer, (void* player, uint8_t marker, float x, float y, float z)) \
    F(42, void, GetGravity, (float* gravity)) \
    F(43, void, SetGravity, (float gravity)) \
    F(44, void, GetGameSpeed, (float* speed)) \
    F(45, void, SetGameSpeed, (float speed)) \
    F(46, void, GetWaterLevel, (float* level)) \
    F(47, void, SetWaterLevel, (float level)) \
    F(48, void, GetTaxiBoostJump, (uint8_t* on)) \
    F(49, void, SetTaxiBoostJump, (uint8_t on)) \
    F(50, void, GetDriveOnWater, (uint8_t* on)) \
    F(51, void, SetDriveOnWater, (uint8_t on)) \
    F(52, void, GetFastSwitch, (uint8_t* on)) \
    F(53, void, SetFastSwitch, (uint8_t on)) \
    F(54, void, GetJumpSwitch, (uint8_t* on)) \
    F(55, void, SetJumpSwitch, (uint8_t on)) \
    F(56, void, GetDisableDriveby, (uint8_t* on)) \
    F(57, void, SetDisableDriveby, (uint8_t on)) \
    F(58, void, GetPerfectHandling, (uint8_t* on)) \
    F(59, void, SetPerfectHandling, (uint8_t on)) \
    F(60, void, GetFlyingCars, (uint8_t* on)) \
    F(61, void, SetFlyingCars, (uint8_t on)) \
    /* players */ \
    F(62, void*, FindPlayer, (uint8_t id)) \
    F(63, void*, FindPlayerByName, (const char* text)) \
    F(64, void, GetPlayerCount, (uint8_t* count)) \
    F(65, void, GetPlayerID, (void* player, uint8_t* id)) \
    F(66, void, IsPlayerSpawned, (void* player, uint8_t* spawned)) \
    F(67, void, GetPlayerName, (void* player, char* buffer)) \
    F(68, void, GetPlayerIP, (void* player, char* buffer)) \
    F(69, void, GetPlayerPing, (void* player, int16_t* ping)) \
    F(70, void, GetPlayerHealth, (void* player, uint8_t* health)) \
    F(71, void, SetPlayerHealth, (void* player, uint8_t health)) \
    F(72, void, GetPlayerArmour, (void* player, uint8_t* armour)) \
    F(73, void, SetPlayerArmour, (void* player, uint8_t armour)) \
    F(74, void, GetPlayerTeam, (void* player, uint8_t* team)) \
    F(75, void, SetPlayerTeam, (void* player, uint8_t team)) \
    F(76, void, GetPlayerSkin, (void* player, uint8_t* skin)) \
    F(77, void, SetPlayerSkin, (void* player, uint8_t skin)) \
    F(78, void, GetPlayerClassID, (void* player, uint8_t* classId)) \
    F(79, void, GetPlayerScore, (void* player, int32_t* score)) \
    F(80, void, SetPlayerScore, (void* player, int32_t score)) \
    F(81, void, GetPlayerCash, (void* player, int32_t* cash)) \
    F(82, void, SetPlayerCash, (void* player, int32_t cash)) \
    F(83, void, GetPlayerPos, (void* player, float* x, float* y, float* z)) \
    F(84, void, SetPlayerPos, (void* player, float x, float y, float z, uint8_t interior)) \
    F(85, void, SetPlayerLocalPos, (void* player, float x, float y, float z, uint8_t interior)) \
    F(86, void, GetPlayerAngle, (void* player, float* degrees)) \
    F(87, void, GetPlayerWeapon, (void* player, uint8_t* weapon)) \
    F(88, void, SetPlayerWeapon, (void* player, uint8_t weapon, uint32_t ammo)) \
    F(89, void, IsPlayerAdmin, (void* player, uint8_t* admin)) \
    F(90, void, GetPlayerControls, (void* player, uint8_t* on)) \
    F(91, void, SetPlayerControls, (void* player, uint8_t on)) \
    F(92, void*, GetPlayerVehicle, (void* player)) \
    F(93, void, PutPlayerInVehicle, (void* player, void* vehicle)) \
    F(94, void, SetPlayerMarker, (void* player, uint8_t marker)) \
    F(95, void, RemovePlayerMarker, (void* player)) \
    F(96, void, SetPlayerLocalMarker, (void* player, void* recipient, uint8_t marker)) \
    F(97, void, RemovePlayerLocalMarker, (void* player, void* recipient)) \
    F(98, void, GetPlayerSyncBlocked, (void* player, uint8_t* on)) \
    F(99, void, SetPlayerSyncBlocked, (void* player, uint8_t on)) \
    F(100, void, GetPlayerSyncBlockedTo, (void* player, void* other, uint8_t* on)) \
    F(101, void, SetPlayerSyncBlockedTo, (void* player, void* other, uint8_t on)) \
    F(102, void, GetPlayerWeaponSyncBlocked, (void* player, uint8_t* on)) \
    F(103, void, SetPlayerWeaponSyncBlocked, (void* player, uint8_t on)) \
    F(104, void, GetPlayerMuted, (void* player, uint8_t* on)) \
    F(105, void, SetPlayerMuted, (void* player, uint8_t on)) \
    F(106, void, GetPlayerIgnored, (void* player, void* other, uint8_t* on)) \
    F(107, void, SetPlayerIgnored, (void* player, void* other, uint8_t on)) \
    F(108, void, GetPlayerVelocity, (void* player, float* x, float* y, float* z)) \
    /* vehicles */ \
    F(109, void*, FindVehicle, (uint8_t id)) \
    F(110, void, GetVehicleCount, (uint8_t* count)) \
    F(111, void, GetVehicleID, (void* vehicle, uint8_t* id)) \
    F(112, void, IsVehicleSpawned, (void* vehicle, uint8_t* spawned)) \
    F(113, void, GetVehicleModel, (void* vehicle, uint8_t* model)) \
    F(114, void, GetVehiclePos, (void* vehicle, float* x, float* y, float* z)) \
    F(115, void, SetVehiclePos, (void* vehicle, float x, float y, float z)) \
    F(116, void, SetVehicleLocalPos, (void* vehicle, void* player, float x, float y, float z)) \
    F(117, void, GetVehicleAngle, (void* vehicle, float* angle)) \
    F(118, void, SetVehicleAngle, (void* vehicle, float angle)) \
    F(119, void, GetVehicleSpawnPos, (void* vehicle, float* x, float* y, float* z)) \
    F(120, void, SetVehicleSpawnPos, (void* vehicle, float x, float y, float z)) \
    F(121, void, GetVehicleSpawnAngle, (void* vehicle, float* angle)) \
    F(122, void, SetVehicleSpawnAngle, (void* vehicle, float angle)) \
    F(123, void, GetVehicleHealth, (void* vehicle, float* health)) \
    F(124, void, SetVehicleHealth, (void* vehicle, float health)) \
    F(125, void, GetVehicleColour1, (void* vehicle, uint8_t* colour)) \
    F(126, void, GetVehicleColour2, (void* vehicle, uint8_t* colour)) \
    F(127, void, HasVehicleBeenUsed, (void* vehicle, uint8_t* used)) \
    F(128, void, GetVehicleLastUsed, (void* vehicle, uint32_t* ms)) \
    F(129, void, RespawnVehicle, (void* vehicle)) \
    F(130, void, RespawnVehicleForPlayer, (void* vehicle, void* player)) \
    F(131, void, SetVehicleRespawnData, (void* vehicle, uint8_t model, float x, float y, float z, float angle, \
                                         uint8_t colour1, uint8_t colour2)) \
    F(132, void*, GetVehicleDriver, (void* vehicle)) \
    F(133, void, GetVehicleLocked, (void* vehicle, uint8_t* on)) \
    F(134, void, SetVehicleLocked, (void* vehicle, uint8_t on)) \
    F(135, void, GetVehicleVelocity, (void* vehicle, float* x, float* y, float* z)) \
    F(136, void, GetVehicleLights, (void* vehicle, uint8_t* on)) \
    F(137, void, SetVehicleLights, (void* vehicle, uint8_t on)) \
    F(138, void, GetVehicleAlarm, (void* vehicle, uint8_t* on)) \
    F(139, void, SetVehicleAlarm, (void* vehicle, uint8_t on)) \
    /* pickups */ \
    F(140, void*, CreatePickup, (uint32_t model, float x, float y, float z)) \
    F(141, void*, CreatePickupForPlayer, (uint32_t model, float x, float y, float z, void* player)) \
    F(142, void*, FindPickup, (uint32_t id)) \
    F(143, void*, FindClientPickup, (uint32_t id, void* player)) \
    F(144, void, RemovePickup, (void* pickup)) \
    F(145, void, GetPickupCount, (uint32_t* count)) \
    F(146, void, GetPickupID, (void* pickup, uint32_t* id)) \
    F(147, void, IsPickupSpawned, (void* pickup, uint8_t* spawned)) \
    F(148, void, GetPickupModel, (void* pickup, uint32_t* model)) \
    F(149, void, SetPickupModel, (void* pickup, uint32_t model)) \
    F(150, void, GetPickupPos, (void* pickup, float* x, float* y, float* z)) \
    F(151, void, SetPickupPos, (void* pickup, float x, float y, float z)) \
    F(152, void, GetPickupRespawnTime, (void* pickup, uint32_t* ms)) \
    F(153, void, SetPickupRespawnTime, (void* pickup, uint32_t ms)) \
    F(154, void, GetPickupOnceOnly, (void* pickup, uint8_t* on)) \
    F(155, void, SetPickupOnceOnly, (void* pickup, uint8_t on)) \
    F(156, void*, GetPickupOwner, (void* pickup))

#define PLUGIN_SERVER_FUNC_COUNT 157

#define PLUGIN_TABLE_FIELD(slot, result, name, params) result(*name) params;
typedef struct ServerFuncTable {
    PLUGIN_SERVER_FUNCS(PLUGIN_TABLE_FIELD, PLUGIN_TABLE_FIELD)
} ServerFuncTable;
#undef PLUGIN_TABLE_FIELD

/* Function types of the exports, e.g. PluginCallback_PlayerChat. */
#define PLUGIN_CALLBACK_TYPE(slot, name, params, args) typedef int (*PluginCallback_##name) params;
PLUGIN_CALLBACKS(PLUGIN_CALLBACK_TYPE, void*, void*, void*)
#undef PLUGIN_CALLBACK_TYPE
typedef int (*PluginInitialize)(ServerFuncTable* server);
typedef void (*PluginShutdown)(void);

/* The exports a plug-in defines. Initialize is required and returns 0 to accept the load; any
   other value refuses it. Shutdown is optional and runs just before the library is closed, also
   after a refusal: it must stop and join the plug-in's own threads. Both run without the
   server's lock. The server itself does not declare them. */
#ifndef PLUGIN_HOST
PLUGIN_EXPORT int Initialize(ServerFuncTable* server);
PLUGIN_EXPORT void Shutdown(void);
#define PLUGIN_CALLBACK_DECLARATION(slot, name, params, args) PLUGIN_EXPORT int name params;
PLUGIN_CALLBACKS(PLUGIN_CALLBACK_DECLARATION, void*, void*, void*)
#undef PLUGIN_CALLBACK_DECLARATION
#endif

/* The layout is the interface: slot n is the n-th pointer. */
PLUGIN_STATIC_ASSERT(sizeof(ServerFuncTable) == PLUGIN_SERVER_FUNC_COUNT * sizeof(void*),
                     "the server function table has 157 slots and nothing else");
#define PLUGIN_SLOT_CHECK(slot, result, name, params) \
    PLUGIN_STATIC_ASSERT(offsetof(ServerFuncTable, name) == (slot) * sizeof(void*), "slot of " #name);
PLUGIN_SERVER_FUNCS(PLUGIN_SLOT_CHECK, PLUGIN_SLOT_CHECK)
#undef PLUGIN_SLOT_CHECK
PLUGIN_STATIC_ASSERT(sizeof(bool) == 1, "bool parameters are one byte");
PLUGIN_STATIC_ASSERT(sizeof(float) == 4, "float parameters are 32-bit");

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* GS_PLUGIN_H */
