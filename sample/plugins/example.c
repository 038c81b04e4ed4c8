/* An example plug-in in C: greets joining players, keeps a chat rule, answers a console command
   and reports deaths. Built as Plugins/example.so; load it with <plugin>example</plugin> in
   server.conf or the console command "load_plugin example". */
#include <stdio.h>
#include <string.h>

#include "plugin.h"

/* The server's function table, valid from Initialize until the server stops. */
static ServerFuncTable* server;

static const char* const tag = "EXAMPLE";

int Initialize(ServerFuncTable* table)
{
    char name[128];
    server = table;
    server->GetServerName(name);
    server->PrintC(tag, 3, "loaded on \"%s\"", name);
    return 0; /* any other value refuses the load */
}

void Shutdown(void)
{
    if (server)
        server->PrintC2(tag, 3, "unloaded");
}

int PlayerJoin(void* player)
{
    char nick[24];
    char text[96];
    uint8_t players = 0;
    server->GetPlayerName(player, nick);
    server->GetPlayerCount(&players);
    snprintf(text, sizeof(text), "Welcome, %s! %u player(s) online.", nick, (unsigned)players);
    server->ClientMessage(player, text, 255, 200, 0);
    server->PrintC(tag, 3, "%s joined", nick);
    return 0;
}

/* A chat line that starts with '#' never reaches the others; the sender is told why. */
int PlayerChat(void* player, const char* text)
{
    if (text[0] != '#')
        return 0;
    server->PrivMessage(player, "Lines starting with # are kept off the chat.");
    return 1;
}

int PlayerDeath(void* player, uint8_t reason)
{
    char nick[24];
    server->GetPlayerName(player, nick);
    server->PrintC(tag, 3, "%s died (reason %u)", nick, (unsigned)reason);
    return 0;
}

/* "example" on the server console: the clock, the weather and who is online. */
int ConsoleInput(const char* command, const char* arguments)
{
    uint8_t hour = 0, minute = 0, weather = 0, count = 0, id;
    (void)arguments;
    if (strcmp(command, "example") != 0)
        return 0;
    server->GetTime(&hour, &minute);
    server->GetWeather(&weather);
    server->GetPlayerCount(&count);
    server->PrintC(tag, 3, "%02u:%02u, weather %u, %u player(s)", (unsigned)hour, (unsigned)minute,
                   (unsigned)weather, (unsigned)count);
    for (id = 0; id < 50; ++id) {
        void* player = server->FindPlayer(id);
        if (player) {
            char nick[24];
            int32_t score = 0;
            server->GetPlayerName(player, nick);
            server->GetPlayerScore(player, &score);
            server->PrintC(tag, 3, "  %u %s, score %d", (unsigned)id, nick, (int)score);
        }
    }
    return 0;
}
