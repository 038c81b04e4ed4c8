// The Player script class and the player global functions. Every member finds the player by
// the id its instance names; a change with a plug-in callback and a script event raises both
// first (the handlers still read the old value), then stores and tells the clients.
#include "SQPlayer.h"

#include "Callbacks.h"
#include "Events.h"
#include "NetSends.h"
#include "PlayerPool.h"
#include "PlayerRef.h"
#include "Protocol.h"
#include "SQBind.h"
#include "SQProperties.h"
#include "SQTypeBinds.h"
#include "SQVector.h"
#include "SQVehicle.h"
#include "SpawnPool.h"
#include "Squirrel.h"
#include "Utils.h"
#include "VehiclePool.h"

namespace {

// Keeps the low 8 bits of a script integer through the conversion to uint8_t. For example, 300
// becomes 44 and -1 becomes 255. Health, armour, skin, team, weapon, marker, interior and drunk
// values all pass through it.
uint8_t Low8(int i)
{
	return static_cast<uint8_t>(i);
}

// A player handed to this script, or null when there is none or the script is still loading.
SQInteger ReturnPlayer(HSQUIRRELVM v, CPlayerPool* pPlayer)
{
	// The checks run in order: a null player pushes nothing, a caller still in its top-level code
	// gets nothing, and only then is an instance pushed. A result of 1 tells Squirrel one value is
	// on the stack, while 0 leaves the script with null.
	return pPlayer && CallerHasLoaded(v) && push_Player(v, pPlayer) ? 1 : 0;
}

// Both run before the store and get the old value and the stored new one; once the player
// has left in one of them nothing more is done.
template <class Callback, class Store>
SQInteger ChangeWithEvents(HSQUIRRELVM v, CPlayerPool* pPlayer, Callback callback, const char* szEvent, int iOld,
                           int iNew, Store store)
{
	// The ref is taken before any handler runs, so a handler that disconnects or removes the
	// player is noticed. pPlayer must not be used once Gone() is true.
	CPlayerRef ref(pPlayer);
	// The plug-in callback goes first, the script event second and the store last, so both
	// handlers still see iOld in the record.
	callback(pPlayer, iOld, iNew);
	// A player removed by the callback ends the change with false, and the event and store never
	// run.
	if (ref.Gone())
		return SQBind::Return(v, false);
	RaisePlayerEvent(szEvent, pPlayer, iOld, iNew);
	// The same test after the script event: a handler that removed the player stops the store.
	if (ref.Gone())
		return SQBind::Return(v, false);
	// The store may also send to clients (cash, health, armour), so a value reaches the network
	// only after both handlers have let the player stay.
	store(pPlayer);
	return SQBind::Return(v, true);
}

using Property = ScriptProperty<CPlayerPool>;

// Each row runs only with a live record, because GetProperty yields null first when the player is
// gone. The braced int{} compiles only when the getter's type widens to int without narrowing.
const Property kReadable[] = {
	{"ID", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, int{p->GetID()}); }},
	{"Name", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, p->GetNick()); }},
	{"IP", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, p->GetIP()); }},
	{"Ping", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, int{p->GetPing()}); }},
	{"Health", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, int{p->GetHealth()}); }},
	{"Armour", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, int{p->GetArmour()}); }},
	{"Score", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, int{p->GetScore()}); }},
	{"Class", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, int{p->GetClassID()}); }},
	{"Team", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, int{p->GetTeam()}); }},
	{"Skin", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, int{p->GetSkin()}); }},
	{"Cash", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, int{p->GetCash()}); }},
	{"Weapon", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, int{p->GetWeapon()}); }},
	{"Keys", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, int{p->GetKeys()}); }},
	{"Vehicle",
	 [](HSQUIRRELVM v, CPlayerPool* p) -> SQInteger {
		 // A negative vehicle id means the player is in no vehicle, and the property reads null.
		 // The test also keeps the cast to uint32_t from turning -1 into a huge id.
		 if (p->GetVehicle() < 0)
			 return 0;
		 CVehiclePool* pVehicle = CVehiclePoolManager::Find(static_cast<uint32_t>(p->GetVehicle()));
		 // A vehicle no longer in its pool, or a caller still at its top level, reads null, just
		 // as in ReturnPlayer.
		 return pVehicle && CallerHasLoaded(v) && push_Vehicle(v, pVehicle) ? 1 : 0;
	 }},
	{"IsPassenger",
	 [](HSQUIRRELVM v, CPlayerPool* p) {
		 // A passenger is anyone in a vehicle whose passenger slot is not ENTRY_DRIVER. Outside a
		 // vehicle this is false, whatever the passenger field holds.
		 return SQBind::Return(v, p->GetVehicle() >= 0 && p->GetVehiclePassenger() != ENTRY_DRIVER);
	 }},
	{"IsAdmin", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, p->IsAdmin()); }},
	{"IsSpawned", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, p->GetSpawned()); }},
	// The record's flag is set while the player can move.
	{"IsFrozen", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, !p->GetFrozen()); }},
	{"IsMuted", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, p->GetMuted()); }},
	{"IsSyncBlocked", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, p->GetSyncBlocked()); }},
	{"IsWeaponSyncBlocked",
	 [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, p->GetWeaponSyncBlocked()); }},
	{"Pos", [](HSQUIRRELVM v, CPlayerPool* p) { return ReturnVector(v, p->GetX(), p->GetY(), p->GetZ()); }},
	{"Angle",
	 [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, CUtils::RotationToDegrees(p->GetRotation())); }},
	{"Seat", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, static_cast<int>(p->GetVehicleSeat())); }},
	{"SpawnPos",
	 [](HSQUIRRELVM v, CPlayerPool* p) -> SQInteger {
		 // The spawn position comes from the player's class entry in the spawn pool, not from the
		 // player record. An unknown class id reads null.
		 CSpawnPool* pClass = CSpawnPoolManager::Find(p->GetClassID());
		 return pClass ? ReturnVector(v, pClass->GetX(), pClass->GetY(), pClass->GetZ()) : 0;
	 }},
	{"DrivebyAbility", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, p->GetDrivebyAbility()); }},
	{"StuntMode", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, p->GetStuntBike()); }},
	{"ShootInAir", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, p->GetShootInAir()); }},
	{"Spikes", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, p->GetSpikes()); }},
	{"WantedLevel", [](HSQUIRRELVM v, CPlayerPool* p) { return SQBind::Return(v, int{p->GetWantedLevel()}); }},
	{"Velocity",
	 [](HSQUIRRELVM v, CPlayerPool* p) {
		 return ReturnVector(v, p->GetMoveSpeedX(), p->GetMoveSpeedY(), p->GetMoveSpeedZ());
	 }},
};

// An assigned value sits at stack slot 3, after "this" at 1 and the property name at 2.
int NewInteger(HSQUIRRELVM v)
{
	return SQBind::GetInteger(v, 3);
}
bool NewBool(HSQUIRRELVM v)
{
	return SQBind::GetBool(v, 3);
}

// Assignable properties, each storing and sending as its own row says.
const Property kAssignable[] = {
	{"Pos",
	 [](HSQUIRRELVM v, CPlayerPool* p) {
		 // A value that is not a Vector raises the invalid-instance error instead of returning
		 // false.
		 Vector* pPos = GetVectorInstance(v, 3);
		 if (!pPos)
			 return SQBind::InvalidInstance(v);
		 StorePosition(p, *pPos);
		 // Sends the just-stored position with interior 0.
		 CNetSends::SetPlayerPos(p->GetID(), 0);
		 return SQBind::Return(v, true);
	 }},
	// Clients learn scores from the score-and-ping reply.
	{"Score",
	 [](HSQUIRRELVM v, CPlayerPool* p) {
		 // iNew is captured by value, so the store writes what the script assigned even if a
		 // handler changed the score in between.
		 int iNew = NewInteger(v);
		 return ChangeWithEvents(v, p, CCallbacks::PlayerScoreChange, "onPlayerScoreChange", p->GetScore(), iNew,
		                         [iNew](CPlayerPool* q) { q->SetScore(iNew); });
	 }},
	{"Cash",
	 [](HSQUIRRELVM v, CPlayerPool* p) {
		 int iNew = NewInteger(v);
		 return ChangeWithEvents(v, p, CCallbacks::PlayerCashChange, "onPlayerCashChange", p->GetCash(), iNew,
		                         [iNew](CPlayerPool* q) {
			                         q->SetCash(iNew);
			                         CNetSends::SetPlayerCash(q->GetID());
		                         });
	 }},
	// Health and armour keep the low 8 bits, and that stored value is what every handler sees.
	{"Health",
	 [](HSQUIRRELVM v, CPlayerPool* p) {
		 // For example, assigning 300 stores 44, and the callback and event both get 44 as the new
		 // value.
		 uint8_t ucNew = Low8(NewInteger(v));
		 return ChangeWithEvents(v, p, CCallbacks::PlayerHealthChange, "onPlayerHealthChange", p->GetHealth(), ucNew,
		                         [ucNew](CPlayerPool* q) {
			                         q->SetHealth(ucNew);
			                         CNetSends::SetPlayerHealth(q->GetID());
		                         });
	 }},
	{"Armour",
	 [](HSQUIRRELVM v, CPlayerPool* p) {
		 uint8_t ucNew = Low8(NewInteger(v));
		 return ChangeWithEvents(v, p, CCallbacks::PlayerArmourChange, "onPlayerArmourChange", p->GetArmour(), ucNew,
		                         [ucNew](CPlayerPool* q) {
			                         q->SetArmour(ucNew);
			                         CNetSends::SetPlayerArmour(q->GetID());
		                         });
	 }},
	{"IsFrozen",
	 [](HSQUIRRELVM v, CPlayerPool* p) {
		 // The value is inverted: assigning true stores false in the record's flag, to match the
		 // inverted IsFrozen reader.
		 p->SetFrozen(!NewBool(v));
		 CNetSends::SetPlayerFrozen(p->GetID());
		 return SQBind::Return(v, true);
	 }},
	{"IsMuted",
	 [](HSQUIRRELVM v, CPlayerPool* p) {
		 // Mute and the two sync blocks are only stored; nothing is sent to clients here.
		 p->SetMuted(NewBool(v));
		 return SQBind::Return(v, true);
	 }},
	{"IsSyncBlocked",
	 [](HSQUIRRELVM v, CPlayerPool* p) {
		 p->SetSyncBlocked(NewBool(v));
		 return SQBind::Return(v, true);
	 }},
	{"IsWeaponSyncBlocked",
	 [](HSQUIRRELVM v, CPlayerPool* p) {
		 p->SetWeaponSyncBlocked(NewBool(v));
		 return SQBind::Return(v, true);
	 }},
	// The put-in-vehicle sender does the stores, the events and the send, and refuses a
	// vehicle another player drives.
	{"Vehicle",
	 [](HSQUIRRELVM v, CPlayerPool* p) {
		 CVehiclePool* pVehicle = nullptr;
		 if (!GetVehicleOperand(v, 3, &pVehicle))
			 return SQBind::InvalidInstance(v);
		 // A value of another class is an error, and a vehicle that is gone gives false without
		 // calling the sender. Otherwise the result is the sender's own success.
		 return SQBind::Return(v, pVehicle && CNetSends::PutPlayerInVehicle(p->GetID(), pVehicle->GetID()));
	 }},
	{"DrivebyAbility",
	 [](HSQUIRRELVM v, CPlayerPool* p) {
		 p->SetDrivebyAbility(NewBool(v));
		 CNetSends::SetDrivebyAbility(p->GetID());
		 return SQBind::Return(v, true);
	 }},
	{"Skin",
	 [](HSQUIRRELVM v, CPlayerPool* p) {
		 p->SetSkin(Low8(NewInteger(v)));
		 CNetSends::SetPlayerSkin(p->GetID());
		 return SQBind::Return(v, true);
	 }},
	{"StuntMode",
	 [](HSQUIRRELVM v, CPlayerPool* p) {
		 p->SetStuntBike(NewBool(v));
		 // The value sent is the one just stored, read back from the record.
		 CNetSends::SetStuntBike(p->GetID(), p->GetStuntBike());
		 return SQBind::Return(v, true);
	 }},
	{"ShootInAir",
	 [](HSQUIRRELVM v, CPlayerPool* p) {
		 p->SetShootInAir(NewBool(v));
		 CNetSends::SetShootInAir(p->GetID(), p->GetShootInAir());
		 return SQBind::Return(v, true);
	 }},
	{"Team",
	 [](HSQUIRRELVM v, CPlayerPool* p) {
		 p->SetTeam(Low8(NewInteger(v)));
		 CNetSends::SetPlayerTeam(p->GetID());
		 return SQBind::Return(v, true);
	 }},
	// These two senders store the value themselves.
	{"Spikes",
	 [](HSQUIRRELVM v, CPlayerPool* p) {
		 CNetSends::SetSpike(p->GetID(), NewBool(v));
		 return SQBind::Return(v, true);
	 }},
	{"WantedLevel",
	 [](HSQUIRRELVM v, CPlayerPool* p) {
		 CNetSends::SetPlayerWantedLevel(p, Low8(NewInteger(v)));
		 return SQBind::Return(v, true);
	 }},
};

// A member's own player: another class's instance is an error, an instance that names nobody
// connected leaves *ppPlayer null.
#define THIS_PLAYER(v, pPlayer)                  \
	CPlayerPool* pPlayer = nullptr;              \
	if (!GetPlayerOperand(v, 1, &pPlayer))       \
		return SQBind::InvalidInstance(v)

// A method of this player that yields false when the player is not there.
template <class Fn>
SQInteger PlayerMethod(HSQUIRRELVM v, Fn fn)
{
	// THIS_PLAYER declares pPlayer in the enclosing scope and returns from the enclosing function
	// on a wrong class, so it works only at function scope in a function returning SQInteger.
	THIS_PLAYER(v, pPlayer);
	if (!pPlayer)
		return SQBind::Return(v, false);
	return fn(pPlayer);
}

// The same with a second player as the first argument.
template <class Fn>
SQInteger PlayerPairMethod(HSQUIRRELVM v, Fn fn)
{
	THIS_PLAYER(v, pPlayer);
	CPlayerPool* pOther = nullptr;
	// Both operands are checked for class before either is checked for presence, so a wrong-class
	// argument is an error even when this player is gone.
	if (!GetPlayerOperand(v, 2, &pOther))
		return SQBind::InvalidInstance(v);
	if (!pPlayer || !pOther)
		return SQBind::Return(v, false);
	return fn(pPlayer, pOther);
}

SQInteger Done(HSQUIRRELVM v)
{
	return SQBind::Return(v, true);
}

SQInteger Player_tostring(HSQUIRRELVM v)
{
	THIS_PLAYER(v, pPlayer);
	// A player who is gone converts to null instead of a name.
	return pPlayer ? SQBind::Return(v, pPlayer->GetNick()) : 0;
}


SQInteger Player_SetWeapon(HSQUIRRELVM v)
{
	return PlayerMethod(v, [v](CPlayerPool* p) {
		// The weapon is cut to 8 bits and stored before it is sent. Argument 3 is sent as a 32-bit
		// unsigned value and is not stored.
		uint8_t ucWeapon = Low8(SQBind::GetInteger(v, 2));
		p->SetWeapon(ucWeapon);
		CNetSends::SetPlayerWeapon(p->GetID(), ucWeapon, static_cast<uint32_t>(SQBind::GetInteger(v, 3)));
		return Done(v);
	});
}

SQInteger Player_SetAnim(HSQUIRRELVM v)
{
	return PlayerMethod(v, [v](CPlayerPool* p) {
		uint8_t ucAnim = Low8(SQBind::GetInteger(v, 2));
		// The animation is kept as the record's action before it is sent.
		p->SetAction(ucAnim);
		CNetSends::DoAnim(p->GetID(), ucAnim);
		return Done(v);
	});
}

SQInteger Player_GetSpectating(HSQUIRRELVM v)
{
	THIS_PLAYER(v, pPlayer);
	// A spectated id that names no connected player, or a caller still at its top level, yields
	// null.
	return pPlayer ? ReturnPlayer(v, CPlayerPoolManager::Find(pPlayer->GetSpectating())) : 0;
}

SQInteger Player_GetIgnoredBy(HSQUIRRELVM v)
{
	// Reads p's own ignore flag, kept in p's record under the other player's id.
	return PlayerPairMethod(
		v, [v](CPlayerPool* p, CPlayerPool* pOther) { return SQBind::Return(v, p->GetIgnored(pOther->GetID())); });
}

SQInteger Player_SetIgnoredBy(HSQUIRRELVM v)
{
	return PlayerPairMethod(v, [v](CPlayerPool* p, CPlayerPool* pOther) {
		// The flag from argument 3 is only stored; nothing is sent.
		p->SetIgnored(pOther->GetID(), SQBind::GetBool(v, 3));
		return Done(v);
	});
}

SQInteger Player_GetSyncBlockedTo(HSQUIRRELVM v)
{
	return PlayerPairMethod(v, [v](CPlayerPool* p, CPlayerPool* pOther) {
		return SQBind::Return(v, p->GetSyncBlockedTo(pOther->GetID()));
	});
}

SQInteger Player_SetSyncBlockedTo(HSQUIRRELVM v)
{
	return PlayerPairMethod(v, [v](CPlayerPool* p, CPlayerPool* pOther) {
		p->SetSyncBlockedTo(pOther->GetID(), SQBind::GetBool(v, 3));
		return Done(v);
	});
}

// The interior goes with the stored position and is not kept.
SQInteger Player_SetInterior(HSQUIRRELVM v)
{
	return PlayerMethod(v, [v](CPlayerPool* p) {
		// The low 8 bits of argument 2 go out as the interior, in the same place where the Pos
		// setter passes 0.
		CNetSends::SetPlayerPos(p->GetID(), Low8(SQBind::GetInteger(v, 2)));
		return Done(v);
	});
}

SQInteger Player_SetMarker(HSQUIRRELVM v)
{
	return PlayerMethod(v, [v](CPlayerPool* p) {
		CNetSends::SetPlayerMarker(p->GetID(), Low8(SQBind::GetInteger(v, 2)));
		return Done(v);
	});
}

SQInteger Player_RemoveMarker(HSQUIRRELVM v)
{
	return PlayerMethod(v, [v](CPlayerPool* p) {
		CNetSends::RemovePlayerMarker(p->GetID());
		return Done(v);
	});
}

SQInteger Player_SetLocalMarker(HSQUIRRELVM v)
{
	return PlayerPairMethod(v, [v](CPlayerPool* p, CPlayerPool* pOther) {
		// Both ids and the low 8 bits of argument 3 go to the sender in that order.
		CNetSends::SetPlayerLocalMarker(p->GetID(), pOther->GetID(), Low8(SQBind::GetInteger(v, 3)));
		return Done(v);
	});
}

SQInteger Player_RemoveLocalMarker(HSQUIRRELVM v)
{
	return PlayerPairMethod(v, [v](CPlayerPool* p, CPlayerPool* pOther) {
		CNetSends::RemovePlayerLocalMarker(p->GetID(), pOther->GetID());
		return Done(v);
	});
}

SQInteger Player_SetDrunkLevel(HSQUIRRELVM v)
{
	return PlayerMethod(v, [v](CPlayerPool* p) {
		// Both levels are cut to 8 bits on their own, so 256 and 0 send the same value.
		CNetSends::SetPlayerDrunkLevel(p->GetID(), Low8(SQBind::GetInteger(v, 2)), Low8(SQBind::GetInteger(v, 3)));
		return Done(v);
	});
}

SQInteger Player_ResetGameSettings(HSQUIRRELVM v)
{
	return PlayerMethod(v, [v](CPlayerPool* p) {
		// The bool is sent as 1 or 0.
		CNetSends::ResetGameSettings(p->GetID(), SQBind::GetBool(v, 2) ? 1 : 0);
		return Done(v);
	});
}

// Each row gives a name, a function, a parameter count that includes "this", and a Squirrel type
// mask (x instance, s string, i integer, b bool, . any). A player argument takes ".", so
// GetPlayerOperand, not the VM, rejects a wrong class.
const ScriptClassMemberDecl kPlayerMembers[] = {
	{"_typeof", TypeOf, 1, nullptr},
	{"_get", GetMember<CPlayerPool, GetPlayerOperand, kReadable>, 2, "xs"},
	{"_set", SetMember<CPlayerPool, GetPlayerOperand, kAssignable>, 3, "xs|n"},
	{"_tostring", Player_tostring, 1, "x"},
	{"_cmp", CompareEntities<CPlayerPool, GetPlayerOperand>, 2, "xx"},
	{"SetWeapon", Player_SetWeapon, 3, "xii"},
	{"SetAnim", Player_SetAnim, 2, "x"},
	{"GetSpectating", Player_GetSpectating, 1, "x"},
	{"GetIgnoredBy", Player_GetIgnoredBy, 2, "x."},
	{"SetIgnoredBy", Player_SetIgnoredBy, 3, "x.b"},
	{"GetSyncBlockedTo", Player_GetSyncBlockedTo, 2, "x."},
	{"SetSyncBlockedTo", Player_SetSyncBlockedTo, 3, "x.b"},
	{"SetInterior", Player_SetInterior, 2, "xi"},
	{"SetMarker", Player_SetMarker, 2, "xi"},
	{"RemoveMarker", Player_RemoveMarker, 1, "x"},
	{"SetLocalMarker", Player_SetLocalMarker, 3, "x.i"},
	{"RemoveLocalMarker", Player_RemoveLocalMarker, 2, "x."},
	{"SetDrunkLevel", Player_SetDrunkLevel, 3, "xii"},
	{"ResetGameSettings", Player_ResetGameSettings, 2, "xb"},
	{nullptr, nullptr, 0, nullptr},
};

} // namespace

// Player has no base class; all its members come from the table above.
const SquirrelClassDecl g_PlayerDecl = {"Player", nullptr, kPlayerMembers};

std::vector<std::string> PlayerPropertyNames(bool bAssignable)
{
	return bAssignable ? PropertyNames(kAssignable) : PropertyNames(kReadable);
}

SQInteger CSQPlayerFuncs::FindPlayer(HSQUIRRELVM v)
{
	// A string argument is looked up by nick, and any other value is read as an integer id.
	CPlayerPool* pPlayer = sq_gettype(v, 2) == OT_STRING
	                           ? CPlayerPoolManager::Find(SQBind::GetString(v, 2))
	                           : CPlayerPoolManager::Find(static_cast<uint32_t>(SQBind::GetInteger(v, 2)));
	return ReturnPlayer(v, pPlayer);
}

SQInteger CSQPlayerFuncs::SetPlayerDesyncedPos(HSQUIRRELVM v)
{
	CPlayerPool* pPlayer = nullptr;
	Vector* pPos = GetVectorInstance(v, 3);
	// Both arguments are read before either is tested, and a non-Player or non-Vector value is an
	// error, not false.
	if (!GetPlayerOperand(v, 2, &pPlayer) || !pPos)
		return SQBind::InvalidInstance(v);
	if (!pPlayer)
		return SQBind::Return(v, false);
	StorePosition(pPlayer, *pPos);
	// Unlike the Pos property, this uses the second position sender, again with interior 0.
	CNetSends::SetPlayerPos2(pPlayer->GetID(), 0);
	return SQBind::Return(v, true);
}

bool push_Player(HSQUIRRELVM v, const CPlayerPool* pPlayer)
{
	// The instance carries only the player's id, which GetPlayerOperand looks up again at every
	// use.
	return pPlayer && SQBind::PushEntity(v, &g_PlayerDecl, pPlayer->GetID());
}

bool GetPlayerInstanceID(HSQUIRRELVM v, SQInteger idx, uint8_t* pucID)
{
	uintptr_t id = 0;
	// A value that is not a Player entity returns false and leaves *pucID unchanged.
	if (!SQBind::GetEntity(v, idx, &g_PlayerDecl, &id))
		return false;
	*pucID = static_cast<uint8_t>(id);
	return true;
}

bool GetPlayerOperand(HSQUIRRELVM v, SQInteger idx, CPlayerPool** ppPlayer)
{
	SQUserPointer p = nullptr;
	// The class check comes first, so another class makes the caller raise an error. Only then is
	// the id read, and an instance wrapping nothing gives a null player.
	if (!SQBind::GetInstance(v, idx, &g_PlayerDecl, &p))
		return false;
	uint8_t ucID = 0;
	*ppPlayer = GetPlayerInstanceID(v, idx, &ucID) ? CPlayerPoolManager::Find(ucID) : nullptr;
	return true;
}

bool CallerHasLoaded(HSQUIRRELVM v)
{
	// The caller is null while the calling script runs its top-level code and is not yet in the
	// script table.
	return CSquirrel::Caller(v) != nullptr;
}
