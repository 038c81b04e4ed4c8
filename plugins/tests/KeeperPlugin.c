/* A test plug-in for the real server: it bans a player named "PartBanPlugin" inside its own
   PlayerPart, and keeps the handles of a player named "Kept" (the player, its own pickup, the
   vehicle and the global pickup of its time) after it left. The console command "stale" calls
   through every kept handle and prints what came back, then what the live records hold. */
#include <stdio.h>
#include <string.h>

#include "plugin.h"

static ServerFuncTable* server;
static void* keptPlayer;
static void* keptOwn;
static void* keptVehicle;
static void* keptPickup;

int Initialize(ServerFuncTable* table)
{
    server = table;
    return 0;
}

static int Named(void* player, const char* name)
{
    char nick[24] = "";
    server->GetPlayerName(player, nick);
    return strcmp(nick, name) == 0;
}

/* Each joiner gets a pickup of its own; the line gives the ids the handles name. */
int PlayerJoin(void* player)
{
    char nick[24] = "";
    uint8_t id = 255, vehicleId = 0;
    uint32_t ownId = 0, pickupId = 0;
    void* own = server->CreatePickupForPlayer(370, 1, 2, 3, player);
    void* pickup = server->FindPickup(1);
    void* vehicle = server->FindVehicle(1);
    if (!pickup)
        pickup = server->CreatePickup(366, 4, 5, 6);
    server->GetPlayerName(player, nick);
    server->GetPlayerID(player, &id);
    server->GetPickupID(own, &ownId);
    server->GetPickupID(pickup, &pickupId);
    server->GetVehicleID(vehicle, &vehicleId);
    if (strcmp(nick, "Kept") == 0) {
        keptOwn = own;
        keptVehicle = vehicle;
        keptPickup = pickup;
    }
    server->PrintC("KEEPER", 3, "%s joined as %u, own pickup %u, vehicle %u, pickup %u", nick, (unsigned)id,
                  (unsigned)ownId, (unsigned)vehicleId, (unsigned)pickupId);
    return 0;
}

/* While PlayerPart runs the record is still there: the handle reads it and bans its address.
   The global pickup of the kept player's time goes, and a new one takes its id. */
int PlayerPart(void* player, uint8_t reason)
{
    char ip[16] = "";
    server->GetPlayerIP(player, ip);
    if (Named(player, "PartBanPlugin")) {
        server->BanPlayer(player);
        server->KickPlayer(player);
        server->PrintC("KEEPER", 3, "banned %s in its part (reason %u)", ip, (unsigned)reason);
    } else if (Named(player, "Kept")) {
        keptPlayer = player;
        server->RemovePickup(keptPickup);
        server->CreatePickup(367, 7, 8, 9);
        server->PrintC("KEEPER", 3, "kept a handle of %s", ip);
    }
    return 0;
}

static void CallThroughKept(void)
{
    char name[24] = "untouched";
    uint8_t id = 77, health = 77, vehicleModel = 77;
    int32_t cash = 77;
    float vehicleHealth = 77, x = 77, y = 77, z = 77;
    uint32_t ownModel = 77, pickupModel = 77;
    int found = 0;

    server->GetPlayerName(keptPlayer, name);
    server->GetPlayerID(keptPlayer, &id);
    server->GetPlayerHealth(keptPlayer, &health);
    server->GetPlayerCash(keptPlayer, &cash);
    server->GetPlayerPos(keptPlayer, &x, &y, &z);
    server->SetPlayerHealth(keptPlayer, 5);
    server->SetPlayerCash(keptPlayer, 5);
    server->SetPlayerScore(keptPlayer, 5);
    server->SetPlayerPos(keptPlayer, 5, 5, 5, 0);
    server->MessagePlayer(keptPlayer, "to the kept player");
    server->ClientMessage(keptPlayer, "to the kept player", 1, 2, 3);
    server->Announce(keptPlayer, "to the kept player");
    found += server->GetPlayerVehicle(keptPlayer) != NULL;
    found += server->FindClientPickup(1, keptPlayer) != NULL;
    found += server->CreatePickupForPlayer(371, 0, 0, 0, keptPlayer) != NULL;
    server->PrintC("KEEPER", 3, "stale player name [%s] id %u health %u cash %d pos %g finders %d", name,
                  (unsigned)id, (unsigned)health, (int)cash, x, found);

    server->GetVehicleHealth(keptVehicle, &vehicleHealth);
    server->GetVehicleModel(keptVehicle, &vehicleModel);
    server->SetVehicleHealth(keptVehicle, 5);
    server->SetVehiclePos(keptVehicle, 5, 5, 5);
    server->SetVehicleLocked(keptVehicle, 1);
    server->RespawnVehicle(keptVehicle);
    found = server->GetVehicleDriver(keptVehicle) != NULL;
    server->PrintC("KEEPER", 3, "stale vehicle health %g model %u finders %d", vehicleHealth, (unsigned)vehicleModel,
                  found);

    server->GetPickupModel(keptPickup, &pickupModel);
    server->GetPickupModel(keptOwn, &ownModel);
    server->SetPickupModel(keptPickup, 5);
    server->SetPickupPos(keptOwn, 5, 5, 5);
    server->SetPickupRespawnTime(keptPickup, 5);
    found = (server->GetPickupOwner(keptOwn) != NULL) + (server->GetPickupOwner(keptPickup) != NULL);
    server->RemovePickup(keptPickup);
    server->RemovePickup(keptOwn);
    server->PrintC("KEEPER", 3, "stale pickup model %u own model %u finders %d", (unsigned)pickupModel,
                  (unsigned)ownModel, found);

    /* Last, as a plug-in that means to throw the leaver out would. */
    server->KickPlayer(keptPlayer);
    server->BanPlayer(keptPlayer);
}

/* What the newcomers hold after the stale calls, through fresh handles, and a line to the
   player who joined after the kept one. */
static void ReportLive(void)
{
    char name[24] = "";
    uint8_t id = 255, health = 77;
    float vehicleHealth = 77;
    uint32_t ownModel = 77, pickupModel = 77;
    void* player = server->FindPlayerByName("Newcomer");
    server->GetPlayerName(player, name);
    server->GetPlayerID(player, &id);
    server->GetPlayerHealth(player, &health);
    server->GetVehicleHealth(server->FindVehicle(1), &vehicleHealth);
    server->GetPickupModel(server->FindPickup(1), &pickupModel);
    server->GetPickupModel(server->FindClientPickup(1, player), &ownModel);
    server->PrintC("KEEPER", 3, "live player [%s] id %u health %u, vehicle health %g, pickup model %u, own model %u",
                  name, (unsigned)id, (unsigned)health, vehicleHealth, (unsigned)pickupModel, (unsigned)ownModel);
    server->ClientMessage(player, "stale calls done", 255, 255, 255);
}

int ConsoleInput(const char* command, const char* arguments)
{
    (void)arguments;
    if (strcmp(command, "stale") == 0) {
        CallThroughKept();
        ReportLive();
    }
    return 0;
}
