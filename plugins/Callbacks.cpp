// The plug-in event dispatchers. A record is handed to plug-ins as its own address.
#include "Callbacks.h"

#include "PickupPool.h"
#include "PlayerPool.h"
#include "PluginManager.h"
#include "Scripting.h"
#include "VehiclePool.h"

// The world lock keeps the list whole while a load on another thread appends to it.
#define CALLBACK_DISPATCHER(slot, name, params, args)                                  \
	bool CCallbacks::name params                                                      \
	{                                                                                 \
		ScopedLock lock(CScripting::GetMutex());                                      \
		bool bResult = true;                                                          \
		for (ServerPlugin* pPlugin = CPluginManager::GetFirst(); pPlugin; pPlugin = pPlugin->m_pNext) \
			if (pPlugin->m_pfn##name && pPlugin->m_pfn##name args != 0)               \
				bResult = false;                                                      \
		return bResult;                                                               \
	}
PLUGIN_CALLBACKS(CALLBACK_DISPATCHER, CPlayerPool*, CVehiclePool*, CPickupPool*)
#undef CALLBACK_DISPATCHER
