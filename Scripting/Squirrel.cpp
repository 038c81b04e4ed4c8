// One loaded script: building and tearing down its VM, direct calls into it, and the
// print and error output every VM routes to the console.
#include "Squirrel.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include <sqstdaux.h>
#include <sqstdblob.h>
#include <sqstdio.h>
#include <sqstdmath.h>
#include <sqstdstring.h>
#include <sqstdsystem.h>

#include "ConfigLoader.h"
#include "Console.h"
#include "PickupPool.h"
#include "PlayerPool.h"
#include "SQBind.h"
#include "SQTypeBinds.h"
#include "SquirrelConstants.h"
#include "SquirrelFuncs.h"
#include "SquirrelModules.h"
#include "SquirrelObjects.h"
#include "VehiclePool.h"

namespace {

constexpr SQInteger kInitialStack = 1024;
constexpr size_t kOutputSize = 256;

// Formats at most 254 characters: a script's "%" arrives here as an argument of "%s",
// never as a directive.
void FormatOutput(char* szBuffer, const char* szFormat, va_list args)
{
	memset(szBuffer, 0, kOutputSize);
	vsnprintf(szBuffer, kOutputSize - 1, szFormat, args);
}

void Print(HSQUIRRELVM, const SQChar* szFormat, ...)
{
	char szText[kOutputSize];
	va_list args;
	va_start(args, szFormat);
	FormatOutput(szText, szFormat, args);
	va_end(args);
	if (CConfigLoader::GetOutputConsole())
		CConsole::PrintC2("SCRIPT", COLOUR_CYAN, szText);
}

// The standard error handlers bring their own line ends.
void ErrorPrintFunc(HSQUIRRELVM, const SQChar* szFormat, ...)
{
	char szText[kOutputSize];
	va_list args;
	va_start(args, szFormat);
	FormatOutput(szText, szFormat, args);
	va_end(args);
	fputs(szText, stdout);
	fflush(stdout);
}

bool IsIdentifier(const char* sz)
{
	if (!sz || !(isalpha(static_cast<unsigned char>(sz[0])) || sz[0] == '_'))
		return false;
	for (const char* p = sz + 1; *p; ++p)
		if (!(isalnum(static_cast<unsigned char>(*p)) || *p == '_'))
			return false;
	return true;
}

// An instance result, by class in a fixed order; an instance of any other class, or
// one that wraps nothing, is no result.
ScriptReturn ReadInstanceResult(HSQUIRRELVM v, SQInteger idx)
{
	ScriptReturn result;
	uint8_t ucID = 0;
	uint8_t ucOwner = 0;
	uint32_t uiID = 0;
	SQUserPointer p = nullptr;
	if (GetPlayerInstanceID(v, idx, &ucID)) {
		result.iKind = SCRIPT_PLAYER;
		result.value.pPointer = CPlayerPoolManager::Find(ucID);
	} else if (GetVehicleInstanceID(v, idx, &ucID)) {
		result.iKind = SCRIPT_VEHICLE;
		result.value.pPointer = CVehiclePoolManager::Find(ucID);
	} else if (GetPickupInstanceID(v, idx, &ucOwner, &uiID)) {
		result.iKind = SCRIPT_PICKUP;
		result.value.pPointer = ucOwner == PICKUP_OWNER_GLOBAL ? CPickupPoolManager::Find(uiID)
		                                                       : CClientPickupPoolManager::Find(ucOwner, uiID);
	} else if (SQBind::GetInstance(v, idx, &g_SocketDecl, &p) && p) {
		result.iKind = SCRIPT_SOCKET;
		result.value.pPointer = p;
	} else if (SQBind::GetInstance(v, idx, &g_TimerDecl, &p) && p) {
		result.iKind = SCRIPT_TIMER;
		result.value.pPointer = p;
	}
	return result;
}

void RegisterStandardLibraries(HSQUIRRELVM v)
{
	sq_pushroottable(v);
	sqstd_register_iolib(v);
	sqstd_register_mathlib(v);
	sqstd_register_bloblib(v);
	sqstd_register_systemlib(v);
	sqstd_register_stringlib(v);
	sq_pop(v, 1);
}

} // namespace

CSquirrel::CSquirrel(uint8_t ucID, const char* szFile) : m_ucID(ucID), m_strScriptName(szFile ? szFile : "")
{
	m_pVM = sq_open(kInitialStack);
	if (!m_pVM)
		return; // keeps its slot; every call into it is a no-op

	// Top-level code sees the script API only; the standard libraries come after it ran.
	CSquirrelFuncs::RegisterFuncs(m_pVM);
	CSquirrelConstants::RegisterConstants(m_pVM);

	sq_notifyallexceptions(m_pVM, SQTrue);
	sq_setprintfunc(m_pVM, Print, ErrorPrintFunc);
	sqstd_seterrorhandlers(m_pVM);
	if (CConfigLoader::GetDebugScripts())
		sq_enabledebuginfo(m_pVM, SQTrue);

	m_pObjects = new (std::nothrow) CSquirrelObjects();
	m_pModules = new (std::nothrow) CSquirrelModules();

	// The root table stays pushed as the resting stack. A missing, broken or failing file
	// leaves the script loaded with whatever it defined.
	sq_pushroottable(m_pVM);
	sqstd_dofile(m_pVM, m_strScriptName.c_str(), SQFalse, SQTrue);
	sq_settop(m_pVM, 1);

	RegisterStandardLibraries(m_pVM);
}

CSquirrel::~CSquirrel()
{
	if (m_pVM) {
		if (PushFunction("onScriptUnload"))
			CallFunction();
		sq_pop(m_pVM, 1);
		sq_close(m_pVM);
		m_pVM = nullptr;
	}
	CleanupPools();
	delete m_pObjects;
	m_pObjects = nullptr;
	// A module's unload runs after the VM it was given is gone.
	delete m_pModules;
	m_pModules = nullptr;
}

bool CSquirrel::BeginCall(const char* szName, bool bScriptOnly)
{
	if (!m_pVM || m_bCallPending || m_bCallRunning || !szName)
		return false;
	if (bScriptOnly && !IsIdentifier(szName))
		return false;
	m_iSavedTop = sq_gettop(m_pVM);
	sq_pushroottable(m_pVM);
	sq_pushstring(m_pVM, szName, -1);
	bool bFound = SQ_SUCCEEDED(bScriptOnly ? sq_rawget(m_pVM, -2) : sq_get(m_pVM, -2));
	if (!bFound || (bScriptOnly && sq_gettype(m_pVM, -1) != OT_CLOSURE)) {
		sq_settop(m_pVM, m_iSavedTop);
		return false;
	}
	// Whatever the value is, it is called: a value that is not a function is a failed call.
	sq_pushroottable(m_pVM);
	m_iArgCount = 1;
	m_bCallPending = true;
	return true;
}

bool CSquirrel::PushFunction(const char* szName)
{
	return BeginCall(szName, false);
}

bool CSquirrel::PushScriptFunction(const char* szName)
{
	return BeginCall(szName, true);
}

void CSquirrel::PushInteger(int iValue)
{
	if (!CanPush())
		return;
	sq_pushinteger(m_pVM, iValue);
	++m_iArgCount;
}

void CSquirrel::PushFloat(float fValue)
{
	if (!CanPush())
		return;
	sq_pushfloat(m_pVM, fValue);
	++m_iArgCount;
}

void CSquirrel::PushString(const char* szValue)
{
	if (!CanPush())
		return;
	if (szValue && szValue[0])
		sq_pushstring(m_pVM, szValue, -1);
	else
		sq_pushnull(m_pVM);
	++m_iArgCount;
}

void CSquirrel::PushBool(bool bValue)
{
	if (!CanPush())
		return;
	sq_pushbool(m_pVM, bValue ? SQTrue : SQFalse);
	++m_iArgCount;
}

void CSquirrel::PushPointer(void* pValue)
{
	if (!CanPush())
		return;
	sq_pushuserpointer(m_pVM, pValue);
	++m_iArgCount;
}

void CSquirrel::PushPlayerPointer(CPlayerPool* pPlayer)
{
	if (!CanPush())
		return;
	if (pPlayer && push_Player(m_pVM, pPlayer)) {
		pPlayer->Grab();
		m_vecHeldPlayers.push_back(pPlayer);
	} else {
		sq_pushnull(m_pVM); // later arguments keep their positions
	}
	++m_iArgCount;
}

void CSquirrel::PushVehiclePointer(CVehiclePool* pVehicle)
{
	if (!CanPush())
		return;
	if (!push_Vehicle(m_pVM, pVehicle))
		sq_pushnull(m_pVM);
	++m_iArgCount;
}

void CSquirrel::PushPickupPointer(CPickupPool* pPickup)
{
	if (!CanPush())
		return;
	if (pPickup && push_Pickup(m_pVM, pPickup)) {
		pPickup->Grab();
		m_vecHeldPickups.push_back(pPickup);
	} else {
		sq_pushnull(m_pVM);
	}
	++m_iArgCount;
}

void CSquirrel::PushSocketPointer(CSquirrelSockets* pSocket)
{
	if (!CanPush())
		return;
	if (!push_Socket(m_pVM, pSocket))
		sq_pushnull(m_pVM);
	++m_iArgCount;
}

void CSquirrel::PushNull()
{
	if (!CanPush())
		return;
	sq_pushnull(m_pVM);
	++m_iArgCount;
}

bool CSquirrel::Run(bool bRetval)
{
	m_bCallRunning = true;
	// Errors are reported by the standard handler, which sees every exception.
	return SQ_SUCCEEDED(sq_call(m_pVM, m_iArgCount, bRetval ? SQTrue : SQFalse, SQFalse));
}

void CSquirrel::EndCall()
{
	sq_settop(m_pVM, m_iSavedTop);
	m_iArgCount = 0;
	m_bCallPending = false;
	m_bCallRunning = false;
	CleanupPools();
}

bool CSquirrel::CallFunction()
{
	if (!CanPush())
		return true;
	Run(false);
	EndCall();
	if (m_bContinueProcessing)
		return true;
	m_bContinueProcessing = true;
	return false;
}

ScriptReturn CSquirrel::CallFunctionAndRetn()
{
	ScriptReturn result;
	if (!CanPush())
		return result;
	if (Run(true)) {
		HSQUIRRELVM v = m_pVM;
		switch (sq_gettype(v, -1)) {
		case OT_STRING:
			result.iKind = SCRIPT_STRING;
			snprintf(result.value.szText, sizeof(result.value.szText), "%s", SQBind::GetString(v, -1));
			break;
		case OT_INTEGER: {
			SQInteger i = 0;
			sq_getinteger(v, -1, &i);
			result.iKind = SCRIPT_INTEGER;
			result.value.llInteger = i;
			break;
		}
		case OT_FLOAT:
			result.iKind = SCRIPT_FLOAT;
			result.value.fFloat = SQBind::GetFloat(v, -1);
			break;
		case OT_BOOL:
			result.iKind = SCRIPT_BOOL;
			result.value.bBool = SQBind::GetBool(v, -1);
			break;
		case OT_USERPOINTER: {
			SQUserPointer p = nullptr;
			sq_getuserpointer(v, -1, &p);
			result.iKind = SCRIPT_POINTER;
			result.value.pPointer = p;
			break;
		}
		case OT_INSTANCE:
			result = ReadInstanceResult(v, -1);
			break;
		default:
			break;
		}
	}
	EndCall();
	m_bContinueProcessing = true;
	return result;
}

void CSquirrel::CleanupPools()
{
	for (CPlayerPool* pPlayer : m_vecHeldPlayers)
		pPlayer->Drop();
	m_vecHeldPlayers.clear();
	for (CPickupPool* pPickup : m_vecHeldPickups)
		pPickup->Drop();
	m_vecHeldPickups.clear();
}
