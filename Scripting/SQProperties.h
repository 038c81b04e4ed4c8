// Shared by the entity classes: _get and _set look a name up in a table of rows, each reading
// or changing one property of the live record; _cmp compares what two instances name.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <squirrel.h>

#include "SQBind.h"

template <class TRecord>
struct ScriptProperty {
	const char* szName;
	// Pushes the value (nothing for null) or the result of the assignment; the name is at 2,
	// an assigned value at 3.
	SQInteger (*fn)(HSQUIRRELVM v, TRecord* pRecord);
};

template <class TRecord, size_t N>
const ScriptProperty<TRecord>* FindProperty(const ScriptProperty<TRecord> (&table)[N], HSQUIRRELVM v)
{
	const char* szName = SQBind::GetString(v, 2);
	if (!szName)
		return nullptr;
	for (const ScriptProperty<TRecord>& row : table)
		if (strcmp(row.szName, szName) == 0)
			return &row;
	return nullptr;
}

// The names a table answers to, in its order.
template <class TRecord, size_t N>
std::vector<std::string> PropertyNames(const ScriptProperty<TRecord> (&table)[N])
{
	std::vector<std::string> vecNames;
	for (const ScriptProperty<TRecord>& row : table)
		vecNames.emplace_back(row.szName);
	return vecNames;
}

// A known name reads null while the record is gone, and so does any other name, which
// scripts test for null; only the built-in methods' names go on to those methods.
template <class TRecord, size_t N>
SQInteger GetProperty(HSQUIRRELVM v, TRecord* pRecord, const ScriptProperty<TRecord> (&table)[N])
{
	const ScriptProperty<TRecord>* pRow = FindProperty(table, v);
	if (!pRow)
		return SQBind::IsBuiltinMethod(v, 2) ? SQBind::NoSuchKey(v) : 0;
	return pRecord ? pRow->fn(v, pRecord) : 0;
}

// An unknown name, a name that is not a string, or a record that is gone: false, nothing done.
template <class TRecord, size_t N>
SQInteger SetProperty(HSQUIRRELVM v, TRecord* pRecord, const ScriptProperty<TRecord> (&table)[N])
{
	const ScriptProperty<TRecord>* pRow = FindProperty(table, v);
	if (!pRow || !pRecord)
		return SQBind::Return(v, false);
	return pRow->fn(v, pRecord);
}

// The _get and _set members of an entity class: GetOperand reads "this" (false for another
// class: "invalid instance type"), Table holds the properties.
template <class TRecord, bool (*GetOperand)(HSQUIRRELVM, SQInteger, TRecord**), const auto& Table>
SQInteger GetMember(HSQUIRRELVM v)
{
	TRecord* pRecord = nullptr;
	if (!GetOperand(v, 1, &pRecord))
		return SQBind::InvalidInstance(v);
	return GetProperty(v, pRecord, Table);
}

template <class TRecord, bool (*GetOperand)(HSQUIRRELVM, SQInteger, TRecord**), const auto& Table>
SQInteger SetMember(HSQUIRRELVM v)
{
	TRecord* pRecord = nullptr;
	if (!GetOperand(v, 1, &pRecord))
		return SQBind::InvalidInstance(v);
	return SetProperty(v, pRecord, Table);
}

// Stores a position given as a Vector into an entity record.
template <class TRecord, class TVector>
void StorePosition(TRecord* pRecord, const TVector& pos)
{
	pRecord->SetX(pos.X);
	pRecord->SetY(pos.Y);
	pRecord->SetZ(pos.Z);
}

// 0 when both operands name the same live record, else 1 (also when one names nothing).
// GetOperand is false for an operand of another class: "invalid instance type".
template <class TRecord, bool (*GetOperand)(HSQUIRRELVM, SQInteger, TRecord**)>
SQInteger CompareEntities(HSQUIRRELVM v)
{
	TRecord* pA = nullptr;
	TRecord* pB = nullptr;
	if (!GetOperand(v, 1, &pA) || !GetOperand(v, 2, &pB))
		return SQBind::InvalidInstance(v);
	return SQBind::Return(v, pA && pA == pB ? 0 : 1);
}
