// The Vehicle script class and the vehicle global functions: creation with its colour and
// random-model rules, lookups, respawns, and the properties clients are told of.
#include "SQVehicle.h"

#include "CarCols.h"
#include "NetSends.h"
#include "PlayerPool.h"
#include "SQBind.h"
#include "SQPlayer.h"
#include "SQProperties.h"
#include "SQTypeBinds.h"
#include "SQVector.h"
#include "Utils.h"
#include "VehiclePool.h"
#include "WorldChanges.h"

namespace {

// -1 asks for a random model or colour wherever a model or colour argument is taken.
constexpr int kRandom = -1;

// Keeps the low 8 bits: 300 becomes 44 and -2 becomes 254.
uint8_t Low8(int i)
{
	return static_cast<uint8_t>(i);
}

// Model -1 draws a random model and asks for a new one at every tick respawn; any other
// model keeps its low 8 bits and ends that.
void ApplyModel(CVehiclePool* pVehicle, int iModel)
{
	if (iModel == kRandom) {
		pVehicle->RandomModel();
		pVehicle->SetRandomModel(true);
	} else {
		pVehicle->SetModel(Low8(iModel));
		pVehicle->SetRandomModel(false);
	}
}

// From the model argument's colour list, one pair drawn: a colour of -1 takes the pair's and
// is drawn again at every tick respawn; without a list it is 0. A given colour ends the redraw.
void ApplyColours(CVehiclePool* pVehicle, int iModel, int iColour1, int iColour2)
{
	// The colour list is found by model only when a model is given, so with a random model a
	// colour of -1 becomes 0 and is not redrawn. GenerateRandCol draws once, so both random
	// colours come from the same pair. Example: a given model with colours -1 and 5 gives Colour1
	// from the drawn pair with its redraw flag set, and Colour2 5 with its flag cleared.
	CCarCols* pColours = iModel == kRandom ? nullptr : CCarColManager::Find(Low8(iModel));
	if (pColours)
		pColours->GenerateRandCol();
	auto pick = [pColours](int iColour, uint8_t ucDrawn) -> uint8_t {
		if (iColour != kRandom)
			return Low8(iColour);
		return pColours ? ucDrawn : 0;
	};
	pVehicle->SetColour1(pick(iColour1, pColours ? pColours->RandomColour1() : 0));
	pVehicle->SetColour2(pick(iColour2, pColours ? pColours->RandomColour2() : 0));
	pVehicle->SetRandomColour1(iColour1 == kRandom && pColours);
	pVehicle->SetRandomColour2(iColour2 == kRandom && pColours);
}

// Every player in the pool is sent the spawn of this one vehicle.
void SpawnForEachPlayer(uint8_t ucVehicleID)
{
	CPlayerPoolManager::ForEach(
		[ucVehicleID](CPlayerPool* pPlayer) { CNetSends::SpawnVehicleForPlayer(pPlayer->GetID(), ucVehicleID); });
}

SQInteger ReturnVehicle(HSQUIRRELVM v, CVehiclePool* pVehicle)
{
	// Null when the vehicle is missing, when CallerHasLoaded(v) is false, or when the push fails.
	return pVehicle && CallerHasLoaded(v) && push_Vehicle(v, pVehicle) ? 1 : 0;
}

// The common result of members and setters that have done their work.
SQInteger Done(HSQUIRRELVM v)
{
	return SQBind::Return(v, true);
}

using Property = ScriptProperty<CVehiclePool>;

// Read by name through GetMember. Byte values are widened to int so scripts get plain numbers from
// 0 to 255.
const Property kReadable[] = {
	{"ID", [](HSQUIRRELVM v, CVehiclePool* p) { return SQBind::Return(v, int{p->GetID()}); }},
	{"Model", [](HSQUIRRELVM v, CVehiclePool* p) { return SQBind::Return(v, int{p->GetModel()}); }},
	{"Health", [](HSQUIRRELVM v, CVehiclePool* p) { return SQBind::Return(v, p->GetHealth()); }},
	{"Colour1", [](HSQUIRRELVM v, CVehiclePool* p) { return SQBind::Return(v, int{p->GetColour1()}); }},
	{"Colour2", [](HSQUIRRELVM v, CVehiclePool* p) { return SQBind::Return(v, int{p->GetColour2()}); }},
	{"Driver",
	 [](HSQUIRRELVM v, CVehiclePool* p) -> SQInteger {
		 // The driver is looked up by the ID the record keeps; when no player is found, the script
		 // gets null.
		 CPlayerPool* pDriver = CPlayerPoolManager::Find(p->GetDriver());
		 return pDriver && CallerHasLoaded(v) && push_Player(v, pDriver) ? 1 : 0;
	 }},
	{"IsLocked", [](HSQUIRRELVM v, CVehiclePool* p) { return SQBind::Return(v, p->GetLocked()); }},
	{"Pos", [](HSQUIRRELVM v, CVehiclePool* p) { return ReturnVector(v, p->GetX(), p->GetY(), p->GetZ()); }},
	{"Angle", [](HSQUIRRELVM v, CVehiclePool* p) { return SQBind::Return(v, p->GetRotation()); }},
	{"SpawnPos",
	 [](HSQUIRRELVM v, CVehiclePool* p) { return ReturnVector(v, p->GetSpawnX(), p->GetSpawnY(), p->GetSpawnZ()); }},
	{"SpawnAngle", [](HSQUIRRELVM v, CVehiclePool* p) { return SQBind::Return(v, p->GetSpawnRotation()); }},
	{"Velocity",
	 [](HSQUIRRELVM v, CVehiclePool* p) {
		 return ReturnVector(v, p->GetMoveSpeedX(), p->GetMoveSpeedY(), p->GetMoveSpeedZ());
	 }},
	{"Lights", [](HSQUIRRELVM v, CVehiclePool* p) { return SQBind::Return(v, p->GetLights()); }},
	{"Alarm", [](HSQUIRRELVM v, CVehiclePool* p) { return SQBind::Return(v, p->GetAlarm()); }},
};

// Each sender reads the stored value back from the record.
const Property kAssignable[] = {
	{"Pos",
	 [](HSQUIRRELVM v, CVehiclePool* p) {
		 // The new value must be a Vector; it is stored on the record and then sent to clients.
		 Vector* pPos = GetVectorInstance(v, 3);
		 if (!pPos)
			 return SQBind::InvalidInstance(v);
		 StorePosition(p, *pPos);
		 CNetSends::SetVehiclePosition(p->GetID());
		 return Done(v);
	 }},
	{"IsLocked",
	 [](HSQUIRRELVM v, CVehiclePool* p) {
		 p->SetLocked(SQBind::GetBool(v, 3));
		 CNetSends::SetVehicleDoorStatus(p->GetID());
		 return Done(v);
	 }},
	{"Health",
	 [](HSQUIRRELVM v, CVehiclePool* p) {
		 p->SetHealth(SQBind::GetFloat(v, 3));
		 CNetSends::SetVehicleHealth(p->GetID());
		 return Done(v);
	 }},
	{"Angle",
	 [](HSQUIRRELVM v, CVehiclePool* p) {
		 p->SetRotation(SQBind::GetFloat(v, 3));
		 CNetSends::SetVehicleAngle(p->GetID());
		 return Done(v);
	 }},
	{"SpawnPos",
	 [](HSQUIRRELVM v, CVehiclePool* p) {
		 // Only stored: clients are not told, and the place is first used at the next respawn from
		 // it.
		 Vector* pPos = GetVectorInstance(v, 3);
		 if (!pPos)
			 return SQBind::InvalidInstance(v);
		 p->SetSpawnX(pPos->X);
		 p->SetSpawnY(pPos->Y);
		 p->SetSpawnZ(pPos->Z);
		 return Done(v);
	 }},
	{"SpawnAngle",
	 [](HSQUIRRELVM v, CVehiclePool* p) {
		 // Stored without a send, like SpawnPos.
		 p->SetSpawnRotation(SQBind::GetFloat(v, 3));
		 return Done(v);
	 }},
	{"Lights",
	 [](HSQUIRRELVM v, CVehiclePool* p) {
		 p->SetLights(SQBind::GetBool(v, 3));
		 CNetSends::SetVehicleLightsForAll(p->GetID());
		 return Done(v);
	 }},
	{"Alarm",
	 [](HSQUIRRELVM v, CVehiclePool* p) {
		 p->SetAlarm(SQBind::GetBool(v, 3));
		 CNetSends::SetVehicleAlarmForAll(p->GetID());
		 return Done(v);
	 }},
};

// A member's own vehicle: another class's instance is an error; a vehicle that is gone yields
// false. A position argument at iPosIdx (0: none) must be a Vector, checked before that.
template <class Fn>
SQInteger VehicleMethod(HSQUIRRELVM v, SQInteger iPosIdx, Fn fn)
{
	// The position argument is fetched before the vehicle is checked; a wrong class in either
	// place gives the class error, and only a vehicle that is gone returns false.
	CVehiclePool* pVehicle = nullptr;
	Vector* pPos = iPosIdx ? GetVectorInstance(v, iPosIdx) : nullptr;
	if (!GetVehicleOperand(v, 1, &pVehicle) || (iPosIdx && !pPos))
		return SQBind::InvalidInstance(v);
	if (!pVehicle)
		return SQBind::Return(v, false);
	return fn(pVehicle, pPos);
}

SQInteger Vehicle_tostring(HSQUIRRELVM v)
{
	CVehiclePool* pVehicle = nullptr;
	if (!GetVehicleOperand(v, 1, &pVehicle))
		return SQBind::InvalidInstance(v);
	// "Unknown" when the instance no longer finds its vehicle.
	return SQBind::Return(v, pVehicle ? CUtils::GetVehicleName(pVehicle->GetModel()) : "Unknown");
}


// Told to each player, then the plug-ins and the scripts hear of it.
SQInteger FinishRespawn(HSQUIRRELVM v, CVehiclePool* pVehicle)
{
	// Both steps run after the record has been respawned, so players and listeners see the new
	// state.
	SpawnForEachPlayer(pVehicle->GetID());
	RaiseVehicleRespawn(pVehicle);
	return Done(v);
}

SQInteger Vehicle_Respawn(HSQUIRRELVM v)
{
	return VehicleMethod(v, 0, [v](CVehiclePool* p, Vector*) {
		// Uses the stored spawn place, so SpawnPos and SpawnAngle set earlier take effect here.
		RespawnVehicleAt(p, p->GetSpawnX(), p->GetSpawnY(), p->GetSpawnZ(), p->GetSpawnRotation());
		return FinishRespawn(v, p);
	});
}

// The spawn place stays.
SQInteger Vehicle_RespawnAt(HSQUIRRELVM v)
{
	return VehicleMethod(v, 2, [v](CVehiclePool* p, Vector* pPos) {
		// Position is argument 2 and angle argument 3; the stored spawn place is left unchanged.
		RespawnVehicleAt(p, pPos->X, pPos->Y, pPos->Z, SQBind::GetFloat(v, 3));
		return FinishRespawn(v, p);
	});
}

// The given place becomes the spawn place too; the given model and colours are kept at later
// respawns unless they ask for random ones.
SQInteger Vehicle_RespawnAs(HSQUIRRELVM v)
{
	// Arguments are model, position, angle, then two colours. The model is applied first and the
	// colours, whose list depends on that model, are set after RespawnVehicleAt and before players
	// are told.
	return VehicleMethod(v, 3, [v](CVehiclePool* p, Vector* pPos) {
		int iModel = SQBind::GetInteger(v, 2);
		float fAngle = SQBind::GetFloat(v, 4);
		ApplyModel(p, iModel);
		p->SetSpawnX(pPos->X);
		p->SetSpawnY(pPos->Y);
		p->SetSpawnZ(pPos->Z);
		p->SetSpawnRotation(fAngle);
		RespawnVehicleAt(p, pPos->X, pPos->Y, pPos->Z, fAngle);
		ApplyColours(p, iModel, SQBind::GetInteger(v, 5), SQBind::GetInteger(v, 6));
		return FinishRespawn(v, p);
	});
}

SQInteger Vehicle_KillEngine(HSQUIRRELVM v)
{
	return VehicleMethod(v, 0, [v](CVehiclePool* p, Vector*) {
		CNetSends::KillVehicleEngine(p->GetID());
		return Done(v);
	});
}

// Clients read 0 as flat.
SQInteger Vehicle_SetFlatTyres(HSQUIRRELVM v)
{
	return VehicleMethod(v, 0, [v](CVehiclePool* p, Vector*) {
		// Negated because clients read 0 as flat: SetFlatTyres(true) sends false.
		CNetSends::SetFlatTyres(p->GetID(), !SQBind::GetBool(v, 2));
		return Done(v);
	});
}

SQInteger Vehicle_Fix(HSQUIRRELVM v)
{
	return VehicleMethod(v, 0, [v](CVehiclePool* p, Vector*) {
		// Full health is stored and then sent, as the Health setter does.
		p->SetHealth(VEHICLE_FULL_HEALTH);
		CNetSends::SetVehicleHealth(p->GetID());
		return Done(v);
	});
}

SQInteger Vehicle_Remove(HSQUIRRELVM v)
{
	return VehicleMethod(v, 0, [v](CVehiclePool* p, Vector*) {
		// Later members on this instance go through VehicleMethod, which returns false once the
		// pool no longer finds its ID.
		RemoveVehicle(p);
		return Done(v);
	});
}

SQInteger Vehicle_SetAlarm(HSQUIRRELVM v)
{
	return VehicleMethod(v, 0, [v](CVehiclePool* p, Vector*) {
		p->SetAlarm(SQBind::GetBool(v, 2));
		CNetSends::SetVehicleAlarmForAll(p->GetID());
		return Done(v);
	});
}

SQInteger Vehicle_SetLights(HSQUIRRELVM v)
{
	return VehicleMethod(v, 0, [v](CVehiclePool* p, Vector*) {
		p->SetLights(SQBind::GetBool(v, 2));
		CNetSends::SetVehicleLightsForAll(p->GetID());
		return Done(v);
	});
}

// Argument counts include "this". In RespawnAt and RespawnAs the "." slot accepts any type;
// VehicleMethod then requires a Vector there.
const ScriptClassMemberDecl kVehicleMembers[] = {
	{"_typeof", TypeOf, 1, nullptr},
	{"_get", GetMember<CVehiclePool, GetVehicleOperand, kReadable>, 2, "xs"},
	{"_set", SetMember<CVehiclePool, GetVehicleOperand, kAssignable>, 3, "xs|n"},
	{"_tostring", Vehicle_tostring, 1, "x"},
	{"_cmp", CompareEntities<CVehiclePool, GetVehicleOperand>, 2, "xx"},
	{"Respawn", Vehicle_Respawn, 1, "x"},
	{"RespawnAt", Vehicle_RespawnAt, 3, "x.f"},
	{"RespawnAs", Vehicle_RespawnAs, 6, "xi.fii"},
	{"KillEngine", Vehicle_KillEngine, 1, "x"},
	{"SetFlatTyres", Vehicle_SetFlatTyres, 2, "xb"},
	{"Fix", Vehicle_Fix, 1, "x"},
	{"Remove", Vehicle_Remove, 1, "x"},
	{"SetAlarm", Vehicle_SetAlarm, 2, "xb"},
	{"SetLights", Vehicle_SetLights, 2, "xb"},
	{nullptr, nullptr, 0, nullptr},
};

} // namespace

const SquirrelClassDecl g_VehicleDecl = {"Vehicle", nullptr, kVehicleMembers};

std::vector<std::string> VehiclePropertyNames(bool bAssignable)
{
	// Names are read from the same tables that _get and _set use, so the lists follow any row
	// added there.
	return bAssignable ? PropertyNames(kAssignable) : PropertyNames(kReadable);
}

// Arguments are model, Vector position, angle and two colours. The position and angle become both
// the current and the spawn place; the model is applied before the colours because the colour list
// is found by model, and the record is marked spawned before any player is told. Null when the
// pool has no free record.
SQInteger CSQVehicleFuncs::CreateStaticVehicle(HSQUIRRELVM v)
{
	int iModel = SQBind::GetInteger(v, 2);
	Vector* pPos = GetVectorInstance(v, 3);
	if (!pPos)
		return SQBind::InvalidInstance(v);
	float fAngle = SQBind::GetFloat(v, 4);
	CVehiclePool* pVehicle = CVehiclePoolManager::New();
	if (!pVehicle)
		return 0;
	ApplyModel(pVehicle, iModel);
	StorePosition(pVehicle, *pPos);
	pVehicle->SetRotation(fAngle);
	ApplyColours(pVehicle, iModel, SQBind::GetInteger(v, 5), SQBind::GetInteger(v, 6));
	pVehicle->SetSpawnX(pPos->X);
	pVehicle->SetSpawnY(pPos->Y);
	pVehicle->SetSpawnZ(pPos->Z);
	pVehicle->SetSpawnRotation(fAngle);
	pVehicle->SetSpawned(true);
	SpawnForEachPlayer(pVehicle->GetID());
	return ReturnVehicle(v, pVehicle);
}

SQInteger CSQVehicleFuncs::FindVehicle(HSQUIRRELVM v)
{
	return ReturnVehicle(v, CVehiclePoolManager::Find(static_cast<uint32_t>(SQBind::GetInteger(v, 2))));
}

SQInteger CSQVehicleFuncs::GetVehicleCount(HSQUIRRELVM v)
{
	return SQBind::Return(v, int{CVehiclePoolManager::Count()});
}

SQInteger CSQVehicleFuncs::GetVehicleNameFromModel(HSQUIRRELVM v)
{
	// Only the low 8 bits select the model, so 300 names model 44.
	return SQBind::Return(v, CUtils::GetVehicleName(Low8(SQBind::GetInteger(v, 2))));
}

SQInteger CSQVehicleFuncs::GetVehicleModelFromName(HSQUIRRELVM v)
{
	return SQBind::Return(v, int{CUtils::GetVehicleModel(SQBind::GetString(v, 2))});
}

// Arguments are vehicle, player and Vector. The position is stored on the record for everyone, but
// only that one player is sent it.
SQInteger CSQVehicleFuncs::SetVehicleDesyncedPos(HSQUIRRELVM v)
{
	CVehiclePool* pVehicle = nullptr;
	CPlayerPool* pPlayer = nullptr;
	Vector* pPos = GetVectorInstance(v, 4);
	if (!GetVehicleOperand(v, 2, &pVehicle) || !GetPlayerOperand(v, 3, &pPlayer) || !pPos)
		return SQBind::InvalidInstance(v);
	if (!pVehicle || !pPlayer)
		return SQBind::Return(v, false);
	StorePosition(pVehicle, *pPos);
	CNetSends::SetVehiclePosition2(pPlayer->GetID(), pVehicle->GetID());
	return SQBind::Return(v, true);
}

bool push_Vehicle(HSQUIRRELVM v, const CVehiclePool* pVehicle)
{
	// The instance keeps the vehicle's ID, not a pointer, so every later use looks the vehicle up
	// again.
	return pVehicle && SQBind::PushEntity(v, &g_VehicleDecl, pVehicle->GetID());
}

bool GetVehicleInstanceID(HSQUIRRELVM v, SQInteger idx, uint8_t* pucID)
{
	uintptr_t id = 0;
	if (!SQBind::GetEntity(v, idx, &g_VehicleDecl, &id))
		return false;
	*pucID = static_cast<uint8_t>(id);
	return true;
}

// True for any Vehicle instance; *ppVehicle is null when the instance holds no ID or the pool no
// longer finds that ID.
bool GetVehicleOperand(HSQUIRRELVM v, SQInteger idx, CVehiclePool** ppVehicle)
{
	SQUserPointer p = nullptr;
	if (!SQBind::GetInstance(v, idx, &g_VehicleDecl, &p))
		return false;
	uint8_t ucID = 0;
	*ppVehicle = GetVehicleInstanceID(v, idx, &ucID) ? CVehiclePoolManager::Find(ucID) : nullptr;
	return true;
}
