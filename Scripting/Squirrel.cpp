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
#include "ScriptWatch.h"
#include "SquirrelConstants.h"
#include "SquirrelFuncs.h"
#include "SquirrelModules.h"
#include "SquirrelObjects.h"
#include "Utils.h"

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
	// Scripts print what players typed: no escape sequence reaches the terminal.
	char szShown[kOutputSize];
	CUtils::MakePrintable(szShown, szText, sizeof(szShown), true);
	if (CConfigLoader::GetOutputConsole())
		CConsole::PrintC2("SCRIPT", COLOUR_CYAN, szShown);
}

// The standard error handlers bring their own line ends.
void ErrorPrintFunc(HSQUIRRELVM, const SQChar* szFormat, ...)
{
	char szText[kOutputSize];
	va_list args;
	va_start(args, szFormat);
	FormatOutput(szText, szFormat, args);
	va_end(args);
	char szShown[kOutputSize];
	CUtils::MakePrintable(szShown, szText, sizeof(szShown), true);
	CConsole::PrintRaw(szShown);
}

// The standard runtime error handler's report, but of a stop only once (CScriptWatch).
SQInteger ReportError(HSQUIRRELVM v)
{
	const SQChar* szError = "unknown";
	if (sq_gettop(v) >= 2 && sq_gettype(v, 2) == OT_STRING)
		sq_getstring(v, 2, &szError);
	if (!CScriptWatch::ShouldReport(szError))
		return 0;
	ErrorPrintFunc(v, "\nAN ERROR HAS OCCURRED [%s]\n", szError);
	sqstd_printcallstack(v);
	return 0;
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

void RegisterStandardLibraries(HSQUIRRELVM v)
{
	sq_pushroottable(v);
	sqstd_register_iolib(v);
	// What a script writes to stderr must not wait for it either.
	if (FILE* err = CConsole::ErrorStream(); err != stderr) {
		sq_pushstring(v, "stderr", -1);
		if (SQ_SUCCEEDED(sqstd_createfile(v, err, SQFalse)))
			sq_newslot(v, -3, SQFalse);
		else
			sq_pop(v, 1);
	}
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
	// Kept in the state the VM shares with every thread made in it, so the script API finds
	// the script from any of them.
	sq_setsharedforeignptr(m_pVM, this);

	// Top-level code sees the script API only; the standard libraries come after it ran.
	CSquirrelFuncs::RegisterFuncs(m_pVM);
	CSquirrelConstants::RegisterConstants(m_pVM);

	sq_notifyallexceptions(m_pVM, SQTrue);
	sq_setprintfunc(m_pVM, Print, ErrorPrintFunc);
	sqstd_seterrorhandlers(m_pVM);
	sq_newclosure(m_pVM, ReportError, 0);
	sq_seterrorhandler(m_pVM);
	if (CConfigLoader::GetDebugScripts())
		sq_enabledebuginfo(m_pVM, SQTrue);

	m_pObjects = new (std::nothrow) CSquirrelObjects();
	m_pModules = new (std::nothrow) CSquirrelModules();

	// The root table stays pushed as the resting stack. A missing, broken or failing file
	// leaves the script loaded with whatever it defined.
	sq_pushroottable(m_pVM);
	CUtils::CheckFileFound("Script", m_strScriptName.c_str(), m_strScriptName.c_str());
	{
		CScriptWatch::Call call(m_pVM);
		if (call.Runs())
			sqstd_dofile(m_pVM, m_strScriptName.c_str(), SQFalse, SQTrue);
	}
	sq_settop(m_pVM, 1);

	RegisterStandardLibraries(m_pVM);
	m_eStage = ScriptStage::Loaded;
}

CSquirrel::~CSquirrel()
{
	m_eStage = ScriptStage::Unloading;
	if (m_pVM) {
		if (PushFunction("onScriptUnload"))
			CallFunction();
		sq_pop(m_pVM, 1);
		CScriptWatch::BeforeClose();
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

CSquirrel* CSquirrel::Owner(HSQUIRRELVM v)
{
	return v ? static_cast<CSquirrel*>(sq_getsharedforeignptr(v)) : nullptr;
}

CSquirrel* CSquirrel::Caller(HSQUIRRELVM v)
{
	CSquirrel* pScript = Owner(v);
	return pScript && pScript->m_eStage != ScriptStage::Loading ? pScript : nullptr;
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

// Every push is a no-op unless a call is pending and not running, and counts one value.
template <class Fn>
void CSquirrel::PushValue(Fn push)
{
	if (!CanPush())
		return;
	push(m_pVM);
	++m_iArgCount;
}

// An entity or object the VM cannot wrap (null, or the class was replaced) goes as null,
// so the later arguments keep their positions; true when the instance went.
template <class T, class Fn>
bool CSquirrel::PushInstance(T* p, Fn push)
{
	bool bPushed = false;
	PushValue([&](HSQUIRRELVM v) {
		bPushed = p && push(v, p);
		if (!bPushed)
			sq_pushnull(v);
	});
	return bPushed;
}

void CSquirrel::PushInteger(int iValue)
{
	PushValue([&](HSQUIRRELVM v) { sq_pushinteger(v, iValue); });
}

void CSquirrel::PushFloat(float fValue)
{
	PushValue([&](HSQUIRRELVM v) { sq_pushfloat(v, fValue); });
}

void CSquirrel::PushString(const char* szValue)
{
	PushValue([&](HSQUIRRELVM v) {
		if (szValue && szValue[0])
			sq_pushstring(v, szValue, -1);
		else
			sq_pushnull(v);
	});
}

void CSquirrel::PushBool(bool bValue)
{
	PushValue([&](HSQUIRRELVM v) { sq_pushbool(v, bValue ? SQTrue : SQFalse); });
}

void CSquirrel::PushPointer(void* pValue)
{
	PushValue([&](HSQUIRRELVM v) { sq_pushuserpointer(v, pValue); });
}

void CSquirrel::PushPlayerPointer(CPlayerPool* pPlayer)
{
	if (PushInstance(pPlayer, push_Player)) {
		pPlayer->Grab();
		m_vecHeldPlayers.push_back(pPlayer);
	}
}

void CSquirrel::PushVehiclePointer(CVehiclePool* pVehicle)
{
	PushInstance(pVehicle, push_Vehicle);
}

void CSquirrel::PushPickupPointer(CPickupPool* pPickup)
{
	if (PushInstance(pPickup, push_Pickup)) {
		pPickup->Grab();
		m_vecHeldPickups.push_back(pPickup);
	}
}

void CSquirrel::PushSocketPointer(CSquirrelSockets* pSocket)
{
	PushInstance(pSocket, push_Socket);
}

void CSquirrel::PushNull()
{
	PushValue([](HSQUIRRELVM v) { sq_pushnull(v); });
}

bool CSquirrel::Run(bool bRetval)
{
	m_bCallRunning = true;
	CScriptWatch::Call call(m_pVM, m_eStage == ScriptStage::Unloading);
	if (!call.Runs())
		return false; // the server stops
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
			if (GetInstanceTarget(v, -1, &result.iKind, &result.value.pPointer))
				break;
			result.iKind = SCRIPT_NULL;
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
