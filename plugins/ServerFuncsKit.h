// Shared pieces of the server function table's slots: writing out-values, and the generators of
// the many slots that read, store or store-and-send one field of a player, vehicle or pickup.
// Only the ServerFuncs*.cpp files include it.
#pragma once

#include "NetSends.h"
#include "PluginHandles.h"
#include "ServerFuncs.h"

// A plug-in may pass a null out-pointer: that value is then not written. A bool arrives as 0 or 1.
template <class T, class V>
inline void Put(T* pOut, V value)
{
	if (pOut)
		*pOut = static_cast<T>(value);
}

inline bool HasText(const char* szText)
{
	return szText && szText[0];
}

// void name(void* handle, type* out): one field of a live record.
#define RECORD_GETTER(Kind, name, type, expr)                          \
	void CServerFuncs::name(void* pHandle, type* pOut)                 \
	{                                                                  \
		if (auto* pRecord = CPluginHandles::Kind(pHandle))             \
			Put(pOut, pRecord->expr);                                  \
	}

// void name(void* handle, float* x, float* y, float* z).
#define RECORD_VECTOR_GETTER(Kind, name, getX, getY, getZ)                             \
	void CServerFuncs::name(void* pHandle, float* pX, float* pY, float* pZ)            \
	{                                                                                  \
		if (auto* pRecord = CPluginHandles::Kind(pHandle)) {                           \
			Put(pX, pRecord->getX());                                                  \
			Put(pY, pRecord->getY());                                                  \
			Put(pZ, pRecord->getZ());                                                  \
		}                                                                              \
	}

// void name(void* handle, type value): stores only; expr reads the new value as v.
#define RECORD_STORE(Kind, name, type, expr)                           \
	void CServerFuncs::name(void* pHandle, type v)                     \
	{                                                                  \
		if (auto* pRecord = CPluginHandles::Kind(pHandle))             \
			pRecord->expr;                                             \
	}

// Stores, then tells every player through the sender, which reads the value back by id.
#define RECORD_STORE_SEND(Kind, name, type, expr, sender)              \
	void CServerFuncs::name(void* pHandle, type v)                     \
	{                                                                  \
		if (auto* pRecord = CPluginHandles::Kind(pHandle)) {           \
			pRecord->expr;                                             \
			sender(pRecord->GetID());                                  \
		}                                                              \
	}
