// The game endpoint that the senders, the ban list and the handlers send through: null while
// the game port is down. CNet opens and closes it; a handler test installs a stand-in.
#pragma once

#include <netkit/netkit.h>

class CGameEndpoint {
public:
	static netkit::ServerEndpoint* Get() { return m_pEndpoint; }
	static void Set(netkit::ServerEndpoint* pEndpoint) { m_pEndpoint = pEndpoint; }

private:
	static inline netkit::ServerEndpoint* m_pEndpoint = nullptr;
};
