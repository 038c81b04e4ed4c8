// The script class Player and the player global functions: an instance names a player id and
// finds the player afresh at every use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <squirrel.h>
#include <sqclassdecl.h>

class CPlayerPool;

extern const SquirrelClassDecl g_PlayerDecl;

class CSQPlayerFuncs {
public:
	// FindPlayer(id or text): by id, or the first nick (ids ascending) holding the text.
	static SQInteger FindPlayer(HSQUIRRELVM v);
	// SetPlayerDesyncedPos(player, vector): moves the player as only that player sees it.
	static SQInteger SetPlayerDesyncedPos(HSQUIRRELVM v);
};

// Pushes a Player instance naming the player's id; false, with nothing pushed, for null or
// when the root table no longer holds our class.
bool push_Player(HSQUIRRELVM v, const CPlayerPool* pPlayer);

// The id a Player instance at idx names. False when the value is not an instance of Player
// or wraps nothing (an instance the script made by calling the class).
bool GetPlayerInstanceID(HSQUIRRELVM v, SQInteger idx, uint8_t* pucID);

// An operand read as a Player: false for a value of another kind or class (the caller raises
// "invalid instance type"); otherwise *ppPlayer is the connected player it names, or null.
bool GetPlayerOperand(HSQUIRRELVM v, SQInteger idx, CPlayerPool** ppPlayer);

// Instances are handed out only to code past its script's top level: top-level code of a
// script still loading gets null where an entity would come back.
bool CallerHasLoaded(HSQUIRRELVM v);

// The Player property names: the readable ones, or the assignable ones.
std::vector<std::string> PlayerPropertyNames(bool bAssignable);
