// The game-content name tables of CUtils: weapon and death-reason names, vehicle
// model names, skin names, districts, and the orders in which typed names are looked up.
#include "Utils.h"

#include <iterator>

namespace {

// Ids 0-60; null marks an id without a name.
const char* const kDeathReasons[] = {
	"Fist", // 0
	"Brass Knuckle", // 1
	"Screwdriver", // 2
	"Golf Club", // 3
	"Nightstick", // 4
	"Knife", // 5
	"Baseball Bat", // 6
	"Hammer", // 7
	"Cleaver", // 8
	"Machete", // 9
	"Katana", // 10
	"Chainsaw", // 11
	"Grenades", // 12
	"Remote Grenades", // 13
	"Teargas", // 14
	"Molotov Cocktails", // 15
	"Missile", // 16
	"Colt45", // 17
	"Python", // 18
	"Shotgun", // 19
	"Spaz", // 20
	"Stubby", // 21
	"Tec9", // 22
	"Uzi", // 23
	"Silenced Ingram", // 24
	"MP5", // 25
	"M4", // 26
	"Ruger", // 27
	"Sniper Rifle", // 28
	"Laserscope Sniper Rifle", // 29
	"Rocket Launcher", // 30
	"Flamethrower", // 31
	"M60", // 32
	"Minigun", // 33
	"Bomb", // 34
	"Helicannon", // 35
	"Camera", // 36
	nullptr, // 37
	nullptr, // 38
	"Vehicle", // 39
	nullptr, // 40
	"Explosion", // 41
	"Drive-By", // 42
	"Drowned", // 43
	nullptr, // 44
	nullptr, // 45
	nullptr, // 46
	nullptr, // 47
	nullptr, // 48
	nullptr, // 49
	nullptr, // 50
	nullptr, // 51
	nullptr, // 52
	nullptr, // 53
	nullptr, // 54
	nullptr, // 55
	nullptr, // 56
	nullptr, // 57
	nullptr, // 58
	nullptr, // 59
	"Heli-Blades", // 60
};

// Models 130-236.
constexpr unsigned kFirstVehicleModel = 130;
// Indexed by model minus kFirstVehicleModel, so entry k names model 130 + k, and the 107 entries
// end at model 236. Models 180 and 181 are null and therefore read "Unknown".
const char* const kVehicleNames[] = {
	"Landstalker", // 130
	"Idaho", // 131
	"Stinger", // 132
	"Linerunner", // 133
	"Perennial", // 134
	"Sentinel", // 135
	"Rio", // 136
	"Firetruck", // 137
	"Trashmaster", // 138
	"Stretch", // 139
	"Manana", // 140
	"Infernus", // 141
	"Voodoo", // 142
	"Pony", // 143
	"Mule", // 144
	"Cheetah", // 145
	"Ambulance", // 146
	"FBI Washington", // 147
	"Moonbeam", // 148
	"Esperanto", // 149
	"Taxi", // 150
	"Washington", // 151
	"Bobcat", // 152
	"Mr Whoopee", // 153
	"BF Injection", // 154
	"Hunter", // 155
	"Police", // 156
	"Enforcer", // 157
	"Securicar", // 158
	"Banshee", // 159
	"Predator", // 160
	"Bus", // 161
	"Rhino", // 162
	"Barracks OL", // 163
	"Cuban Hermes", // 164
	"Helicopter", // 165
	"Angel", // 166
	"Coach", // 167
	"Cabbie", // 168
	"Stallion", // 169
	"Rumpo", // 170
	"RC Bandit", // 171
	"Mortician's Hearse", // 172
	"Packer", // 173
	"Sentinel XS", // 174
	"Admiral", // 175
	"Squalo", // 176
	"Sea Sparrow", // 177
	"Pizza Boy", // 178
	"Gang Burrito", // 179
	nullptr, // 180
	nullptr, // 181
	"Speeder", // 182
	"Reefer", // 183
	"Tropic", // 184
	"Flatbed", // 185
	"Yankee", // 186
	"Caddy", // 187
	"Zebra Cab", // 188
	"Top Fun", // 189
	"Skimmer", // 190
	"PCJ-600", // 191
	"Faggio", // 192
	"Freeway", // 193
	"RC Baron", // 194
	"RC Raider", // 195
	"Glendale", // 196
	"Oceanic", // 197
	"Sanchez", // 198
	"Sparrow", // 199
	"Patriot", // 200
	"Tour Limo", // 201
	"Coast Guard", // 202
	"Dinghy", // 203
	"Hermes", // 204
	"Sabre", // 205
	"Sabre Turbo", // 206
	"Phoenix", // 207
	"Walton", // 208
	"Regina", // 209
	"Comet", // 210
	"Deluxo", // 211
	"Burrito", // 212
	"Spand Express", // 213
	"Marquis", // 214
	"Baggage Handler", // 215
	"Kaufman Cab", // 216
	"Maverick", // 217
	"TCN Maverick", // 218
	"Rancher", // 219
	"FBI Rancher", // 220
	"Virgo", // 221
	"Greenwood", // 222
	"Cuban Jetmax", // 223
	"Hotring Racer", // 224
	"Sandking", // 225
	"Blista Compact", // 226
	"Police Maverick", // 227
	"Boxville", // 228
	"Benson", // 229
	"Mesa Grande", // 230
	"RC Goblin", // 231
	"Hotring Racer", // 232
	"Hotring Racer", // 233
	"Bloodring Banger", // 234
	"Bloodring Banger", // 235
	"TarnChee", // 236
};

// Skins 0-159. The trailing blank of skin 64 is the game's own.
const char* const kSkinNames[] = {
	"Main character", // 0
	"Cop", // 1
	"Swat", // 2
	"FBI", // 3
	"Army", // 4
	"Paramedic", // 5
	"Fireman", // 6
	"Golf guy #1", // 7
	nullptr, // 8
	"Bum lady #1", // 9
	"Bum lady #2", // 10
	"Punk #1", // 11
	"Lawyer", // 12
	"Spanish lady #1", // 13
	"Spanish lady #2", // 14
	"Cool guy #1", // 15
	"Arabic guy", // 16
	"Beach lady #1", // 17
	"Beach lady #2", // 18
	"Beach guy #1", // 19
	"Beach guy #2", // 20
	"Office lady #1", // 21
	"Waitress #1", // 22
	"Food lady", // 23
	"Prostitue #1", // 24
	"Bum lady #2", // 25
	"Bum guy #1", // 26
	"Garbageman #1", // 27
	"Taxi driver #1", // 28
	"Hatian #1", // 29
	"Criminal #1", // 30
	"Hood lady", // 31
	"Granny #1", // 32
	"Business man #1", // 33
	"Church guy", // 34
	"Club lady", // 35
	"Church lady", // 36
	"Pimp", // 37
	"Beach lady #3", // 38
	"Beach guy #3", // 39
	"Beach lady #4", // 40
	"Beach guy #4", // 41
	"Business man #2", // 42
	"Prostitute #2", // 43
	"Bum lady #3", // 44
	"Bum guy #2", // 45
	"Hatian #2", // 46
	"Construction worker #1", // 47
	"Punk #2", // 48
	"Prostitute #2", // 49
	"Granny #2", // 50
	"Punk #3", // 51
	"Business man #3", // 52
	"Spanish lady #3", // 53
	"Spanish lady #4", // 54
	"Cool guy #2", // 55
	"Business man #4", // 56
	"Beach lady #5", // 57
	"Beach guy #5", // 58
	"Beach lady #6", // 59
	"Beach guy #6", // 60
	"Construction worker #2", // 61
	"Golf guy #2", // 62
	"Golf lady", // 63
	"Golf guy #3 ", // 64
	"Beach lady #7", // 65
	"Beach guy #7", // 66
	"Office lady #2", // 67
	"Business man #5", // 68
	"Business man #6", // 69
	"Prostitute #2", // 70
	"Bum lady #4", // 71
	"Bum guy #3", // 72
	"Spanish guy", // 73
	"Taxi driver #2", // 74
	"Gym lady", // 75
	"Gym guy", // 76
	"Skate lady", // 77
	"Skate guy", // 78
	"Shopper #1", // 79
	"Shopper #2", // 80
	"Tourist #1", // 81
	"Tourist #2", // 82
	"Cuban #1", // 83
	"Cuban #2", // 84
	"Hatian #3", // 85
	"Hatian #4", // 86
	"Shark #1", // 87
	"Shark #2", // 88
	"Cartel guy #1", // 89
	"Cartel guy #2", // 90
	"DBP security #1", // 91
	"DBP security #2", // 92
	"Biker #1", // 93
	"Biker #2", // 94
	"Mansion guy #1", // 95
	"Mansion guy #2", // 96
	"Undercover cop #1", // 97
	"Undercover cop #2", // 98
	"Undercover cop #3", // 99
	"Undercover cop #4", // 100
	"Undercover cop #5", // 101
	"Undercover cop #6", // 102
	"Rich guy", // 103
	"Cool guy #3", // 104
	"Prostitute #3", // 105
	"Prostitute #4", // 106
	"Rock band #1", // 107
	"Crooked lawyer", // 108
	"Film actress", // 109
	"Getaway driver", // 110
	"Rock band #2", // 111
	"Arms dealer", // 112
	"Studio guy", // 113
	"Mob boss", // 114
	"Partner", // 115
	"Socialite", // 116
	"Rock band #3", // 117
	"Politician", // 118
	"Partner (Cop)", // 119
	"Partner", // 120
	"Colonel", // 121
	"Rock band #3", // 122
	"Columbian guy #1", // 123
	"Getaway driver (Robber)", // 124
	"Socialite", // 125
	"Safecracker", // 126
	"Safecracker (Robber)", // 127
	"Arms dealer (One arm)", // 128
	"Arms dealer (Robber)", // 129
	"Cool guy #4", // 130
	"Pizzaman", // 131
	"Taxi driver #1", // 132
	"Taxi driver #2", // 133
	"Sailor #1", // 134
	"Sailor #2", // 135
	"Sailor #3", // 136
	"Chef", // 137
	"Criminal #2", // 138
	"French guy", // 139
	"Garbageman #2", // 140
	"Hatian #5", // 141
	"Waitress #2", // 142
	"Mob guy #1", // 143
	"Mob guy #2", // 144
	"Mob guy #3", // 145
	"Columbian guy #2", // 146
	"Thug #1", // 147
	"Beach guy #8", // 148
	"Garbageman #3", // 149
	"Garbageman #4", // 150
	"Garbageman #5", // 151
	"Tranny", // 152
	"Thug #5", // 153
	"SpandEx guy #1", // 154
	"SpandEx guy #2", // 155
	"Stripper #1", // 156
	"Stripper #2", // 157
	"Stripper #3", // 158
	"Store clerk", // 159
};

// One row of a typed-name search: the text a player's input is matched against, and the id
// returned for it.
struct NameId {
	const char* szName;
	// Each id in both search tables is at most 236, so it fits one byte and leaves 255 free as
	// Lookup's "no match".
	uint8_t ucId;
};

// Test order matters: the first name containing the typed text wins.
const NameId kWeaponLookup[] = {
	{"Fist", 0},
	{"Brass Knuckle", 1},
	{"Screwdriver", 2},
	{"Golf Club", 3},
	{"Night Stick", 4},
	{"Knife", 5},
	{"Baseball Bat", 6},
	{"Hammer", 7},
	{"Meat Cleaver", 8},
	{"Machete", 9},
	{"Katana", 10},
	{"Chainsaw", 11},
	{"Grenade", 12},
	{"Teargas", 14},
	{"Molotov Cocktails", 15},
	{"Colt45", 17},
	{"Python", 18},
	{"Shotgun", 19},
	{"Spaz Shotgun", 20},
	{"Stubby Shotgun", 21},
	{"Tec9", 22},
	{"Uzi", 23},
	{"Ingrams", 24},
	{"MP5", 25},
	{"M4", 26},
	{"Ruger", 27},
	{"Sniper Rifle", 28},
	{"Laser Sniper", 29},
	{"Rocket Launcher", 30},
	{"Flamethrower", 31},
	{"M60", 32},
	{"Minigun", 33},
	{"Bomb", 34},
};

// Entries are tested top to bottom by substring, so position decides ambiguous input. Typed
// "hermes" reaches "Hermes" (204) before "Cuban Hermes" (164), and "washington" gives 151 rather
// than 147. "Sentinel", "Police" and "Maverick" likewise come before their longer variants. Typed
// "fbi wash" is not found in "washington", so the search moves on to 147. Empty input matches the
// first row and gives 130.
const NameId kVehicleLookup[] = {
	{"Landstalker", 130},
	{"Idaho", 131},
	{"Stinger", 132},
	{"Linerunner", 133},
	{"Perennial", 134},
	{"Sentinel", 135},
	{"Rio", 136},
	{"Firetruck", 137},
	{"Trashmaster", 138},
	{"Stretch", 139},
	{"Manana", 140},
	{"Infernus", 141},
	{"Voodoo", 142},
	{"Pony", 143},
	{"Mule", 144},
	{"Cheetah", 145},
	{"Ambulance", 146},
	{"Washington", 151},
	{"FBI Washington", 147},
	{"Moonbeam", 148},
	{"Esperanto", 149},
	{"Taxi", 150},
	{"Bobcat", 152},
	{"Mr. Whoopee", 153},
	{"BF Injection", 154},
	{"Hunter", 155},
	{"Police", 156},
	{"Enforcer", 157},
	{"Securicar", 158},
	{"Banshee", 159},
	{"Predator", 160},
	{"Bus", 161},
	{"Rhino", 162},
	{"Barracks OL", 163},
	{"Hermes", 204},
	{"Cuban Hermes", 164},
	{"Helicopter", 165},
	{"Angel", 166},
	{"Coach", 167},
	{"Cabbie", 168},
	{"Stallion", 169},
	{"Rumpo", 170},
	{"RC Bandit", 171},
	{"Morticians Hearse", 172},
	{"Packer", 173},
	{"Sentinel XS", 174},
	{"Admiral", 175},
	{"Squalo", 176},
	{"Sea Sparrow", 177},
	{"Pizza boy", 178},
	{"Gang Burrito", 179},
	{"Speeder", 182},
	{"Reefer", 183},
	{"Tropic", 184},
	{"Flatbed", 185},
	{"Yankee", 186},
	{"Caddy", 187},
	{"Zebra Cab", 188},
	{"Top Fun", 189},
	{"Skimmer", 190},
	{"PCJ 600", 191},
	{"Faggio", 192},
	{"Freeway", 193},
	{"Glendale", 196},
	{"Oceanic", 197},
	{"Sanchez", 198},
	{"Sparrow", 199},
	{"Patriot", 200},
	{"Tour Limo", 201},
	{"Coast Guard", 202},
	{"Dinghy", 203},
	{"Sabre", 205},
	{"Sabre Turbo", 206},
	{"Phoenix", 207},
	{"Walton", 208},
	{"Regina", 209},
	{"Comet", 210},
	{"Deluxo", 211},
	{"Burrito", 212},
	{"Spand Express", 213},
	{"Marquis", 214},
	{"Baggage Handler", 215},
	{"Kaufman Cab", 216},
	{"Maverick", 217},
	{"TCN Maverick", 218},
	{"Rancher", 219},
	{"FBI Rancher", 220},
	{"Virgo", 221},
	{"Greenwood", 222},
	{"Cuban Jetmax", 223},
	{"Hotring Racer 1", 224},
	{"Sandking", 225},
	{"Blista Compact", 226},
	{"Police Maverick", 227},
	{"Boxville", 228},
	{"Benson", 229},
	{"Mesa Grande", 230},
	{"Hotring Racer 2", 232},
	{"Hotring Racer 3", 233},
	{"Bloodring Banger 1", 234},
	{"Bloodring Banger 2", 235},
	{"FBI Cheetah", 236},
};

// The shared fallback of NameAt and GetVehicleName, so name callers always get constant text and
// never null.
const char kUnknown[] = "Unknown";

// N is deduced from the array reference, so the scan always covers exactly the whole table and
// needs no separate count.
template <size_t N>
uint8_t Lookup(const NameId (&table)[N], const char* szText)
{
	// The first entry whose name contains szText, ignoring case, wins. With the weapon table,
	// typed "shotgun" gives 19 and "sniper" gives 28, because those rows precede "Spaz Shotgun"
	// and "Laser Sniper". A null szText makes IsIn false for every row.
	for (const NameId& entry : table)
		if (CUtils::IsIn(entry.szName, szText))
			return entry.ucId;
	// 255 is no id in either search table, so callers can tell "no match" from a real id.
	return 255;
}

// Shared by the id-indexed tables. An id past the end and an id whose entry is null both give
// "Unknown", so callers never see null.
template <size_t N>
const char* NameAt(const char* const (&table)[N], unsigned index)
{
	// Bounds first, then null. Death reason 37 is null and gives "Unknown". Skin 200 is past the
	// 160 entries and also gives "Unknown", without reading the array.
	return index < N && table[index] ? table[index] : kUnknown;
}

} // namespace

// District rectangles as x1, y1, x2, y1, x2, y2, x1, y2, tested in order; the last
// two lie inside the one before them and carry its name.
static const float fAreas[][8] = {
	{-748.206f, -241.467f, -104.505f, -241.467f, -104.505f, -818.266f, -748.206f, -818.266f}, // Starfish Island
	{-253.206f, -930.526f, 1254.9f, -930.526f, 1254.9f, -1805.37f, -253.206f, -1805.37f}, // Ocean Beach
	{163.656f, 1398.85f, 1246.03f, 1398.85f, 1246.03f, -351.153f, 163.656f, -351.153f}, // Tarn Point
	{-213.73f, 1243.47f, 163.656f, 1243.47f, 163.656f, 797.605f, -213.73f, 797.605f}, // Prawn Island
	{-103.97f, -351.153f, 1246.03f, -351.153f, 1246.03f, -930.526f, -103.97f, -930.526f}, // Washington Beach
	{-1613.03f, 1677.32f, -213.73f, 1677.32f, -213.73f, 413.128f, -1613.03f, 413.128f}, // Downtown
	{-1208.21f, -898.738f, -253.206f, -898.738f, -253.206f, -1779.61f, -1208.21f, -1779.61f}, // Tarn Port
	{-213.73f, 797.605f, 163.656f, 797.605f, 163.656f, -241.429f, -213.73f, -241.429f}, // Leaf Links
	{-1208.21f, 412.66f, -578.289f, 412.66f, -578.289f, -241.467f, -1208.21f, -241.467f}, // Little Haiti
	{-1396.76f, 230.39f, -1208.21f, 230.39f, -1208.21f, -42.9113f, -1396.76f, -42.9113f}, // Junkyard
	{-1208.21f, -241.467f, -748.206f, -241.467f, -748.206f, -898.738f, -1208.21f, -898.738f}, // Little Havana
	{-1888.21f, 230.39f, -1208.21f, 230.39f, -1208.21f, -1779.61f, -1888.21f, -1779.61f}, // Tarn International
	{-1276.19f, -470.199f, -1233.19f, -470.199f, -1233.19f, -865.199f, -1276.19f, -865.199f}, // Tarn International
	{-1616.19f, -695.199f, -1276.19f, -695.199f, -1276.19f, -945.199f, -1616.19f, -945.199f}, // Tarn International
};

// Index i names the rectangle fAreas[i]; the repeated last name matches the two inner rectangles.
static const char* const szAreaNames[] = {
	"Starfish Island",
	"Ocean Beach",
	"Tarn Point",
	"Prawn Island",
	"Washington Beach",
	"Downtown",
	"Tarn Port",
	"Leaf Links",
	"Little Haiti",
	"Junkyard",
	"Little Havana",
	"Tarn International",
	"Tarn International",
	"Tarn International",
};

// Each count pins a table's length, so an entry added to or dropped from a table fails the build
// instead of shifting every later id by one.
static_assert(std::size(kDeathReasons) == 61);
static_assert(std::size(kVehicleNames) == 107);
static_assert(std::size(kSkinNames) == 160);
static_assert(std::size(kWeaponLookup) == 33);
static_assert(std::size(kVehicleLookup) == 102);
// GetAreaName uses the same index i in both arrays, so the two must stay equally long and in the
// same order.
static_assert(std::size(fAreas) == std::size(szAreaNames));

const char* CUtils::GetDeathReason(uint8_t ucReason)
{
	// Every uint8_t reaches NameAt, but only 0 to 60 are in the table. For example 39 gives
	// "Vehicle", while 44 (null) and 61 to 255 (past the end) give "Unknown".
	return NameAt(kDeathReasons, ucReason);
}

const char* CUtils::GetVehicleName(uint8_t ucModel)
{
	// Models below the first named one are answered before the subtraction. Otherwise ucModel -
	// 130 would be negative and would only come back as "Unknown" because its conversion to
	// unsigned wraps to a huge index.
	if (ucModel < kFirstVehicleModel)
		return kUnknown;
	// For example model 141 becomes index 11, "Infernus". Model 237 becomes index 107, one past
	// the last entry, so it gives "Unknown".
	return NameAt(kVehicleNames, ucModel - kFirstVehicleModel);
}

const char* CUtils::GetSkinName(uint8_t ucSkin)
{
	// Skins 0 to 159 are in the table. Skin 8 (null) and 160 to 255 give "Unknown".
	return NameAt(kSkinNames, ucSkin);
}

// The first rectangle strictly containing the point wins, so the earlier rows take precedence
// where rectangles touch. For example (0, -1000) fails Starfish Island's x range and is inside
// Ocean Beach.
const char* CUtils::GetAreaName(float fX, float fY)
{
	// Order matters: rows are tested top to bottom, and the rows after Tarn International's big
	// rectangle lie inside it.
	for (size_t i = 0; i < std::size(fAreas); ++i)
		if (PointInArea(fX, fY, fAreas[i]))
			return szAreaNames[i];
	// A point on a rectangle edge or outside every rectangle falls back to the city name.
	return "Tarn City";
}

uint8_t CUtils::GetWeaponID(const char* szText)
{
	// Typed "grenade" gives 12. An empty szText matches "Fist" and gives 0.
	return Lookup(kWeaponLookup, szText);
}

uint8_t CUtils::GetVehicleModel(const char* szText)
{
	// Shares Lookup's first-match rule and 255 for no match; the row order of kVehicleLookup
	// decides ambiguous input.
	return Lookup(kVehicleLookup, szText);
}
