// Every event scripts receive through CScripting, with its argument kinds in order:
// P player, V vehicle, K pickup, I integer, F float, B bool, S string (an empty one arrives
// as null). "onScriptLoad" and "onScriptUnload" are direct calls without arguments, and a
// function named by a remote console gets I (the console user) and S (the text).
#pragma once

#define SCRIPT_EVENTS(X)                        \
	X("onServerStart", "")                      \
	X("onConsoleInput", "SS")                   \
	X("onTimeChange", "II")                     \
	X("onWeatherChange", "II")                  \
	X("onBannedConnectionAttempt", "S")         \
	X("onPlayerJoin", "P")                      \
	X("onPlayerPart", "PI")                     \
	X("onPlayerRequestClass", "PIII")           \
	X("onPlayerExitSpectating", "P")            \
	X("onPlayerSpawn", "P")                     \
	X("onPlayerVersion", "PI")                  \
	X("onPlayerChat", "PS")                     \
	X("onPlayerAction", "PS")                   \
	X("onPlayerPM", "PPS")                      \
	X("onPlayerFailedPM", "PIS")                \
	X("onPlayerTeamChat", "PIS")                \
	X("onPlayerCommand", "PSS")                 \
	X("onPlayerRconLogin", "P")                 \
	X("onPlayerRconLoginAttempt", "PS")         \
	X("onPlayerKeyStateChange", "PIB")          \
	X("onPlayerEnterVehicle", "PVB")            \
	X("onPlayerExitVehicle", "PVB")             \
	X("onPlayerStartSpectating", "PP")          \
	X("onPlayerRequestAmmunation", "PI")        \
	X("onPlayerRequestAmmuWeapon", "PII")       \
	X("onPlayerFall", "P")                      \
	X("onPlayerCrashDump", "PI")                \
	X("onPlayerHealthChange", "PII")            \
	X("onPlayerArmourChange", "PII")            \
	X("onPlayerWeaponChange", "PII")            \
	X("onPlayerCashChange", "PII")              \
	X("onPlayerScoreChange", "PII")             \
	X("onPlayerMove", "PFFFFFF")                \
	X("onPlayerKill", "PPII")                   \
	X("onPlayerTeamKill", "PPII")               \
	X("onPlayerDeath", "PI")                    \
	X("onVehicleHealthChange", "VFF")           \
	X("onVehicleMove", "PVFFFFFF")              \
	X("onVehicleRespawn", "V")                  \
	X("onPickupPickedUp", "PK")                 \
	X("onPickupDestroy", "K")                   \
	X("onPickupRespawn", "K")
