// The ban list over the game endpoint and bans.lst. Adding a ban appends one line;
// removing one writes the kept lines to bans.tmp, syncs it and renames it over
// bans.lst, so a crash at any moment leaves either the old or the new file whole.
// A change that cannot be written errs on the side of the ban: a ban acts at once all the
// same, an unban or a clear lifts nothing; a list that cannot be read replaces nothing.
#include "BanList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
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

// What the name bans.lst leads to. Only where no name is there at all is the list empty: a name
// that leads to no regular file (a link to nothing, a folder, a pipe, a device) is there, and can
// neither be read nor hold a line, so nothing is written to it or created through it.
enum class Found { Nothing, File, Unfit };

Found Look(std::string& why)
{
	struct stat st;
	if (lstat(CBanList::kFile, &st) != 0) {
		if (errno == ENOENT)
			return Found::Nothing;
		why = strerror(errno);
		return Found::Unfit;
	}
	if (stat(CBanList::kFile, &st) != 0) {
		why = errno == ENOENT ? "a symbolic link to nothing" : strerror(errno);
		return Found::Unfit;
	}
	if (!S_ISREG(st.st_mode)) {
		why = "not a regular file";
		return Found::Unfit;
	}
	return Found::File;
}

// Reads every line of bans.lst. Nothing there reads as no lines; Unfit, with the reason, when
// the file is there but could not be read whole (the lines given so far then count for nothing).
Found ReadList(const std::function<void(const std::string&)>& fn, std::string& why)
{
	Found found = Look(why);
	if (found != Found::File)
		return found;
	errno = 0;
	if (CUtils::ReadLines(CBanList::kFile, fn))
		return Found::File;
	why = errno ? strerror(errno) : "read error";
	return Found::Unfit;
}

// Whether bans.lst already holds the entry: a ban is written once, so the file never
// grows from repeats. The file is read each time, so hand edits count at once.
bool Listed(const char* szAddress)
{
	bool bListed = false;
	std::string why;
	ReadList([&](const std::string& line) { bListed = bListed || Entry(line.c_str()) == szAddress; }, why);
	return bListed;
}

// Appends the entry's line to bans.lst, made when no name is there; false with the reason.
bool Append(const char* szAddress, std::string& why)
{
	Found found = Look(why);
	if (found == Found::Unfit)
		return false;
	// O_EXCL: never made through a link, nor over a name made meanwhile; O_NONBLOCK: a pipe put
	// there meanwhile never holds the open, and is refused below.
	int flags = O_RDWR | O_APPEND | O_NONBLOCK | O_CLOEXEC | (found == Found::Nothing ? O_CREAT | O_EXCL : 0);
	int fd = open(CBanList::kFile, flags, 0644);
	if (fd < 0) {
		why = strerror(errno);
		return false;
	}
	struct stat st;
	if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
		close(fd);
		why = "not a regular file";
		return false;
	}
	std::string line = std::string(szAddress) + "\n";
	// A hand-edited last line without its newline must not run into this one.
	char last = '\n';
	if (st.st_size > 0 && pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
		line.insert(line.begin(), '\n');
	bool bWritten = CFiles::WriteAll(fd, line);
	int iError = errno;
	if (close(fd) != 0 && bWritten) {
		bWritten = false;
		iError = errno;
	}
	if (!bWritten)
		why = iError ? strerror(iError) : "write error";
	return bWritten;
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
	// At once, whatever the file: keeping the address out is the safe side of a failed write.
	netkit::ServerEndpoint* pEndpoint = CGameEndpoint::Get();
	if (pEndpoint)
		pEndpoint->AddToBanList(szAddress);
	std::string why;
	if (Listed(szAddress) || Append(szAddress, why))
		return true;
	if (pEndpoint)
		CConsole::PrintC("ERROR", COLOUR_RED, "Could not write the ban of %s to %s: %s; it holds only until the "
		                 "server stops or reloads %s", szAddress, kFile, why.c_str(), kFile);
	else
		CConsole::PrintC("ERROR", COLOUR_RED, "Could not write the ban of %s to %s: %s; the ban is lost",
		                 szAddress, kFile, why.c_str());
	return pEndpoint != nullptr;
}

bool CBanList::RemoveFromBanList(const char* szAddress)
{
	if (!IsValidAddress(szAddress))
		return false;
	// Comments and entries that are never applied stay; empty lines go.
	std::string kept;
	std::string why;
	Found found = ReadList(
	    [&](const std::string& line) {
		    std::string entry = Entry(line.c_str());
		    if (entry.empty() || entry == szAddress)
			    return;
		    kept += line;
		    kept += '\n';
	    },
	    why);
	errno = 0;
	if (found == Found::File && !CFiles::Replace(kFile, kept, kTempFile)) {
		int iError = errno;
		found = Found::Unfit;
		why = std::string("the rewrite through ") + kTempFile + " failed";
		if (iError)
			why = why + " (" + strerror(iError) + ")";
	}
	// Lifted only once bans.lst no longer holds it, or the ban would come back at the next load.
	if (found == Found::Unfit) {
		CConsole::PrintC("ERROR", COLOUR_RED, "Could not lift the ban of %s in %s: %s; it stays in force", szAddress,
		                 kFile, why.c_str());
		return false;
	}
	if (netkit::ServerEndpoint* pEndpoint = CGameEndpoint::Get())
		pEndpoint->RemoveFromBanList(szAddress);
	return true;
}

void CBanList::Clear()
{
	// Whatever the name is goes (a link, not what it points to), or no ban is lifted.
	if (unlink(kFile) != 0 && errno != ENOENT) {
		CConsole::PrintC("ERROR", COLOUR_RED, "Could not delete %s: %s; no ban was lifted", kFile, strerror(errno));
		return;
	}
	if (netkit::ServerEndpoint* pEndpoint = CGameEndpoint::Get())
		pEndpoint->ClearBanList();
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
	std::string why;
	Found found = ReadList(
	    [&](const std::string& line) {
		    std::string entry = Entry(line.c_str());
		    if (!entry.empty() && entry[0] != '#' && IsValidAddress(entry.c_str()))
			    entries.push_back(std::move(entry));
	    },
	    why);
	// A file that is there but does not read must not lift the bans in force.
	if (found == Found::Unfit) {
		CConsole::PrintC("ERROR", COLOUR_RED, "Could not read %s: %s; no ban was changed", kFile, why.c_str());
		return;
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
