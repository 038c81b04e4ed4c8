// The network address of a peer (IPv4 address and port), as the player table keys it:
// the networking kit's own type.
#pragma once

#include <netkit/netkit.h>

using PlayerID = netkit::PlayerID;
using netkit::UNASSIGNED_PLAYER_ID;
