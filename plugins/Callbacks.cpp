// The plug-in event dispatchers. A record is handed to plug-ins as its handle, made once per
// event, so a plug-in that removes it leaves the later ones a handle that names nothing.
#include "Callbacks.h"

#include "PluginHandles.h"
#include "PluginManager.h"
#include "Scripting.h"

namespace {

void* ForPlugins(CPlayerPool* pPlayer) { return CPluginHandles::Of(pPlayer); }
void* ForPlugins(CVehiclePool* pVehicle) { return CPluginHandles::Of(pVehicle); }
void* ForPlugins(CPickupPool* pPickup) { return CPluginHandles::Of(pPickup); }
template <class T>
T ForPlugins(T value)
{
	return value;
}

template <auto Slot, class... Args>
bool CallEach(Args... args)
{
	bool bResult = true;
	for (ServerPlugin* pPlugin = CPluginManager::GetFirst(); pPlugin; pPlugin = pPlugin->m_pNext)
		if (pPlugin->*Slot && (pPlugin->*Slot)(args...) != 0)
			bResult = false;
	return bResult;
}

// The world lock keeps the list whole while a load on another thread appends to it.
template <auto Slot, class... Args>
bool Dispatch(Args... args)
{
	ScopedLock lock(CScripting::GetMutex());
	if (!CPluginManager::GetFirst())
		return true;
	return CallEach<Slot>(ForPlugins(args)...);
}

} // namespace

#define CALLBACK_DISPATCHER(slot, name, params, args) \
	bool CCallbacks::name params { return Dispatch<&ServerPlugin::m_pfn##name> args; }
PLUGIN_CALLBACKS(CALLBACK_DISPATCHER, CPlayerPool*, CVehiclePool*, CPickupPool*)
#undef CALLBACK_DISPATCHER
