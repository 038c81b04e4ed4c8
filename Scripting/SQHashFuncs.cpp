// The store functions scripts call. A result of null is a function that returned nothing:
// a name or key that is not a string, a missing store, a wrong argument count.
#include "SQHashFuncs.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "HashPool.h"
#include "SQBind.h"
#include "ScriptFiles.h"
#include "Squirrel.h"
#include "SquirrelObjects.h"

namespace {

constexpr size_t kMaxValue = 511;

SQInteger ArgCount(HSQUIRRELVM v)
{
	return sq_gettop(v) - 1;
}

// The store named by the first argument, or null.
CHashPool* StoreArg(HSQUIRRELVM v)
{
	const char* szName = ArgCount(v) >= 1 ? SQBind::GetString(v, 2) : nullptr;
	return szName ? CHashPoolManager::Find(szName) : nullptr;
}

// A saved newline would end the record early, and the next load would read forged ones.
bool HoldsLineBreak(const char* sz)
{
	return strpbrk(sz, "\r\n") != nullptr;
}

// The value as the store keeps it: a string as it is, numbers as decimal text.
bool ValueText(HSQUIRRELVM v, SQInteger idx, std::string* pText)
{
	char szNumber[64];
	switch (sq_gettype(v, idx)) {
	case OT_STRING: *pText = SQBind::GetString(v, idx); return true;
	case OT_INTEGER: {
		SQInteger i = 0;
		sq_getinteger(v, idx, &i);
		*pText = std::to_string(i);
		return true;
	}
	case OT_FLOAT:
		snprintf(szNumber, sizeof(szNumber), "%f", static_cast<double>(SQBind::GetFloat(v, idx)));
		*pText = szNumber;
		return true;
	default:
		return false;
	}
}

SQInteger Step(HSQUIRRELVM v, bool bDecrement)
{
	SQInteger iArgs = ArgCount(v);
	CHashPool* pHash = iArgs >= 2 ? StoreArg(v) : nullptr;
	const char* szKey = iArgs >= 2 ? SQBind::GetString(v, 3) : nullptr;
	if (!pHash || !szKey)
		return 0;
	int iAmount = iArgs == 3 ? SQBind::GetInteger(v, 4) : 1;
	if (bDecrement)
		pHash->Dec(szKey, iAmount);
	else
		pHash->Inc(szKey, iAmount);
	return SQBind::Return(v, true);
}

} // namespace

SQInteger CSQHashFuncs::Load(HSQUIRRELVM v)
{
	const char* szName = SQBind::GetString(v, 2);
	const char* szFile = SQBind::GetString(v, 3);
	if (!szName || !szFile)
		return SQBind::Return(v, false);
	// Refused before the store is made, so a store never has a file it could not save.
	if (!CHashPool::IsFileName(szFile)) {
		if (const char* szReason = UnsavableName(szFile))
			RefuseScriptFile("HLoad", szFile, szReason);
		return SQBind::Return(v, false);
	}
	CHashPool* pHash = CHashPoolManager::New(szName);
	if (!pHash)
		return SQBind::Return(v, false);
	CSquirrel* pScript = CSquirrel::Owner(v);
	if (pScript && pScript->GetObjects())
		pScript->GetObjects()->AddHash(pHash);
	return SQBind::Return(v, pHash->Load(szFile));
}

SQInteger CSQHashFuncs::Save(HSQUIRRELVM v)
{
	CHashPool* pHash = StoreArg(v);
	return pHash ? SQBind::Return(v, pHash->Save()) : 0;
}

SQInteger CSQHashFuncs::Close(HSQUIRRELVM v)
{
	CHashPool* pHash = StoreArg(v);
	if (!pHash)
		return 0;
	CSquirrel* pScript = CSquirrel::Owner(v);
	if (!pScript || !pScript->GetObjects())
		return 0;
	// The store goes once the last script that lists it has let go.
	pScript->GetObjects()->RemoveHash(pHash);
	return SQBind::Return(v, true);
}

SQInteger CSQHashFuncs::Add(HSQUIRRELVM v)
{
	if (ArgCount(v) != 3)
		return 0;
	CHashPool* pHash = StoreArg(v);
	const char* szKey = SQBind::GetString(v, 3);
	std::string strValue;
	if (!pHash || !szKey || !ValueText(v, 4, &strValue) || HoldsLineBreak(szKey) || HoldsLineBreak(strValue.c_str()))
		return 0;
	return SQBind::Return(v, pHash->Add(szKey, strValue));
}

SQInteger CSQHashFuncs::Get(HSQUIRRELVM v)
{
	if (ArgCount(v) != 2)
		return 0;
	CHashPool* pHash = StoreArg(v);
	if (!pHash)
		return 0;
	const std::string* pValue = nullptr;
	if (sq_gettype(v, 3) == OT_STRING) {
		pValue = &pHash->Get(SQBind::GetString(v, 3));
	} else if (sq_gettype(v, 3) == OT_INTEGER) {
		SQInteger n = 0;
		sq_getinteger(v, 3, &n);
		static const std::string kEmpty;
		pValue = n < 0 ? &kEmpty : &pHash->GetIndex(static_cast<size_t>(n));
	} else {
		return 0;
	}
	std::string strValue = pValue->substr(0, kMaxValue);
	int32_t iNumber = 0;
	if (strValue.empty())
		return 0;
	if (CHashPool::ToNumber(strValue, &iNumber))
		return SQBind::Return(v, static_cast<int>(iNumber));
	return SQBind::Return(v, strValue.c_str());
}

SQInteger CSQHashFuncs::Inc(HSQUIRRELVM v)
{
	return Step(v, false);
}

SQInteger CSQHashFuncs::Dec(HSQUIRRELVM v)
{
	return Step(v, true);
}

SQInteger CSQHashFuncs::Del(HSQUIRRELVM v)
{
	CHashPool* pHash = StoreArg(v);
	const char* szKey = SQBind::GetString(v, 3);
	if (!pHash || !szKey)
		return 0;
	return SQBind::Return(v, pHash->Del(szKey));
}
