/* A test plug-in for the real server's start-up. Built with STARTUP_WAIT, Initialize prints
   "<name> loading" and works until the test lets it go (a file <name>.go in the server's folder,
   at most 20 s) before it sets up its guard: with STARTUP_PASSWORD it sets that join password,
   with STARTUP_GATE its PlayerJoin kicks every name but that one. Every build prints the
   PlayerConnect and PlayerJoin it hears. */
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "plugin.h"

static ServerFuncTable* server;

int Initialize(ServerFuncTable* table)
{
    server = table;
#ifdef STARTUP_WAIT
    struct timespec pause = {0, 10 * 1000 * 1000};
    int waited = 0;
    server->PrintC("STARTUP", 3, "%s loading", STARTUP_NAME);
    while (access(STARTUP_NAME ".go", F_OK) != 0 && waited++ < 2000)
        nanosleep(&pause, NULL);
#endif
#ifdef STARTUP_PASSWORD
    server->SetPassword(STARTUP_PASSWORD);
#endif
    server->PrintC("STARTUP", 3, "%s ready", STARTUP_NAME);
    return 0;
}

int PlayerConnect(void* player)
{
    uint8_t id = 255;
    server->GetPlayerID(player, &id);
    server->PrintC("STARTUP", 3, "%s heard PlayerConnect %u", STARTUP_NAME, (unsigned)id);
    return 0;
}

int PlayerJoin(void* player)
{
    char nick[24] = "";
    server->GetPlayerName(player, nick);
    server->PrintC("STARTUP", 3, "%s heard PlayerJoin %s", STARTUP_NAME, nick);
#ifdef STARTUP_GATE
    if (strcmp(nick, STARTUP_GATE) != 0)
        server->KickPlayer(player);
#endif
    return 0;
}
