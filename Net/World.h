// CWorld: the changes to the shared world that scripts, plug-ins, remote consoles and the world
// tick all make: the clock and the weather, the game settings, the advertised names and the player
// limit. Each rule lives here once; the callers add their own checks and events around it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ConfigLoader.h"

// The game settings sent as the "GameSettings" record: the name of the setter, the
// configuration's name for it, and the record's field.
#define WORLD_FLOAT_SETTINGS(X)                   \
	X(Gravity, Gravity, fGravity)                 \
	X(GameSpeed, GameSpeed, fGameSpeed)           \
	X(WaterLevel, WaterLevel, fWaterLevel)
#define WORLD_FLAG_SETTINGS(X)                          \
	X(TaxiBoostJump, TaxiBoostJump, bTaxiBoostJump)     \
	X(DriveOnWater, DriveOnWater, bDriveOnWater)        \
	X(FastSwitch, FastSwitch, bFastSwitch)              \
	X(DisableDriveby, DrivebyDisabled, bDisableDriveby) \
	X(PerfectHandling, PerfectHandling, bPerfectHandling) \
	X(FlyingCars, FlyingCars, bFlyingCars)              \
	X(JumpSwitch, JumpSwitch, bJumpSwitch)

// The longest names the setters accept.
constexpr size_t WORLD_SERVER_NAME_LIMIT = 128;
constexpr size_t WORLD_GAMEMODE_LIMIT = 64;
constexpr size_t WORLD_MAP_NAME_LIMIT = 64;
// The player limit never goes above this.
constexpr uint8_t WORLD_MAX_PLAYERS = 50;

class CWorld {
public:
	// Each stores the value and sends it to every player.
	static void SetHour(uint8_t ucHour);
	static void SetMinute(uint8_t ucMinute);
	static void SetWeather(uint8_t ucWeather);
	// The plug-in callback, then the script event. Raised before the new value is stored, so
	// handlers still read the old one.
	static void RaiseTimeChange(uint8_t ucHour, uint8_t ucMinute);
	static void RaiseWeatherChange(uint8_t ucOld, uint8_t ucNew);
	// The one weather change of the tick and of remote consoles: events, store, the
	// players, the consoles (ucUser the console user, 255 the server).
	static void ChangeWeatherTo(uint8_t ucNew, uint8_t ucUser);

	// Each stores the setting (a flag as on or off), writes its field of the game-settings
	// record (a flag byte as given) and sends the whole record to every player.
#define WORLD_DECLARE_FLOAT_SETTING(name, config, field) static void Set##name(float fValue);
#define WORLD_DECLARE_FLAG_SETTING(name, config, field) static void Set##name(uint8_t ucValue);
	WORLD_FLOAT_SETTINGS(WORLD_DECLARE_FLOAT_SETTING)
	WORLD_FLAG_SETTINGS(WORLD_DECLARE_FLAG_SETTING)
#undef WORLD_DECLARE_FLOAT_SETTING
#undef WORLD_DECLARE_FLAG_SETTING

	// A name of at most 128 characters, cut to the 127 its fields hold, becomes the
	// configuration's server name; the advertised name is the same text or, with bAppendName and
	// a "-appendname" text, the name cut to fit, a blank and that text. The length byte is the
	// advertised text's. False, changing nothing, for a null name or a longer one.
	static bool SetServerName(const char* szName, bool bAppendName);
	// The advertised game-mode name and the configuration's; false (nothing changes) for a null
	// name or one over 64 characters.
	static bool SetGamemodeName(const char* szName);
	// The advertised map name, terminated within its 32 bytes.
	static void GetMapName(char (&szMap)[SERVER_INFO_MAP_SIZE]);
	// The advertised map name keeps at most 31 characters; false for a null name or one over 64.
	static bool SetMapName(const char* szName);
	// The limit is lowered to 50 and then to the "-maxplayers" value where it is above them; the
	// result goes to the advertised record, the configuration and the game endpoint, and is
	// returned. Players already connected stay.
	static uint8_t SetMaxPlayers(uint32_t uiLimit);
};
