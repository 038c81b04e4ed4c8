// The dynamic loader behind the plug-ins.
#include "Library.h"

#include <dlfcn.h>

bool CLibrary::Open(const char* szPath)
{
	if (m_pHandle || !szPath)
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
