// Key-value stores and their file: per entry a key line and a value line, no header and no
// escaping, so a file written by either side loads on the other.
#include "HashPool.h"

#include <cstring>
#include <new>
#include <string_view>

#include "Files.h"
#include "ScriptFiles.h"
#include "Squirrel.h"
#include "SquirrelObjects.h"

std::unordered_map<std::string, CHashPool*> CHashPoolManager::m_pHashes;

namespace {

const std::string kEmpty;

// The line at *puPos without its newline; false at the end of the text. A last line without
// a newline is taken whole.
bool NextLine(std::string_view text, size_t* puPos, std::string_view* pLine)
{
	if (*puPos >= text.size())
		return false;
	size_t uEnd = text.find('\n', *puPos);
	if (uEnd == std::string_view::npos)
		uEnd = text.size();
	*pLine = text.substr(*puPos, uEnd - *puPos);
	*puPos = uEnd + 1;
	return true;
}

} // namespace

bool CHashPool::IsFileName(const char* szFile)
{
	return szFile && strlen(szFile) <= HASH_FILE_NAME_MAX && !UnsavableName(szFile);
}

bool CHashPool::SetFileName(const char* szFile)
{
	if (!IsFileName(szFile))
		return false;
	m_strFileName = szFile;
	return true;
}

bool CHashPool::Add(const std::string& strKey, const std::string& strValue)
{
	auto [it, bNew] = m_Entries.try_emplace(strKey, strValue);
	if (bNew)
		Changed();
	else
		it->second = strValue;
	return true;
}

const std::string& CHashPool::Get(const std::string& strKey)
{
	auto [it, bNew] = m_Entries.try_emplace(strKey);
	if (bNew)
		Changed();
	return it->second;
}

const std::string& CHashPool::GetIndex(size_t n)
{
	if (n >= m_Entries.size())
		return kEmpty;
	if (!m_bCursorValid || n < m_uiCursor) {
		m_Cursor = m_Entries.begin();
		m_uiCursor = 0;
		m_bCursorValid = true;
	}
	for (; m_uiCursor < n; ++m_uiCursor)
		++m_Cursor;
	return m_Cursor->second;
}

bool CHashPool::ToNumber(const std::string& strValue, int32_t* piNumber)
{
	if (strValue.empty())
		return false;
	int64_t llNumber = 0;
	for (char c : strValue) {
		if (c < '0' || c > '9')
			return false;
		llNumber = llNumber * 10 + (c - '0');
		if (llNumber > INT32_MAX)
			return false; // stays text, read without overflow
	}
	*piNumber = static_cast<int32_t>(llNumber);
	return true;
}

bool CHashPool::Step(const std::string& strKey, int64_t llDelta)
{
	auto it = m_Entries.find(strKey);
	int32_t iValue = 0;
	if (it != m_Entries.end() && !it->second.empty() && !ToNumber(it->second, &iValue))
		return false;
	// 32-bit wrap-around, done unsigned.
	uint32_t uiResult = static_cast<uint32_t>(iValue) + static_cast<uint32_t>(llDelta);
	Add(strKey, std::to_string(static_cast<int32_t>(uiResult)));
	return true;
}

bool CHashPool::Inc(const std::string& strKey, int iAmount)
{
	return Step(strKey, iAmount);
}

bool CHashPool::Dec(const std::string& strKey, int iAmount)
{
	return Step(strKey, -static_cast<int64_t>(iAmount));
}

bool CHashPool::Del(const std::string& strKey)
{
	if (m_Entries.erase(strKey))
		Changed();
	return true;
}

bool CHashPool::Load(const char* szFile)
{
	std::string strEarlier = m_strFileName;
	if (!SetFileName(szFile) || m_strFileName.empty())
		return false;
	std::string text;
	CFiles::ReadResult result = ReadScriptFile("HLoad", m_strFileName.c_str(), text);
	// A file refused for its size never is, nor stays, the store's, under any spelling: a save
	// would overwrite it.
	if (result == CFiles::ReadResult::TooLarge)
		m_strFileName = CFiles::SameFile(strEarlier.c_str(), m_strFileName.c_str()) ? std::string() : strEarlier;
	if (result != CFiles::ReadResult::Read)
		return false;
	Entries entries;
	size_t uPos = 0;
	std::string_view strKey;
	std::string_view strValue;
	while (NextLine(text, &uPos, &strKey)) {
		if (strKey.empty())
			continue; // an empty key line: the next line is tried as a key
		if (!NextLine(text, &uPos, &strValue))
			strValue = {};
		entries.insert_or_assign(std::string(strKey), std::string(strValue));
	}
	m_Entries.swap(entries);
	Changed();
	return true;
}

bool CHashPool::Save() const
{
	if (m_strFileName.empty())
		return false;
	size_t uLength = 0;
	for (const auto& [strKey, strValue] : m_Entries)
		if (!strKey.empty() && !strValue.empty())
			uLength += strKey.size() + strValue.size() + 2;
	std::string text;
	text.reserve(uLength);
	for (const auto& [strKey, strValue] : m_Entries) {
		if (strKey.empty() || strValue.empty())
			continue;
		text += strKey;
		text += '\n';
		text += strValue;
		text += '\n';
	}
	return WriteScriptFile("HSave", m_strFileName.c_str(), text);
}

CHashPool* CHashPoolManager::New(const std::string& strName)
{
	if (CHashPool* pHash = Find(strName))
		return pHash;
	CHashPool* pHash = new (std::nothrow) CHashPool(strName);
	if (pHash)
		m_pHashes[strName] = pHash;
	return pHash;
}

CHashPool* CHashPoolManager::Find(const std::string& strName)
{
	auto it = m_pHashes.find(strName);
	return it == m_pHashes.end() ? nullptr : it->second;
}

bool CHashPoolManager::Remove(CHashPool* pHash)
{
	if (!pHash)
		return false;
	auto it = m_pHashes.find(pHash->GetName());
	if (it == m_pHashes.end() || it->second != pHash)
		return false;
	if (CSquirrelObjects::AnyHolds(pHash))
		return true; // another script still holds it
	m_pHashes.erase(it);
	delete pHash;
	return true;
}
