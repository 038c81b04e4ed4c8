// CSQCameraFuncs: the per-player camera effects of the script API (green and white scan lines,
// the cinematic border), each stored on the player and told to that player alone.
#pragma once

#include <squirrel.h>

#include "SQBind.h"

// Each effect by its name in the script API, the player record and the sender.
#define SCRIPT_CAMERA_EFFECTS(X) \
	X(GreenScanLines)            \
	X(WhiteScanLines)            \
	X(CinematicBorder)

class CSQCameraFuncs {
public:
	SCRIPT_CAMERA_EFFECTS(SQBIND_DECLARE_GET_SET)
};
