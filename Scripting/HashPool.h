// Script key-value stores: CHashPool, one named store of text keys and values with its own
// file, and CHashPoolManager, the stores by name, shared by every script that loads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

constexpr size_t HASH_FILE_NAME_MAX = 249;

class CHashPool {
public:
	explicit CHashPool(std::string strName) : m_strName(std::move(strName)) {}

	const char* GetName() const { return m_strName.c_str(); }
	// False, changing nothing, for a name that is not IsFileName.
	bool SetFileName(const char* szFile);
	// True for a name a store's file may have: at most 249 bytes, and one a save can write
	// (not that of a save's temporary file).
	static bool IsFileName(const char* szFile);
	const char* GetFileName() const { return m_strFileName.c_str(); }

	bool Add(const std::string& strKey, const std::string& strValue);
	// The value; a key not in the store is entered with the empty value.
	const std::string& Get(const std::string& strKey);
	// The n-th value in the store's order, or the empty text past the end.
	const std::string& GetIndex(size_t n);
	// Add or subtract amount (32-bit wrap) on a number value; a missing or empty value
	// becomes the amount (or minus it). False, changing nothing, for a value of text.
	bool Inc(const std::string& strKey, int iAmount);
	bool Dec(const std::string& strKey, int iAmount);
	bool Del(const std::string& strKey);
	size_t Count() const { return m_Entries.size(); }

	// Makes szFile the store's file, reads it into a fresh table and takes that only when the
	// whole file was read; false, keeping the entries, when the file is not a regular file
	// that reads. A file larger than ScriptFileLimitKiB is refused unread, with an error
	// line, and does not become the store's file, so that no later save overwrites it.
	bool Load(const char* szFile);
	// Writes every entry whose key and value are both non-empty, two lines each, through
	// an atomic replace; false, leaving the old file whole, on any failure. A file larger than
	// ScriptFileLimitKiB, which no load would take, is refused unwritten, with an error line.
	bool Save() const;

	// A value counts as a number when it is digits alone and fits in 32 signed bits.
	static bool ToNumber(const std::string& strValue, int32_t* piNumber);

private:
	using Entries = std::unordered_map<std::string, std::string>;

	void Changed() { m_bCursorValid = false; }
	bool Step(const std::string& strKey, int64_t llDelta);

	std::string m_strName;
	std::string m_strFileName;
	Entries m_Entries;
	// The index walk goes on from the last index asked for while the store is unchanged.
	Entries::iterator m_Cursor;
	size_t m_uiCursor = 0;
	bool m_bCursorValid = false;
};

class CHashPoolManager {
public:
	// An empty store under that name (the existing one when there is one); null when memory
	// runs out.
	static CHashPool* New(const std::string& strName);
	static CHashPool* Find(const std::string& strName);
	static size_t Count() { return m_pHashes.size(); }
	// A script has let go of the store: it is freed, and leaves the name table, once no
	// script lists it any more, loading or unloading ones too. False for null or a store not
	// in the table.
	static bool Remove(CHashPool* pHash);

private:
	static std::unordered_map<std::string, CHashPool*> m_pHashes;
};
