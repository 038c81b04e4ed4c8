// CSQMiscFuncs: the script global functions of the server itself: console output, messages and
// announcements, time, kicks and bans, the advertised settings and game rules, lookups and
// geometry, a command to the remote consoles, and script control.
#pragma once

#include <squirrel.h>

#include "SQBind.h"

// The game rules scripts read and change, stored only: the script's name, the configuration's.
#define SCRIPT_RULE_SETTINGS(X)                            \
	X(DeathmatchScoreboard, DeathmatchScoreB)              \
	X(DrivebyEnabled, DrivebyEnabled)                      \
	X(FallEnabled, FallEnabled)                            \
	X(DeathMessages, DeathMessages)

class CSQMiscFuncs {
public:
	static SQInteger Print(HSQUIRRELVM v);
	// "AdminChat" lines and private messages from the server.
	static SQInteger Message(HSQUIRRELVM v);
	static SQInteger MessagePlayer(HSQUIRRELVM v);
	static SQInteger MessageAllExcept(HSQUIRRELVM v);
	static SQInteger PrivMessage(HSQUIRRELVM v);
	static SQInteger PrivMessageAll(HSQUIRRELVM v);
	// Announce(text, player[, style]), AnnounceAll(text[, style]): style 0 or 1.
	static SQInteger Announce(HSQUIRRELVM v);
	static SQInteger AnnounceAll(HSQUIRRELVM v);
	static SQInteger SendPlayerMessage(HSQUIRRELVM v);
	static SQInteger ClientMessage(HSQUIRRELVM v);
	static SQInteger ClientMessageToAll(HSQUIRRELVM v);
	static SQInteger SendRconCommand(HSQUIRRELVM v);

	static SQInteger GetTickCount(HSQUIRRELVM v);
	static SQInteger GetTime(HSQUIRRELVM v);
	static SQInteger GetFullTime(HSQUIRRELVM v);

	static SQInteger KickPlayer(HSQUIRRELVM v);
	static SQInteger BanPlayer(HSQUIRRELVM v);
	// False, writing nothing, for an address that is not a ban address.
	static SQInteger BanIP(HSQUIRRELVM v);
	static SQInteger UnbanIP(HSQUIRRELVM v);

	static SQInteger GetServerName(HSQUIRRELVM v);
	static SQInteger SetServerName(HSQUIRRELVM v);
	static SQInteger GetGamemodeName(HSQUIRRELVM v);
	static SQInteger SetGamemodeName(HSQUIRRELVM v);
	static SQInteger GetMapName(HSQUIRRELVM v);
	static SQInteger SetMapName(HSQUIRRELVM v);
	static SQInteger GetPassword(HSQUIRRELVM v);
	// No argument or "none" removes the password; any argument but one text changes nothing.
	static SQInteger SetPassword(HSQUIRRELVM v);
	static SQInteger GetMaxPlayers(HSQUIRRELVM v);
	static SQInteger SetMaxPlayers(HSQUIRRELVM v);
	static SQInteger GetPlayers(HSQUIRRELVM v);
	SCRIPT_RULE_SETTINGS(SQBIND_DECLARE_GET_SET)
	static SQInteger GetSkinEnabledForPlayer(HSQUIRRELVM v);
	static SQInteger SetSkinEnabledForPlayer(HSQUIRRELVM v);
	static SQInteger GetWeaponSync(HSQUIRRELVM v);
	static SQInteger SetWeaponSync(HSQUIRRELVM v);

	static SQInteger IsNum(HSQUIRRELVM v);
	static SQInteger GetWeaponName(HSQUIRRELVM v);
	static SQInteger GetWeaponID(HSQUIRRELVM v);
	static SQInteger GetSkinName(HSQUIRRELVM v);
	static SQInteger GetDistrictName(HSQUIRRELVM v);
	// "DistanceFromPoint".
	static SQInteger GetDistance(HSQUIRRELVM v);
	// InPoly(x, y, x1, y1, x2, y2, ...), InPoly(x, y, "x1,y1,..."), InPoly(x, y, [x1, y1, ...]).
	static SQInteger InPoly(HSQUIRRELVM v);
	static SQInteger FileExists(HSQUIRRELVM v);

	// CallFunc(script, function, ...): the function's result in the other script.
	static SQInteger CallFunc(HSQUIRRELVM v);
	// Stops the event being delivered after the calling script.
	static SQInteger Halt(HSQUIRRELVM v);
	static SQInteger ReloadScripts(HSQUIRRELVM v);
};
