// The dynamic loader behind the plug-ins.
#include "Library.h"

#include <dlfcn.h>

#include "Utils.h"

bool CLibrary::Open(const char* szPath)
{
	// dlopen would wait on a FIFO: only regular files are loaded.
	if (m_pHandle || !CUtils::FileExists(szPath))
		return false;
	m_pHandle = dlopen(szPath, RTLD_LAZY);
	return m_pHandle != nullptr;
}

void* CLibrary::GetProcAddress(const char* szName) const
{
	if (!m_pHandle || !szName)
		return nullptr;
	return dlsym(m_pHandle, szName);
}

bool CLibrary::Close()
{
	if (!m_pHandle)
		return false;
	dlclose(m_pHandle);
	m_pHandle = nullptr;
	return true;
}
