// The script classes' registration order, the Timer, Socket and XML class declarations, and
// what an instance of any class names.
#include "SQTypeBinds.h"

#include <cstdint>

#include "PickupPool.h"
#include "PlayerPool.h"
#include "SQBind.h"
#include "Squirrel.h"
#include "VehiclePool.h"

SQInteger TypeOf(HSQUIRRELVM v)
{
	SQUserPointer tag = nullptr;
	if (SQ_FAILED(sq_gettypetag(v, 1, &tag)) || !tag)
		return 0;
	return SQBind::Return(v, static_cast<const SquirrelClassDecl*>(tag)->name);
}

namespace {

SQInteger NoRelease(SQUserPointer, SQInteger)
{
	return 0;
}

// The members below belong to the timer, socket and XML work; until each lands it is
// registered with its check and reports "not available".
const ScriptClassMemberDecl kTimerMembers[] = {
	{"_typeof", TypeOf, 1, nullptr},
	{"Delete", NotAvailable, 1, "x"},
	{"Start", NotAvailable, 1, "x"},
	{"Stop", NotAvailable, 1, "x"},
	{nullptr, nullptr, 0, nullptr},
};

const ScriptClassMemberDecl kSocketMembers[] = {
	{"_typeof", TypeOf, 1, nullptr},
	{"Delete", NotAvailable, 1, "x"},
	{"Connect", NotAvailable, 3, "xsi"},
	{"Disconnect", NotAvailable, 1, "x"},
	{"Start", NotAvailable, 3, "xii"},
	{"Stop", NotAvailable, 1, "x"},
	{"Send", NotAvailable, 2, "xs"},
	{"SendClient", NotAvailable, 3, "xsi"},
	{"SetNewConnFunc", NotAvailable, 2, "x."},
	{"SetLostConnFunc", NotAvailable, 2, "x."},
	{"Close", NotAvailable, 2, "xi"},
	{nullptr, nullptr, 0, nullptr},
};

const ScriptClassMemberDecl kXmlDocumentMembers[] = {
	{"_typeof", TypeOf, 1, nullptr},
	{"constructor", NotAvailable, -1, "."},
	{"_set", NotAvailable, 3, "xs|n"},
	{"_get", NotAvailable, 2, "xs"},
	{"Clear", NotAvailable, 1, "x"},
	{"LoadFile", NotAvailable, 0, nullptr},
	{"SaveFile", NotAvailable, 0, nullptr},
	{"FirstChild", NotAvailable, 0, nullptr},
	{"LinkChild", NotAvailable, 2, "xx"},
	{nullptr, nullptr, 0, nullptr},
};

const ScriptClassMemberDecl kXmlElementMembers[] = {
	{"_typeof", TypeOf, 1, nullptr},
	{"constructor", NotAvailable, -1, "."},
	{"_set", NotAvailable, 3, "xs|n"},
	{"_get", NotAvailable, 2, "xs"},
	{"Clear", NotAvailable, 1, "x"},
	{"GetAttribute", NotAvailable, 2, "xs"},
	{"SetAttribute", NotAvailable, 3, "xss|n"},
	{"RemoveAttribute", NotAvailable, 2, "xs"},
	{"NextSibling", NotAvailable, 0, nullptr},
	{"LinkChild", NotAvailable, 2, "xx"},
	{"LinkSibling", NotAvailable, 2, "xx"},
	{"FirstChild", NotAvailable, 0, nullptr},
	{"RemoveChild", NotAvailable, 2, "xs"},
	{"RemoveSibling", NotAvailable, 2, "xs"},
	{"Parent", NotAvailable, 1, "x"},
	{nullptr, nullptr, 0, nullptr},
};

} // namespace

const SquirrelClassDecl g_TimerDecl = {"Timer", nullptr, kTimerMembers};
const SquirrelClassDecl g_SocketDecl = {"Socket", nullptr, kSocketMembers};
const SquirrelClassDecl g_XmlDocumentDecl = {"XmlDocument", nullptr, kXmlDocumentMembers};
const SquirrelClassDecl g_XmlElementDecl = {"XmlElement", nullptr, kXmlElementMembers};

const SquirrelClassDecl* const g_ScriptClasses[8] = {
	&g_VectorDecl, &g_PlayerDecl, &g_VehicleDecl, &g_PickupDecl,
	&g_TimerDecl, &g_SocketDecl, &g_XmlDocumentDecl, &g_XmlElementDecl,
};

SQInteger NotAvailable(HSQUIRRELVM v)
{
	return sq_throwerror(v, "not available");
}

bool push_Timer(HSQUIRRELVM v, CSquirrelTimers* pTimer)
{
	return pTimer && SQBind::PushInstance(v, &g_TimerDecl, pTimer, NoRelease);
}

bool push_Socket(HSQUIRRELVM v, CSquirrelSockets* pSocket)
{
	return pSocket && SQBind::PushInstance(v, &g_SocketDecl, pSocket, NoRelease);
}

bool GetInstanceTarget(HSQUIRRELVM v, SQInteger idx, int32_t* piKind, void** pp)
{
	uint8_t ucID = 0;
	uint8_t ucOwner = 0;
	uint32_t uiID = 0;
	SQUserPointer p = nullptr;
	if (GetPlayerInstanceID(v, idx, &ucID)) {
		*piKind = SCRIPT_PLAYER;
		*pp = CPlayerPoolManager::Find(ucID);
	} else if (GetVehicleInstanceID(v, idx, &ucID)) {
		*piKind = SCRIPT_VEHICLE;
		*pp = CVehiclePoolManager::Find(ucID);
	} else if (GetPickupInstanceID(v, idx, &ucOwner, &uiID)) {
		*piKind = SCRIPT_PICKUP;
		*pp = FindPickupRecord(ucOwner, uiID);
	} else if (SQBind::GetInstance(v, idx, &g_SocketDecl, &p) && p) {
		*piKind = SCRIPT_SOCKET;
		*pp = p;
	} else if (SQBind::GetInstance(v, idx, &g_TimerDecl, &p) && p) {
		*piKind = SCRIPT_TIMER;
		*pp = p;
	} else {
		return false;
	}
	return true;
}
