/* A test plug-in for the real server: it prints a line for every vehicle entry and exit it is
   told of, with whether the player still reads as seated, and for every kill and death. Armed by
   a console line, it kicks a player (p_kick id) or moves it (p_setpos id) inside that player's
   next exit. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "plugin.h"

enum { ARMED_NONE, ARMED_KICK, ARMED_SETPOS };

static ServerFuncTable* server;
static int armed = ARMED_NONE;
static int armedPlayer = -1;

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
    uint8_t id = 255;
    (void)passenger;
    server->GetPlayerID(player, &id);
    server->PrintC("SEATS", 3, "plugin out [%s] [%u] %s", Nick(player, nick), VehicleID(vehicle),
                   server->GetPlayerVehicle(player) ? "seated" : "afoot");
    if (armed != ARMED_NONE && id == armedPlayer) {
        int action = armed;
        armed = ARMED_NONE;
        if (action == ARMED_KICK)
            server->KickPlayer(player);
        else
            server->SetPlayerPos(player, 1.0f, 2.0f, 3.0f, 0);
    }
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
    server->PrintC("SEATS", 3, "plugin death [%s]", Nick(player, nick));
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
    if (strcmp(command, "p_kick") == 0)
        armed = ARMED_KICK;
    else if (strcmp(command, "p_setpos") == 0)
        armed = ARMED_SETPOS;
    else
        return 0;
    armedPlayer = arguments ? atoi(arguments) : -1;
    server->PrintC("SEATS", 3, "plugin armed %s %d", command, armedPlayer);
    return 0;
}
