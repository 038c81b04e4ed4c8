// The Socket script class: its member table and members, and "NewSocket".
#include "SQSocketFuncs.h"

#include <cstdint>

#include "SQBind.h"
#include "SQTypeBinds.h"
#include "Squirrel.h"
#include "SquirrelObjects.h"
#include "SquirrelSockets.h"

namespace {

SQInteger NoRelease(SQUserPointer, SQInteger)
{
	return 0; // the socket stays open when its last instance goes
}

// Every member checks its instance first; a member of an instance that names no socket
// changes nothing and returns true.
template <class Fn>
SQInteger WithSocket(HSQUIRRELVM v, Fn fn)
{
	CSquirrelSockets* pSocket = nullptr;
	if (!GetSocketInstance(v, 1, &pSocket))
		return SQBind::InvalidInstance(v);
	if (pSocket)
		fn(pSocket);
	return SQBind::Return(v, true);
}

SQInteger TypeOf(HSQUIRRELVM v)
{
	return SQBind::Return(v, g_SocketDecl.name);
}

SQInteger Socket_Delete(HSQUIRRELVM v)
{
	CSquirrelSockets* pSocket = nullptr;
	if (!GetSocketInstance(v, 1, &pSocket))
		return SQBind::InvalidInstance(v);
	CSquirrel* pScript = CSquirrel::Caller(v);
	if (pScript && pSocket && pScript->GetObjects())
		pScript->GetObjects()->RemoveSocket(pSocket);
	return SQBind::Return(v, pScript != nullptr);
}

SQInteger Socket_Connect(HSQUIRRELVM v)
{
	return WithSocket(v, [v](CSquirrelSockets* p) { p->Connect(SQBind::GetString(v, 2), SQBind::GetInteger(v, 3)); });
}

SQInteger Socket_Disconnect(HSQUIRRELVM v)
{
	CSquirrelSockets* pSocket = nullptr;
	if (!GetSocketInstance(v, 1, &pSocket))
		return SQBind::InvalidInstance(v);
	return SQBind::Return(v, pSocket && pSocket->Disconnect());
}

SQInteger Socket_Start(HSQUIRRELVM v)
{
	CSquirrelSockets* pSocket = nullptr;
	if (!GetSocketInstance(v, 1, &pSocket))
		return SQBind::InvalidInstance(v);
	// Nothing listens for a deleted socket, so it cannot have started.
	bool bStarted = pSocket && pSocket->Start(SQBind::GetInteger(v, 2), SQBind::GetInteger(v, 3));
	return SQBind::Return(v, bStarted);
}

SQInteger Socket_Stop(HSQUIRRELVM v)
{
	return WithSocket(v, [](CSquirrelSockets* p) { p->Stop(); });
}

SQInteger Socket_Send(HSQUIRRELVM v)
{
	return WithSocket(v, [v](CSquirrelSockets* p) { p->Send(SQBind::GetString(v, 2), SOCKET_NO_CLIENT); });
}

// Only the member Send reaches every client; any index outside 0-127 here reaches nobody.
SQInteger Socket_SendClient(HSQUIRRELVM v)
{
	return WithSocket(v, [v](CSquirrelSockets* p) {
		int iIndex = SQBind::GetInteger(v, 3);
		if (iIndex >= 0 && iIndex < MAX_SOCKET_CLIENTS)
			p->Send(SQBind::GetString(v, 2), static_cast<uint8_t>(iIndex));
	});
}

SQInteger Socket_SetNewConnFunc(HSQUIRRELVM v)
{
	return WithSocket(v, [v](CSquirrelSockets* p) {
		const char* szName = nullptr;
		if (SQBind::GetFunctionName(v, 2, &szName))
			p->SetNewConnFunction(szName);
	});
}

SQInteger Socket_SetLostConnFunc(HSQUIRRELVM v)
{
	return WithSocket(v, [v](CSquirrelSockets* p) {
		const char* szName = nullptr;
		if (SQBind::GetFunctionName(v, 2, &szName))
			p->SetLostConnFunction(szName);
	});
}

SQInteger Socket_Close(HSQUIRRELVM v)
{
	return WithSocket(v, [v](CSquirrelSockets* p) {
		int iIndex = SQBind::GetInteger(v, 2);
		if (iIndex >= 0 && iIndex < MAX_SOCKET_CLIENTS)
			p->CloseConnection(static_cast<uint8_t>(iIndex));
	});
}

const ScriptClassMemberDecl kSocketMembers[] = {
	{"_typeof", TypeOf, 1, nullptr},
	{"Delete", Socket_Delete, 1, "x"},
	{"Connect", Socket_Connect, 3, "xsi"},
	{"Disconnect", Socket_Disconnect, 1, "x"},
	{"Start", Socket_Start, 3, "xii"},
	{"Stop", Socket_Stop, 1, "x"},
	{"Send", Socket_Send, 2, "xs"},
	{"SendClient", Socket_SendClient, 3, "xsi"},
	{"SetNewConnFunc", Socket_SetNewConnFunc, 2, "x."},
	{"SetLostConnFunc", Socket_SetLostConnFunc, 2, "x."},
	{"Close", Socket_Close, 2, "xi"},
	{nullptr, nullptr, 0, nullptr},
};

} // namespace

const SquirrelClassDecl g_SocketDecl = {"Socket", nullptr, kSocketMembers};

bool push_Socket(HSQUIRRELVM v, CSquirrelSockets* pSocket)
{
	return pSocket && SQBind::PushInstance(v, &g_SocketDecl, reinterpret_cast<SQUserPointer>(pSocket->GetHandle()), NoRelease);
}

bool GetSocketInstance(HSQUIRRELVM v, SQInteger idx, CSquirrelSockets** ppSocket)
{
	SQUserPointer p = nullptr;
	if (!SQBind::GetInstance(v, idx, &g_SocketDecl, &p))
		return false;
	*ppSocket = p ? CSquirrelSocketManager::FindByHandle(reinterpret_cast<uintptr_t>(p)) : nullptr;
	return true;
}

SQInteger CSQSocketFuncs::New(HSQUIRRELVM v)
{
	const char* szFunction = nullptr;
	if (sq_gettop(v) < 2 || !SQBind::GetFunctionName(v, 2, &szFunction))
		return 0;
	// A socket nobody owns would never be deleted.
	CSquirrel* pScript = CSquirrel::Owner(v);
	if (!pScript || !pScript->GetObjects())
		return 0;
	CSquirrelSockets* pSocket = CSquirrelSocketManager::New();
	if (!pSocket)
		return 0;
	pSocket->SetFunction(szFunction);
	// Made in top-level code or in "onScriptUnload" it calls nothing; it is the script's all
	// the same, deleted when the script unloads (right after "onScriptUnload" returns).
	if (pScript->GetStage() == ScriptStage::Loaded)
		pSocket->SetParentScript(pScript->GetID());
	pScript->GetObjects()->AddSocket(pSocket);
	return push_Socket(v, pSocket) ? 1 : 0;
}
