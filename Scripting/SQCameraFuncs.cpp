// The camera-effect functions: the flag on the player record, then its numbered command.
#include "SQCameraFuncs.h"

#include "NetSends.h"
#include "PlayerPool.h"
#include "SQArguments.h"

// For each effect, Get returns the flag on the player record (argument 2). Set stores argument 3
// as a bool, so any non-bool value gives false, then sends the command to that player's id, the
// record first.
#define SCRIPT_DEFINE_CAMERA_EFFECT(name)                                                                   \
	SQInteger CSQCameraFuncs::Get##name(HSQUIRRELVM v)                                                      \
	{                                                                                                       \
		return WithPlayer(v, 2, [v](CPlayerPool* pPlayer) { return SQBind::Return(v, pPlayer->Get##name()); }); \
	}                                                                                                       \
	SQInteger CSQCameraFuncs::Set##name(HSQUIRRELVM v)                                                      \
	{                                                                                                       \
		return ForPlayer(v, 2, [v](CPlayerPool* pPlayer) {                                                  \
			pPlayer->Set##name(SQBind::GetBool(v, 3));                                                      \
			CNetSends::Set##name(pPlayer->GetID());                                                         \
		});                                                                                                 \
	}
// One Get and Set pair per row, for example GreenScanLines gives GetGreenScanLines and
// SetGreenScanLines.
SCRIPT_CAMERA_EFFECTS(SCRIPT_DEFINE_CAMERA_EFFECT)
#undef SCRIPT_DEFINE_CAMERA_EFFECT
