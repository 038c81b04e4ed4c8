// Spot checks of the name tables and the order in which typed names are looked up.
#include <gtest/gtest.h>

#include <string>

#include "Utils.h"

// Gaps in the table read "Unknown": ids 37, 40, 44, 59, 61 and anything past 61 (255 checked).
TEST(NameTables, DeathReasons)
{
	const struct {
		int id;
		const char* name;
	} cases[] = {
		{0, "Fist"}, {29, "Laserscope Sniper Rifle"}, {36, "Camera"}, {37, "Unknown"}, {39, "Vehicle"},
		{40, "Unknown"}, {42, "Drive-By"}, {43, "Drowned"}, {44, "Unknown"}, {59, "Unknown"},
		{60, "Heli-Blades"}, {61, "Unknown"}, {255, "Unknown"},
	};
	for (const auto& c : cases)
		EXPECT_STREQ(CUtils::GetDeathReason(static_cast<uint8_t>(c.id)), c.name) << c.id;
}

// Models below 130, the gap at 180 and 181, and models above 236 all read "Unknown".
TEST(NameTables, VehicleNames)
{
	const struct {
		int model;
		const char* name;
	} cases[] = {
		{0, "Unknown"}, {129, "Unknown"}, {130, "Landstalker"}, {172, "Mortician's Hearse"},
		{179, "Gang Burrito"}, {180, "Unknown"}, {181, "Unknown"}, {182, "Speeder"},
		{233, "Hotring Racer"}, {235, "Bloodring Banger"}, {236, "TarnChee"}, {237, "Unknown"}, {255, "Unknown"},
	};
	for (const auto& c : cases)
		EXPECT_STREQ(CUtils::GetVehicleName(static_cast<uint8_t>(c.model)), c.name) << c.model;
}

// Skin 8 is a gap between named skins, and the name for 64 ends in a space.
TEST(NameTables, SkinNames)
{
	const struct {
		int skin;
		const char* name;
	} cases[] = {
		{0, "Main character"}, {7, "Golf guy #1"}, {8, "Unknown"}, {9, "Bum lady #1"},
		{64, "Golf guy #3 "}, {119, "Partner (Cop)"}, {159, "Store clerk"}, {160, "Unknown"}, {255, "Unknown"},
	};
	// The names are compared as std::string, so the trailing space of skin 64 must match exactly.
	for (const auto& c : cases)
		EXPECT_EQ(std::string(CUtils::GetSkinName(static_cast<uint8_t>(c.skin))), c.name) << c.skin;
}

TEST(NameTables, Districts)
{
	const struct {
		float x, y;
		const char* name;
	} cases[] = {
		{0, 0, "Leaf Links"},
		{2000, 2000, "Tarn City"},
		{-500, -500, "Starfish Island"},
		{-1250, -600, "Tarn International"},
		{-213.73f, 500, "Tarn City"}, // on the shared edge of Downtown and Leaf Links, below Downtown
		{-1000, 1000, "Downtown"},
	};
	for (const auto& c : cases)
		EXPECT_STREQ(CUtils::GetAreaName(c.x, c.y), c.name) << c.x << "," << c.y;
}

// Matching ignores case ("NIGHT STICK" gives 4), and the first entry that matches wins: "rifle"
// gives 28, not 29. Empty text gives 0, while "nightstick" without its space and unknown text give
// 255.
TEST(NameTables, WeaponLookupOrder)
{
	const struct {
		const char* text;
		int id;
	} cases[] = {
		{"sniper", 28}, {"laser", 29}, {"shot", 19}, {"spaz", 20}, {"", 0}, {"rifle", 28},
		{"nosuchgun", 255}, {"NIGHT STICK", 4}, {"meat", 8}, {"grenade", 12}, {"Ingram", 24}, {"bomb", 34},
		{"nightstick", 255},
	};
	for (const auto& c : cases)
		EXPECT_EQ(CUtils::GetWeaponID(c.text), c.id) << '"' << c.text << '"';
}

// The earliest model that matches wins: "fbi" gives 147 rather than 236, and "maverick" gives 217
// rather than 227. Empty text gives 130, the first model, and unmatched text gives 255.
TEST(NameTables, VehicleLookupOrder)
{
	const struct {
		const char* text;
		int model;
	} cases[] = {
		{"washington", 151}, {"fbi", 147}, {"hermes", 204}, {"cuban", 164}, {"burrito", 179},
		{"sparrow", 177}, {"police maverick", 227}, {"maverick", 217}, {"", 130}, {"mr. whoopee", 153},
		{"PCJ 600", 191}, {"fbi cheetah", 236}, {"hotring racer 3", 233}, {"rc baron", 255}, {"zzz", 255},
	};
	for (const auto& c : cases)
		EXPECT_EQ(CUtils::GetVehicleModel(c.text), c.model) << '"' << c.text << '"';
}
