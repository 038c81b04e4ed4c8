/* A test plug-in for the real server: it prints a line for every vehicle entry and exit it is
   told of, with whether the player still reads as seated, and for every kill and death. Armed by
   a console line, it kicks a player (p_kick id), moves it (p_setpos id) or puts it into a vehicle
   (p_put id vehicle) inside that player's next exit, or puts it into a vehicle inside its part
   (p_partput id vehicle); after a put-in it prints where the player sits. Inside the next move or
   health change of a player or of the vehicle it drives it moves that player or puts it into a
   vehicle (p_on pmove|phealth|vmove|vhealth setpos|put id vehicle). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "plugin.h"

enum { ARMED_NONE, ARMED_KICK, ARMED_SETPOS, ARMED_PUT, ARMED_PARTPUT };

static ServerFuncTable* server;
static int armed = ARMED_NONE;
static int armedPlayer = -1;
static int armedVehicle = 0;
/* The action armed for a sync event (p_on), apart from the one armed for an exit or part. */
static char onEvent[16];
static char onAction[16];
static int onPlayer = -1;
static int onVehicle = 0;

int Initialize(ServerFuncTable* table)
{
    server = table;
    return 0;
}

static const char* Nick(void* player, char* nick)
{
    nick[0] = '\0';
    server->GetPlayerName(player, nick);
    return nick;
}

static unsigned VehicleID(void* vehicle)
{
    uint8_t id = 0;
    server->GetVehicleID(vehicle, &id);
    return id;
}

/* The action armed for the player, taken once: in its part or in its exit. */
static int Take(void* player, int inPart)
{
    uint8_t id = 255;
    int action = armed;
    server->GetPlayerID(player, &id);
    if (action == ARMED_NONE || id != armedPlayer || (action == ARMED_PARTPUT) != inPart)
        return ARMED_NONE;
    armed = ARMED_NONE;
    return action;
}

static void PutIn(void* player)
{
    char nick[24];
    server->PutPlayerInVehicle(player, server->FindVehicle((uint8_t)armedVehicle));
    server->PrintC("SEATS", 3, "plugin put [%s] [%d] %s", Nick(player, nick), armedVehicle,
                   server->GetPlayerVehicle(player) ? "seated" : "afoot");
}

int PlayerEnterVehicle(void* player, void* vehicle, bool passenger)
{
    char nick[24];
    server->PrintC("SEATS", 3, "plugin in [%s] [%u] %s", Nick(player, nick), VehicleID(vehicle),
                   passenger ? "passenger" : "driver");
    return 0;
}

int PlayerExitVehicle(void* player, void* vehicle, bool passenger)
{
    char nick[24];
    (void)passenger;
    server->PrintC("SEATS", 3, "plugin out [%s] [%u] %s", Nick(player, nick), VehicleID(vehicle),
                   server->GetPlayerVehicle(player) ? "seated" : "afoot");
    switch (Take(player, 0)) {
    case ARMED_KICK: server->KickPlayer(player); break;
    case ARMED_SETPOS: server->SetPlayerPos(player, 1.0f, 2.0f, 3.0f, 0); break;
    case ARMED_PUT: PutIn(player); break;
    default: break;
    }
    return 0;
}

int PlayerPart(void* player, uint8_t reason)
{
    (void)reason;
    if (Take(player, 1) == ARMED_PARTPUT)
        PutIn(player);
    return 0;
}

/* The action armed for this event and player, taken once. */
static void OnSyncEvent(const char* event, void* player)
{
    char nick[24];
    uint8_t id = 255;
    if (!player || strcmp(event, onEvent) != 0)
        return;
    server->GetPlayerID(player, &id);
    if (id != onPlayer)
        return;
    onEvent[0] = '\0';
    if (strcmp(onAction, "setpos") == 0) {
        server->SetPlayerPos(player, 1.0f, 2.0f, 3.0f, 0);
        server->PrintC("SEATS", 3, "plugin setpos [%s] %s", Nick(player, nick),
                       server->GetPlayerVehicle(player) ? "seated" : "afoot");
    } else if (strcmp(onAction, "put") == 0) {
        server->PutPlayerInVehicle(player, server->FindVehicle((uint8_t)onVehicle));
        server->PrintC("SEATS", 3, "plugin put [%s] [%d] %s", Nick(player, nick), onVehicle,
                       server->GetPlayerVehicle(player) ? "seated" : "afoot");
    }
}

int PlayerMove(void* player, float oldX, float oldY, float oldZ, float x, float y, float z)
{
    (void)oldX, (void)oldY, (void)oldZ, (void)x, (void)y, (void)z;
    OnSyncEvent("pmove", player);
    return 0;
}

int PlayerHealthChange(void* player, uint8_t oldHealth, uint8_t health)
{
    (void)oldHealth, (void)health;
    OnSyncEvent("phealth", player);
    return 0;
}

int VehicleMove(void* vehicle, void* driver, float oldX, float oldY, float oldZ, float x, float y, float z)
{
    (void)vehicle, (void)oldX, (void)oldY, (void)oldZ, (void)x, (void)y, (void)z;
    OnSyncEvent("vmove", driver);
    return 0;
}

int VehicleHealthChange(void* vehicle, float oldHealth, float health)
{
    (void)oldHealth, (void)health;
    OnSyncEvent("vhealth", server->GetVehicleDriver(vehicle));
    return 0;
}

int PlayerKill(void* killer, void* victim, uint8_t reason, uint8_t bodyPart)
{
    char killerNick[24], victimNick[24];
    (void)reason;
    (void)bodyPart;
    server->PrintC("SEATS", 3, "plugin kill [%s] [%s]", Nick(killer, killerNick), Nick(victim, victimNick));
    return 0;
}

int PlayerDeath(void* player, uint8_t reason)
{
    char nick[24];
    (void)reason;
    server->PrintC("SEATS", 3, "plugin death [%s] %s", Nick(player, nick),
                   server->GetPlayerVehicle(player) ? "seated" : "afoot");
    return 0;
}

int PlayerExitSpectating(void* player)
{
    char nick[24];
    server->PrintC("SEATS", 3, "plugin unspec [%s]", Nick(player, nick));
    return 0;
}

int ConsoleInput(const char* command, const char* arguments)
{
    if (strcmp(command, "p_on") == 0) {
        onEvent[0] = onAction[0] = '\0';
        onPlayer = -1;
        onVehicle = 0;
        if (arguments)
            sscanf(arguments, "%15s %15s %d %d", onEvent, onAction, &onPlayer, &onVehicle);
        server->PrintC("SEATS", 3, "plugin armed p_on %s %s %d", onEvent, onAction, onPlayer);
        return 0;
    }
    if (strcmp(command, "p_kick") == 0)
        armed = ARMED_KICK;
    else if (strcmp(command, "p_setpos") == 0)
        armed = ARMED_SETPOS;
    else if (strcmp(command, "p_put") == 0)
        armed = ARMED_PUT;
    else if (strcmp(command, "p_partput") == 0)
        armed = ARMED_PARTPUT;
    else
        return 0;
    armedPlayer = -1;
    armedVehicle = 0;
    if (arguments)
        sscanf(arguments, "%d %d", &armedPlayer, &armedVehicle);
    server->PrintC("SEATS", 3, "plugin armed %s %d", command, armedPlayer);
    return 0;
}
