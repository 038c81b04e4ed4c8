// The script constants as tables: part reasons, weapons and death reasons, vehicle models
// (130 upward without gaps) and bindable keys (0 upward).
#include "SquirrelConstants.h"

#include <iterator>

#include "SQBind.h"

namespace {

// A name with the value written beside it, for tables whose values are listed outright. The tables
// of bare names instead take each value from the name's position.
struct NamedValue {
	const char* szName;
	int iValue;
};

// The four reasons run 0 to 3. They are still written as pairs, so they go through BindNamed with
// the values shown.
const NamedValue kPartReasons[] = {
	{"PARTREASON_TIMEOUT", 0}, {"PARTREASON_DISCONNECTED", 1}, {"PARTREASON_KICKED", 2}, {"PARTREASON_BANNED", 3},
};

// Values 0 to 36 in order.
const char* const kWeapons[] = {
	"WEP_FIST", "WEP_BRASSKNUCKLES", "WEP_SCREWDRIVER", "WEP_GOLFCLUB", "WEP_NIGHTSTICK", "WEP_KNIFE", "WEP_BAT",
	"WEP_HAMMER", "WEP_CLEAVER", "WEP_MACHETE", "WEP_KATANA", "WEP_CHAINSAW", "WEP_GRENADE", "WEP_REMOTE",
	"WEP_TEARGAS", "WEP_MOLOTOV", "WEP_ROCKET", "WEP_PISTOL", "WEP_PYTHON", "WEP_SHOTGUN", "WEP_SPAZ", "WEP_STUBBY",
	"WEP_TEC9", "WEP_UZI", "WEP_INGRAM", "WEP_MP5", "WEP_M4", "WEP_RUGER", "WEP_SNIPER", "WEP_LASERSNIPER",
	"WEP_ROCKETLAUNCHER", "WEP_FLAMETHROWER", "WEP_M60", "WEP_MINIGUN", "WEP_BOMB", "WEP_HELICANNON", "WEP_CAMERA",
};

// These share the WEP_ prefix with kWeapons but carry values of their own, 39 to 51 with gaps.
// That is why they are pairs and not a sequence.
const NamedValue kDeathReasons[] = {
	{"WEP_VEHICLE", 39}, {"WEP_FALL", 41}, {"WEP_DRIVEBY", 42}, {"WEP_DROWNED", 43}, {"WEP_EXPLOSION", 51},
};

// The value of the first name in kVehicles; each later name is one more, so VEH_IDAHO is 131.
constexpr int kFirstVehicleModel = 130;
// 107 names in model order. Inserting or removing one shifts the value of every name after it,
// which the asserts below catch.
const char* const kVehicles[] = {
	"VEH_LANDSTALKER", "VEH_IDAHO", "VEH_STINGER", "VEH_LINERUNNER", "VEH_PERENNIAL", "VEH_SENTINEL", "VEH_RIO",
	"VEH_FIRETRUCK", "VEH_TRASHMASTER", "VEH_STRETCH", "VEH_MANANA", "VEH_INFERNUS", "VEH_VOODOO", "VEH_PONY",
	"VEH_MULE", "VEH_CHEETAH", "VEH_AMBULANCE", "VEH_FBIWASHINGTON", "VEH_MOONBEAM", "VEH_ESPERANTO", "VEH_TAXI",
	"VEH_WASHINGTON", "VEH_BOBCAT", "VEH_MRWHOOPEE", "VEH_BFINJECTION", "VEH_HUNTER", "VEH_POLICE", "VEH_ENFORCER",
	"VEH_SECURICAR", "VEH_BANSHEE", "VEH_PREDATOR", "VEH_BUS", "VEH_RHINO", "VEH_BARRACKS", "VEH_CUBANHERMES",
	"VEH_HELICOPTER", "VEH_ANGEL", "VEH_COACH", "VEH_CABBIE", "VEH_STALLION", "VEH_RUMPO", "VEH_RCBANDIT",
	"VEH_MORTICIANSHEARSE", "VEH_PACKER", "VEH_SENTINELXS", "VEH_ADMIRAL", "VEH_SQUALO", "VEH_SEASPARROW",
	"VEH_PIZZABOY", "VEH_GANGBURRITO", "VEH_AIRTRAIN", "VEH_DEADDODO", "VEH_SPEEDER", "VEH_REEFER", "VEH_TROPIC",
	"VEH_FLATBED", "VEH_YANKEE", "VEH_CADDY", "VEH_ZEBRACAB", "VEH_TOPFUN", "VEH_SKIMMER", "VEH_PCJ600",
	"VEH_FAGGIO", "VEH_FREEWAY", "VEH_RCBARON", "VEH_RCRAIDER", "VEH_GLENDALE", "VEH_OCEANIC", "VEH_SANCHEZ",
	"VEH_SPARROW", "VEH_PATRIOT", "VEH_TOURLIMO", "VEH_COASTGUARD", "VEH_DINGHY", "VEH_HERMES", "VEH_SABRE",
	"VEH_SABRETURBO", "VEH_PHOENIX", "VEH_WALTON", "VEH_REGINA", "VEH_COMET", "VEH_DELUXO", "VEH_BURRITO",
	"VEH_SPANDEXPRESS", "VEH_MARQUIS", "VEH_BAGGAGEHANDLER", "VEH_KAUFMANCAB", "VEH_MAVERICK", "VEH_TCNMAVERICK",
	"VEH_RANCHER", "VEH_FBIRANCHER", "VEH_VIRGO", "VEH_GREENWOOD", "VEH_CUBANJETMAX", "VEH_HOTRING1",
	"VEH_SANDKING", "VEH_BLISTACOMPACT", "VEH_POLICEMAVERICK", "VEH_BOXVILLE", "VEH_BENSON", "VEH_MESAGRANDE",
	"VEH_RCGOBLIN", "VEH_HOTRING2", "VEH_HOTRING3", "VEH_BLOODRING1", "VEH_BLOODRING2", "VEH_TARNCHEETAH",
};

// Values 0 to 21 in order: the key indexes of key binds and "onPlayerKeyStateChange".
const char* const kKeys[] = {
	"KEY_ONFOOT_AIM", "KEY_ONFOOT_WEPNEXT", "KEY_ONFOOT_WEPPREV", "KEY_ONFOOT_CROUCH", "KEY_ONFOOT_SPRINT",
	"KEY_ONFOOT_JUMP", "KEY_ONFOOT_RIGHT", "KEY_ONFOOT_LEFT", "KEY_ONFOOT_BACKWARD", "KEY_ONFOOT_FORWARD",
	"KEY_ONFOOT_FIRE", "KEY_VEHICLE_HANDBRAKE", "KEY_VEHICLE_LOOKLEFT", "KEY_VEHICLE_LOOKRIGHT",
	"KEY_VEHICLE_LEANDOWN", "KEY_VEHICLE_LEANUP", "KEY_VEHICLE_HORN", "KEY_VEHICLE_FIRE", "KEY_VEHICLE_THROTTLE",
	"KEY_VEHICLE_BRAKE", "KEY_VEHICLE_RIGHT", "KEY_VEHICLE_LEFT",
};

// Pins the total at 175 (4 + 37 + 5 + 107 + 22). A name added to or dropped from any table fails
// the build until this count, and the 175 in the header, are updated.
static_assert(std::size(kPartReasons) + std::size(kWeapons) + std::size(kDeathReasons) + std::size(kVehicles) +
                  std::size(kKeys) == 175,
              "175 constants");
// 130 + 107 - 1 = 236: the last name, VEH_TARNCHEETAH, must land on model 236.
static_assert(kFirstVehicleModel + std::size(kVehicles) - 1 == 236, "vehicle models end at 236");

// Binds count pairs starting at pFirst, each with the value it carries, in array order.
void BindNamed(HSQUIRRELVM v, const NamedValue* pFirst, size_t count)
{
	for (size_t i = 0; i < count; ++i)
		SQBind::BindConstant(v, pFirst[i].szName, pFirst[i].iValue);
}

// Binds count names with consecutive values from iFirst. With kVehicles and 130, index 0 gives
// VEH_LANDSTALKER = 130 and index 106 gives VEH_TARNCHEETAH = 236.
void BindSequence(HSQUIRRELVM v, const char* const* pNames, size_t count, int iFirst)
{
	for (size_t i = 0; i < count; ++i)
		SQBind::BindConstant(v, pNames[i], iFirst + static_cast<int>(i));
}

} // namespace

// Goes table by table in a fixed order, so the same BindConstant calls on v happen in the same
// sequence every time a VM is built.
void CSquirrelConstants::RegisterConstants(HSQUIRRELVM v)
{
	BindNamed(v, kPartReasons, std::size(kPartReasons));
	// Weapons bound from 0: WEP_FIST is 0, and WEP_PISTOL, the eighteenth name, is 17.
	BindSequence(v, kWeapons, std::size(kWeapons), 0);
	BindNamed(v, kDeathReasons, std::size(kDeathReasons));
	BindSequence(v, kVehicles, std::size(kVehicles), kFirstVehicleModel);
	// Keys start again at 0, so KEY_ONFOOT_AIM is 0 and KEY_VEHICLE_LEFT, the last of 22, is 21.
	BindSequence(v, kKeys, std::size(kKeys), 0);
}
