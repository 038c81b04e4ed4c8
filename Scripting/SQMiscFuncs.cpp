// The server's own script functions: console output, messages and announcements, time, kicks
// and bans, the advertised settings and game rules, lookups and geometry, a command to the
// remote consoles, and calling into another script.
#include "SQMiscFuncs.h"

#include <netkit/netkit.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "BanList.h"
#include "ConfigLoader.h"
#include "Console.h"
#include "MiscSendPackets.h"
#include "Net.h"
#include "NetSends.h"
#include "PlayerPool.h"
#include "SQArguments.h"
#include "SQBind.h"
#include "SQTypeBinds.h"
#include "ScriptArgs.h"
#include "Server.h"
#include "Squirrel.h"
#include "SquirrelMain.h"
#include "Utils.h"
#include "World.h"

namespace {

// The result, made in the calling script's VM; an instance that cannot be made is null.
SQInteger ReturnResult(HSQUIRRELVM v, const ScriptReturn& result)
{
	// bPushed starts true because the five plain kinds always push. The five instance kinds take
	// their push function's answer. An unknown kind pushes nothing, and returning 0 then leaves
	// the caller's stack as it was, which the script sees as null.
	bool bPushed = true;
	switch (result.iKind) {
	case SCRIPT_STRING: sq_pushstring(v, result.value.szText, -1); break;
	case SCRIPT_INTEGER: sq_pushinteger(v, result.value.llInteger); break;
	case SCRIPT_FLOAT: sq_pushfloat(v, result.value.fFloat); break;
	case SCRIPT_BOOL: sq_pushbool(v, result.value.bBool); break;
	case SCRIPT_POINTER: sq_pushuserpointer(v, result.value.pPointer); break;
	// The kind decides which pool type value.pPointer is cast to, so every ScriptReturn must pair
	// each pointer with the kind of its own pool.
	case SCRIPT_PLAYER: bPushed = push_Player(v, static_cast<CPlayerPool*>(result.value.pPointer)); break;
	case SCRIPT_VEHICLE: bPushed = push_Vehicle(v, static_cast<CVehiclePool*>(result.value.pPointer)); break;
	case SCRIPT_PICKUP: bPushed = push_Pickup(v, static_cast<CPickupPool*>(result.value.pPointer)); break;
	case SCRIPT_SOCKET: bPushed = push_Socket(v, static_cast<CSquirrelSockets*>(result.value.pPointer)); break;
	case SCRIPT_TIMER: bPushed = push_Timer(v, static_cast<CSquirrelTimers*>(result.value.pPointer)); break;
	default: bPushed = false; break;
	}
	// 1 tells Squirrel that the value on top of the stack is the result. 0 means there is no
	// result.
	return bPushed ? 1 : 0;
}

// False for null and for an empty string, so SendRconCommand refuses an argument that is missing
// or "".
bool HasText(const char* sz)
{
	return sz && sz[0];
}

// The number of script arguments ("this" not counted).
SQInteger ArgCount(HSQUIRRELVM v)
{
	// A call f(a, b) has a top of 3, so the count is 2 and the arguments sit at indices 2 and 3.
	return sq_gettop(v) - 1;
}

SQInteger ReturnUnsigned(HSQUIRRELVM v, uint32_t ui)
{
	// The unsigned 32-bit value is widened to SQInteger. A 64-bit SQInteger keeps every such value
	// non-negative.
	sq_pushinteger(v, static_cast<SQInteger>(ui));
	return 1;
}

// The numbered announcements: style 0 to the player alone, style 1 to every player.
void SendAnnouncement(CPlayerPool* pPlayer, const char* szText, SQInteger iStyle)
{
	// Any style other than 0 goes to Announce2. Callers get here only after ReadAnnouncement has
	// limited the style to 0 or 1.
	if (iStyle == 0)
		CNetSends::Announce(pPlayer, szText);
	else
		CNetSends::Announce2(pPlayer, szText);
}

// The text and the style of an announcement with iFixed arguments before the optional style;
// false for another count, a text that is no string or a style other than 0 and 1.
bool ReadAnnouncement(HSQUIRRELVM v, SQInteger iFixed, const char** pszText, SQInteger* piStyle)
{
	// Every value is read before the count is checked, and the result is true only when the count,
	// the text and the style all hold. The style sits at index iFixed + 2 because arguments start
	// at index 2: AnnounceAll (iFixed 1) reads it from index 3, and Announce (iFixed 2) reads it
	// from index 4.
	SQInteger iArgs = ArgCount(v);
	*pszText = SQBind::GetString(v, 2);
	*piStyle = iArgs > iFixed ? SQBind::GetInteger(v, iFixed + 2) : 0;
	// With iFixed 1: ("hi") is true with style 0, ("hi", 1) is true with style 1, ("hi", 2) is
	// false, and ("hi", 1, 0) is false for its count.
	return (iArgs == iFixed || iArgs == iFixed + 1) && *pszText && (*piStyle == 0 || *piStyle == 1);
}

// A weapon id of the sync table (0-36), read whole so that 256 is not weapon 0.
bool ReadWeaponSyncID(HSQUIRRELVM v, uint8_t* pucWeapon)
{
	// i starts at 0 because sq_getinteger writes nothing for a value that is not a number, and
	// such a value then reads as weapon 0. A float is truncated, so 3.9 is weapon 3.
	SQInteger i = 0;
	sq_getinteger(v, 2, &i);
	if (i < 0 || i >= WEAPON_SYNC_IDS)
		return false;
	*pucWeapon = static_cast<uint8_t>(i);
	return true;
}

// The polygon of "InPoly" as its three forms give it.
using Polygon = std::vector<AreaPoints>;

// PolygonFromNumbers uses this for each coordinate, to decide whether the value replaces the one
// carried over.
bool IsNumber(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectType type = sq_gettype(v, idx);
	return type == OT_INTEGER || type == OT_FLOAT;
}

// x1, y1, x2, y2... from idx on: an even count of at least six; a value that is not a number
// repeats the one before it for the same coordinate.
bool PolygonFromNumbers(HSQUIRRELVM v, SQInteger idx, Polygon* pPolygon)
{
	// The values run from idx to the top, inclusive. InPoly(x, y, 0, 0, 10, 0, 0, 10) has a top of
	// 9 and idx 4, so it holds 6 values and makes three vertices. Seven values are refused rather
	// than read as half a vertex.
	SQInteger iValues = sq_gettop(v) - idx + 1;
	if (iValues < 6 || iValues % 2 != 0)
		return false;
	AreaPoints last;
	// In that example idx steps through 4, 6 and 8 and stops at 10. The even count keeps idx + 1
	// within the top on every pass.
	for (; idx < sq_gettop(v); idx += 2) {
		if (IsNumber(v, idx))
			last.x = SQBind::GetFloat(v, idx);
		if (IsNumber(v, idx + 1))
			last.y = SQBind::GetFloat(v, idx + 1);
		pPolygon->push_back(last);
	}
	return true;
}

// "x1,y1,x2,..." within its first 511 characters, empty fields skipped.
bool PolygonFromText(const char* szText, Polygon* pPolygon)
{
	// The 511-character cut comes before splitting, so a number that crosses it is read only in
	// part. "1,2,,3" yields 1, 2 and 3: the empty field between the commas gives end == start and
	// is skipped.
	std::string strText(szText, strnlen(szText, 511));
	std::vector<float> vecValues;
	size_t start = 0;
	// Using <= lets the field after the last comma be read. A trailing comma leaves start at the
	// size, reads nothing and moves start past the end.
	while (start <= strText.size()) {
		size_t end = std::min(strText.find(',', start), strText.size());
		// strtof gives 0 for a field that holds no number, so "a,b" counts as the point 0, 0.
		if (end > start)
			vecValues.push_back(strtof(strText.substr(start, end - start).c_str(), nullptr));
		start = end + 1;
	}
	// Values pair up in order and an odd last value is dropped. Seven values make three vertices,
	// and fewer than six give false.
	for (size_t i = 0; i + 1 < vecValues.size(); i += 2)
		pPolygon->emplace_back(vecValues[i], vecValues[i + 1]);
	return pPolygon->size() >= 3;
}

// [x1, y1, x2, ...] at idx.
bool PolygonFromArray(HSQUIRRELVM v, SQInteger idx, Polygon* pPolygon)
{
	// An array of seven elements gives the pairs at 0-1, 2-3 and 4-5, and the seventh element is
	// dropped.
	SQInteger iLength = sq_getsize(v, idx);
	for (SQInteger i = 0; i + 1 < iLength; i += 2) {
		// Zeroed so that an element sq_get cannot fetch counts as 0.
		float f[2] = {};
		for (SQInteger j = 0; j < 2; ++j) {
			// idx is a positive index, so it still names the array after the key is pushed. sq_get
			// puts the element in the key's place, and the pop restores the stack.
			sq_pushinteger(v, i + j);
			if (SQ_SUCCEEDED(sq_get(v, idx))) {
				f[j] = SQBind::GetFloat(v, -1);
				sq_pop(v, 1);
			}
		}
		pPolygon->emplace_back(f[0], f[1]);
	}
	return pPolygon->size() >= 3;
}

} // namespace

SQInteger CSQMiscFuncs::Print(HSQUIRRELVM v)
{
	// The script gets true whether or not console output is on.
	if (CConfigLoader::GetOutputConsole())
		CConsole::PrintC2("SCRIPT", COLOUR_CYAN, SQBind::GetString(v, 2));
	return SQBind::Return(v, true);
}

// Messages and announcements.

SQInteger CSQMiscFuncs::Message(HSQUIRRELVM v)
{
	const char* szText = SQBind::GetString(v, 2);
	// The same text goes to both senders, and the result is true whatever either of them does.
	CMiscSendPackets::AdminChat(255, szText);
	CNetSends::AdminChat(szText);
	return SQBind::Return(v, true);
}

SQInteger CSQMiscFuncs::MessagePlayer(HSQUIRRELVM v)
{
	// The player is the second argument, after the text at index 2. The text is read only inside
	// the callback, once a player has been found.
	return ForPlayer(v, 3, [v](CPlayerPool* pPlayer) {
		CNetSends::AdminChatToPlayer(pPlayer->GetPlayerID(), SQBind::GetString(v, 2));
	});
}

SQInteger CSQMiscFuncs::MessageAllExcept(HSQUIRRELVM v)
{
	return ForPlayer(v, 3, [v](CPlayerPool* pPlayer) {
		CNetSends::AdminChatAllExcept(pPlayer->GetPlayerID(), SQBind::GetString(v, 2));
	});
}

SQInteger CSQMiscFuncs::PrivMessage(HSQUIRRELVM v)
{
	return ForPlayer(v, 3, [v](CPlayerPool* pPlayer) {
		// This addresses the player by GetID, while the two admin-chat functions above use
		// GetPlayerID.
		CNetSends::AdminMsg(pPlayer->GetID(), SQBind::GetString(v, 2));
	});
}

SQInteger CSQMiscFuncs::PrivMessageAll(HSQUIRRELVM v)
{
	const char* szText = SQBind::GetString(v, 2);
	// The text is read once, before the walk, and the same pointer is sent to each player that
	// ForEach visits.
	CPlayerPoolManager::ForEach([szText](CPlayerPool* pPlayer) { CNetSends::AdminMsg(pPlayer->GetID(), szText); });
	return SQBind::Return(v, true);
}

SQInteger CSQMiscFuncs::Announce(HSQUIRRELVM v)
{
	const char* szText = nullptr;
	SQInteger iStyle = 0;
	// A bad count, text or style gives false before the player argument is looked at.
	if (!ReadAnnouncement(v, 2, &szText, &iStyle))
		return SQBind::Return(v, false);
	return ForPlayer(v, 3, [&](CPlayerPool* pPlayer) { SendAnnouncement(pPlayer, szText, iStyle); });
}

SQInteger CSQMiscFuncs::AnnounceAll(HSQUIRRELVM v)
{
	const char* szText = nullptr;
	SQInteger iStyle = 0;
	if (!ReadAnnouncement(v, 1, &szText, &iStyle))
		return SQBind::Return(v, false);
	CPlayerPoolManager::ForEach([&](CPlayerPool* pPlayer) { SendAnnouncement(pPlayer, szText, iStyle); });
	return SQBind::Return(v, true);
}

SQInteger CSQMiscFuncs::SendPlayerMessage(HSQUIRRELVM v)
{
	CPlayerPool* pFrom = nullptr;
	CPlayerPool* pTo = nullptr;
	// If either operand fails to read, the call ends with InvalidInstance's result, and pTo is not
	// read when pFrom fails. Operands that read but come back null give false instead.
	if (!GetPlayerOperand(v, 2, &pFrom) || !GetPlayerOperand(v, 3, &pTo))
		return SQBind::InvalidInstance(v);
	if (!pFrom || !pTo)
		return SQBind::Return(v, false);
	CNetSends::ChatToPlayer(pTo, pFrom, SQBind::GetString(v, 4));
	return SQBind::Return(v, true);
}

SQInteger CSQMiscFuncs::ClientMessage(HSQUIRRELVM v)
{
	return ForPlayer(v, 3, [v](CPlayerPool* pPlayer) {
		// The colour is three bytes at indices 4 to 6, after the text and the player.
		// ClientMessageToAll has no player argument, so its colour starts at index 3.
		CNetSends::ClientMessage(pPlayer->GetID(), SQBind::GetString(v, 2),
		                         CUtils::RGBToDWORD(GetByte(v, 4), GetByte(v, 5), GetByte(v, 6)));
	});
}

SQInteger CSQMiscFuncs::ClientMessageToAll(HSQUIRRELVM v)
{
	CNetSends::ClientMessageToAll(SQBind::GetString(v, 2),
	                              CUtils::RGBToDWORD(GetByte(v, 3), GetByte(v, 4), GetByte(v, 5)));
	return SQBind::Return(v, true);
}

SQInteger CSQMiscFuncs::SendRconCommand(HSQUIRRELVM v)
{
	const char* szCommand = SQBind::GetString(v, 2);
	const char* szText = SQBind::GetString(v, 3);
	if (!HasText(szCommand) || !HasText(szText))
		return SQBind::Return(v, false);
	CMiscSendPackets::RconCommand(szCommand, szText);
	return SQBind::Return(v, true);
}

// Time.

SQInteger CSQMiscFuncs::GetTickCount(HSQUIRRELVM v)
{
	return ReturnUnsigned(v, netkit::GetTime());
}

SQInteger CSQMiscFuncs::GetTime(HSQUIRRELVM v)
{
	// Seconds since the epoch from the C library clock, which is a different clock from the tick
	// count above.
	sq_pushinteger(v, static_cast<SQInteger>(time(nullptr)));
	return 1;
}

// Scripts run on two threads: the reentrant forms only.
SQInteger CSQMiscFuncs::GetFullTime(HSQUIRRELVM v)
{
	// Any argument gives null. asctime_r needs a buffer of at least 26 bytes, which 64 covers, and
	// its text ends with a newline that is returned with it.
	if (ArgCount(v) != 0)
		return 0;
	time_t now = time(nullptr);
	struct tm local;
	char szText[64];
	if (!localtime_r(&now, &local) || !asctime_r(&local, szText))
		return 0;
	return SQBind::Return(v, szText);
}

// Kicks and bans.

// Inside "onPlayerPart" the player is still connected but already leaving: a kick is false
// (nothing to kick), a ban still bans the address.
SQInteger CSQMiscFuncs::KickPlayer(HSQUIRRELVM v)
{
	return WithPlayer(v, 2, [v](CPlayerPool* pPlayer) {
		return SQBind::Return(v, CNetSends::KickPlayer(pPlayer->GetID()));
	});
}

SQInteger CSQMiscFuncs::BanPlayer(HSQUIRRELVM v)
{
	return WithPlayer(v, 2, [v](CPlayerPool* pPlayer) {
		return SQBind::Return(v, CNetSends::BanPlayer(pPlayer->GetID()));
	});
}

SQInteger CSQMiscFuncs::BanIP(HSQUIRRELVM v)
{
	return SQBind::Return(v, CBanList::AddToBanList(SQBind::GetString(v, 2)));
}

SQInteger CSQMiscFuncs::UnbanIP(HSQUIRRELVM v)
{
	return SQBind::Return(v, CBanList::RemoveFromBanList(SQBind::GetString(v, 2)));
}

// The advertised settings and the game rules.

SQInteger CSQMiscFuncs::GetServerName(HSQUIRRELVM v)
{
	return SQBind::Return(v, CConfigLoader::GetServerName());
}

SQInteger CSQMiscFuncs::SetServerName(HSQUIRRELVM v)
{
	return SQBind::Return(v, CWorld::SetServerName(SQBind::GetString(v, 2), true));
}

SQInteger CSQMiscFuncs::GetGamemodeName(HSQUIRRELVM v)
{
	return SQBind::Return(v, CConfigLoader::GetGamemodeName());
}

SQInteger CSQMiscFuncs::SetGamemodeName(HSQUIRRELVM v)
{
	return SQBind::Return(v, CWorld::SetGamemodeName(SQBind::GetString(v, 2)));
}

SQInteger CSQMiscFuncs::GetMapName(HSQUIRRELVM v)
{
	char szMap[SERVER_INFO_MAP_SIZE];
	CWorld::GetMapName(szMap);
	return SQBind::Return(v, static_cast<const char*>(szMap));
}

SQInteger CSQMiscFuncs::SetMapName(HSQUIRRELVM v)
{
	return SQBind::Return(v, CWorld::SetMapName(SQBind::GetString(v, 2)));
}

SQInteger CSQMiscFuncs::GetPassword(HSQUIRRELVM v)
{
	return SQBind::Return(v, CConfigLoader::GetPassword());
}

// A number must not open the server: only no argument at all means "no password".
SQInteger CSQMiscFuncs::SetPassword(HSQUIRRELVM v)
{
	if (ArgCount(v) == 0)
		return SQBind::Return(v, CNet::SetPassword("none"));
	if (ArgCount(v) != 1 || sq_gettype(v, 2) != OT_STRING)
		return SQBind::Return(v, false);
	return SQBind::Return(v, CNet::SetPassword(SQBind::GetString(v, 2)));
}

SQInteger CSQMiscFuncs::GetMaxPlayers(HSQUIRRELVM v)
{
	// The braces select the int overload of Return. Brace initialisation also refuses to compile
	// if the getter's type would narrow into int.
	return SQBind::Return(v, int{CConfigLoader::GetMaxPlayers()});
}

SQInteger CSQMiscFuncs::SetMaxPlayers(HSQUIRRELVM v)
{
	// A value that sq_getinteger cannot read stays 0, so it gives false along with 0 and
	// negatives. Anything above WORLD_MAX_PLAYERS is clamped to that value rather than refused.
	SQInteger iLimit = 0;
	sq_getinteger(v, 2, &iLimit);
	if (iLimit < 1)
		return SQBind::Return(v, false);
	CWorld::SetMaxPlayers(static_cast<uint32_t>(std::min<SQInteger>(iLimit, WORLD_MAX_PLAYERS)));
	return SQBind::Return(v, true);
}

SQInteger CSQMiscFuncs::GetPlayers(HSQUIRRELVM v)
{
	return SQBind::Return(v, int{CPlayerPoolManager::Count()});
}

// This defines the getter and setter that the header declared through SQBIND_DECLARE_GET_SET for
// each rule. The new value is read with GetBool and stored through CConfigLoader::Set followed by
// the configuration's name, so FallEnabled goes through CConfigLoader::SetFallEnabled.
#define SCRIPT_DEFINE_RULE(name, config) \
	SCRIPT_DEFINE_CONFIG_GET_SET(CSQMiscFuncs, name, config, SQBind::GetBool, CConfigLoader::Set##config)
SCRIPT_RULE_SETTINGS(SCRIPT_DEFINE_RULE)
#undef SCRIPT_DEFINE_RULE

namespace {

// (player, class[, allowed]) with exactly the given count; classes 0-99.
template <class Fn>
SQInteger WithPlayerClass(HSQUIRRELVM v, SQInteger iArgs, Fn fn)
{
	// The class is read before the count is checked. The getter needs exactly 2 arguments and the
	// setter exactly 3, so class 100, or an extra argument, gives false before the player is
	// looked up. Because of the range check, narrowing to uint8_t loses nothing.
	SQInteger iClass = SQBind::GetInteger(v, 3);
	if (ArgCount(v) != iArgs || iClass < 0 || iClass >= static_cast<SQInteger>(SPAWN_CLASS_SLOTS))
		return SQBind::Return(v, false);
	return WithPlayer(v, 2, [&](CPlayerPool* pPlayer) { return fn(pPlayer, static_cast<uint8_t>(iClass)); });
}

} // namespace

SQInteger CSQMiscFuncs::GetSkinEnabledForPlayer(HSQUIRRELVM v)
{
	return WithPlayerClass(v, 2, [v](CPlayerPool* pPlayer, uint8_t ucClass) {
		return SQBind::Return(v, pPlayer->GetSkinAllowed(ucClass));
	});
}

SQInteger CSQMiscFuncs::SetSkinEnabledForPlayer(HSQUIRRELVM v)
{
	return WithPlayerClass(v, 3, [v](CPlayerPool* pPlayer, uint8_t ucClass) {
		// The allowed flag is the fourth value, at index 4, after the player and the class.
		pPlayer->SetSkinAllowed(ucClass, SQBind::GetBool(v, 4));
		return SQBind::Return(v, true);
	});
}

SQInteger CSQMiscFuncs::GetWeaponSync(HSQUIRRELVM v)
{
	uint8_t ucWeapon = 0;
	// False stands both for an id outside the table and for a weapon whose sync is off. The short
	// circuit keeps GetWeaponEnabled from ever seeing a bad id.
	return SQBind::Return(v, ReadWeaponSyncID(v, &ucWeapon) && CConfigLoader::GetWeaponEnabled(ucWeapon));
}

SQInteger CSQMiscFuncs::SetWeaponSync(HSQUIRRELVM v)
{
	uint8_t ucWeapon = 0;
	if (!ReadWeaponSyncID(v, &ucWeapon))
		return SQBind::Return(v, false);
	// Only an id that passed the range check reaches the configuration. The new state comes from
	// index 3.
	CConfigLoader::SetWeaponEnabled(ucWeapon, SQBind::GetBool(v, 3));
	return SQBind::Return(v, true);
}

// Lookups and geometry.

SQInteger CSQMiscFuncs::IsNum(HSQUIRRELVM v)
{
	return SQBind::Return(v, CUtils::IsNum(SQBind::GetString(v, 2)));
}

SQInteger CSQMiscFuncs::GetWeaponName(HSQUIRRELVM v)
{
	// The name comes from the death-reason table, indexed by the argument read as a byte.
	return SQBind::Return(v, CUtils::GetDeathReason(GetByte(v, 2)));
}

SQInteger CSQMiscFuncs::GetWeaponID(HSQUIRRELVM v)
{
	return SQBind::Return(v, int{CUtils::GetWeaponID(SQBind::GetString(v, 2))});
}

SQInteger CSQMiscFuncs::GetSkinName(HSQUIRRELVM v)
{
	return SQBind::Return(v, CUtils::GetSkinName(GetByte(v, 2)));
}

SQInteger CSQMiscFuncs::GetDistrictName(HSQUIRRELVM v)
{
	return SQBind::Return(v, CUtils::GetAreaName(SQBind::GetFloat(v, 2), SQBind::GetFloat(v, 3)));
}

SQInteger CSQMiscFuncs::GetDistance(HSQUIRRELVM v)
{
	return SQBind::Return(v, CUtils::DistanceFromPoint(SQBind::GetFloat(v, 2), SQBind::GetFloat(v, 3),
	                                                   SQBind::GetFloat(v, 4), SQBind::GetFloat(v, 5)));
}

// The polygon has as many vertices as the script gives: no fixed table to run past.
SQInteger CSQMiscFuncs::InPoly(HSQUIRRELVM v)
{
	// The form is chosen by the type of index 4, the first value after x and y. InPoly(0, 0,
	// "0,0,10,0,0,10") takes the text form and makes three vertices.
	if (ArgCount(v) < 3)
		return SQBind::Return(v, false);
	Polygon polygon;
	bool bShaped = false;
	switch (sq_gettype(v, 4)) {
	case OT_INTEGER:
	case OT_FLOAT: bShaped = PolygonFromNumbers(v, 4, &polygon); break;
	// The text and array forms hold the whole polygon in one argument, so any extra argument makes
	// the call false. The numbers form checks its own count.
	case OT_STRING: bShaped = ArgCount(v) == 3 && PolygonFromText(SQBind::GetString(v, 4), &polygon); break;
	case OT_ARRAY: bShaped = ArgCount(v) == 3 && PolygonFromArray(v, 4, &polygon); break;
	default: break;
	}
	if (!bShaped)
		return SQBind::Return(v, false);
	// Every form has already required three vertices, so the size handed over is at least 3.
	return SQBind::Return(v, CUtils::InPoly(SQBind::GetFloat(v, 2), SQBind::GetFloat(v, 3), polygon.size(),
	                                        polygon.data()));
}

SQInteger CSQMiscFuncs::FileExists(HSQUIRRELVM v)
{
	return SQBind::Return(v, CUtils::FileExists(SQBind::GetString(v, 2)));
}

// Script control.

SQInteger CSQMiscFuncs::CallFunc(HSQUIRRELVM v)
{
	// The names are read only when there are at least two arguments, and an empty script name is
	// never looked up, so both cases give false.
	SQInteger iTop = sq_gettop(v);
	const char* szScript = iTop >= 3 ? SQBind::GetString(v, 2) : nullptr;
	const char* szFunction = iTop >= 3 ? SQBind::GetString(v, 3) : nullptr;
	CSquirrel* pTarget = szScript && szScript[0] ? CSquirrelManager::Find(szScript) : nullptr;
	if (!pTarget || !szFunction)
		return SQBind::Return(v, false);
	if (!pTarget->PushFunction(szFunction))
		return 0; // missing, or that script is running a call already
	// The remaining arguments go into the target script in order, after the function has been
	// pushed there.
	for (SQInteger idx = 4; idx <= iTop; ++idx)
		PassScriptValue(v, idx, pTarget);
	// The call runs in the target's VM, and ReturnResult rebuilds its result in the caller's VM.
	return ReturnResult(v, pTarget->CallFunctionAndRetn());
}

SQInteger CSQMiscFuncs::Halt(HSQUIRRELVM v)
{
	CSquirrel* pScript = CSquirrel::Caller(v);
	// With no calling script found, the result is false and nothing is stopped.
	if (!pScript)
		return SQBind::Return(v, false);
	pScript->SetContinueProcessing(false);
	return SQBind::Return(v, true);
}

SQInteger CSQMiscFuncs::ReloadScripts(HSQUIRRELVM v)
{
	// Only the flag is set here. No script is reloaded within this call, which returns true at
	// once.
	bReloadScripts = true;
	return SQBind::Return(v, true);
}
