// CLibrary: a shared object opened through the dynamic loader.
#pragma once

class CLibrary {
public:
	CLibrary() = default;
	~CLibrary() { Close(); }
	CLibrary(const CLibrary&) = delete;
	CLibrary& operator=(const CLibrary&) = delete;

	// Lazy symbol binding; true when the loader handed back a library.
	bool Open(const char* szPath);
	// Null when the symbol is missing or nothing is open.
	void* GetProcAddress(const char* szName) const;
	// False when nothing was open.
	bool Close();
	bool IsLoaded() const { return m_pHandle != nullptr; }

private:
	void* m_pHandle = nullptr;
};
