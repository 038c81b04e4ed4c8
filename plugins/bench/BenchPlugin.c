/* The plug-in of the call benchmark: its PlayerMove callback reads the moving player's position
   through the handle it is given, as a plug-in that watches players would. */
#include "plugin.h"

static ServerFuncTable* server;
static float total;

int Initialize(ServerFuncTable* table)
{
	server = table;
	return 0;
}

int PlayerMove(void* player, float oldX, float oldY, float oldZ, float newX, float newY, float newZ)
{
	float x = 0, y = 0, z = 0;
	(void)oldX, (void)oldY, (void)oldZ, (void)newX, (void)newY, (void)newZ;
	server->GetPlayerPos(player, &x, &y, &z);
	total += x;
	return 0;
}
