// The ban list over the game endpoint and bans.lst. Adding a ban appends one line;
// removing one writes the kept lines to bans.tmp, syncs it and renames it over
// bans.lst, so a crash at any moment leaves either the old or the new file whole.
#include "BanList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ConfigLoader.h"
#include "Console.h"
#include "Files.h"
#include "GameEndpoint.h"
#include "Utils.h"

namespace {

constexpr size_t kMaxAddress = 15;

// The entry a line of the file holds: the text before its newline, without a '\r'.
std::string Entry(const char* szLine)
{
	std::string entry(szLine, strcspn(szLine, "\n"));
	if (!entry.empty() && entry.back() == '\r')
		entry.pop_back();
	return entry;
}

// Whether bans.lst already holds the entry: a ban is written once, so the file never
// grows from repeats. The file is read each time, so hand edits count at once.
bool Listed(const char* szAddress)
{
	bool bListed = false;
	CUtils::ReadLines(CBanList::kFile, [&](const std::string& line) { bListed = bListed || Entry(line.c_str()) == szAddress; });
	return bListed;
}

} // namespace

bool CBanList::IsValidAddress(const char* szAddress)
{
	if (!szAddress)
		return false;
	size_t length = strlen(szAddress);
	return length >= 1 && length <= kMaxAddress && strspn(szAddress, "0123456789.*") == length;
}

bool CBanList::AddToBanList(const char* szAddress)
{
	if (!IsValidAddress(szAddress))
		return false;
	netkit::ServerEndpoint* pEndpoint = CGameEndpoint::Get();
	if (pEndpoint)
		pEndpoint->AddToBanList(szAddress);
	if (Listed(szAddress))
		return true;
	int fd = open(kFile, O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
	bool bWritten = fd >= 0;
	if (bWritten) {
		std::string line = std::string(szAddress) + "\n";
		// A hand-edited last line without its newline must not run into this one.
		struct stat st;
		char last = '\n';
		if (fstat(fd, &st) == 0 && st.st_size > 0 && pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
			line.insert(line.begin(), '\n');
		bWritten = CFiles::WriteAll(fd, line);
		bWritten = close(fd) == 0 && bWritten;
	}
	// The endpoint's ban is in force until the server stops, but the operator must know it
	// will not outlive a restart.
	if (!bWritten)
		CConsole::PrintC("ERROR", COLOUR_RED, "Could not write the ban of %s to %s", szAddress, kFile);
	return bWritten || pEndpoint != nullptr;
}

bool CBanList::RemoveFromBanList(const char* szAddress)
{
	if (!IsValidAddress(szAddress))
		return false;
	if (netkit::ServerEndpoint* pEndpoint = CGameEndpoint::Get())
		pEndpoint->RemoveFromBanList(szAddress);
	if (!CUtils::FileExists(kFile))
		return true;
	// Comments and entries that are never applied stay; empty lines go.
	std::string kept;
	bool bRead = CUtils::ReadLines(kFile, [&](const std::string& line) {
		std::string entry = Entry(line.c_str());
		if (entry.empty() || entry == szAddress)
			return;
		kept += line;
		kept += '\n';
	});
	return bRead && CFiles::Replace(kFile, kept, kTempFile);
}

void CBanList::Clear()
{
	if (netkit::ServerEndpoint* pEndpoint = CGameEndpoint::Get())
		pEndpoint->ClearBanList();
	unlink(kFile);
}

void CBanList::Reload()
{
	if (CGameEndpoint::Get())
		Load();
}

void CBanList::Load()
{
	// Read whole, then swapped in: peers are tested against the old list meanwhile.
	std::vector<std::string> entries;
	bool bRead = CUtils::ReadLines(kFile, [&](const std::string& line) {
		std::string entry = Entry(line.c_str());
		if (!entry.empty() && entry[0] != '#' && IsValidAddress(entry.c_str()))
			entries.push_back(std::move(entry));
	});
	// No file is no bans; a file that is there but does not read must not lift the bans in force.
	if (!bRead) {
		int iError = errno;
		struct stat st;
		bool bStat = stat(kFile, &st) == 0;
		if (bStat || errno != ENOENT) {
			const char* szReason = bStat && !S_ISREG(st.st_mode) ? "not a regular file"
			                       : iError                      ? strerror(iError)
			                                                     : "read error";
			CConsole::PrintC("ERROR", COLOUR_RED, "Could not read %s: %s; no ban was changed", kFile, szReason);
			return;
		}
	}
	if (netkit::ServerEndpoint* pEndpoint = CGameEndpoint::Get())
		pEndpoint->ReplaceBanList(entries);
}

void CBanList::Parse(const char* szLine)
{
	if (!szLine)
		return;
	std::string entry = Entry(szLine);
	if (entry.empty() || entry[0] == '#' || !IsValidAddress(entry.c_str()))
		return;
	if (netkit::ServerEndpoint* pEndpoint = CGameEndpoint::Get())
		pEndpoint->AddToBanList(entry.c_str());
}
