// Reading only regular files, and replacing a file so that a crash or a full disk at any
// moment leaves either the old file or the new one whole, never a cut one; what a crash
// leaves of a replace is removed by the next replace of the same file.
#include "Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A fresh temporary file is <target>.saving-XXXXXX, mkstemp's six letters and digits after a
// marker of our own, so that a leftover is known by its name and no owner's file (a backup
// such as doc.xml.backup, say) is taken for one.
constexpr char kTempMarker[] = ".saving-";
constexpr size_t kTempMarkerLength = sizeof(kTempMarker) - 1;
constexpr size_t kTempRandomLength = 6;
constexpr size_t kTempTailLength = kTempMarkerLength + kTempRandomLength;

bool IsTempTail(const char* szTail)
{
	if (strncmp(szTail, kTempMarker, kTempMarkerLength) != 0 || strlen(szTail) != kTempMarkerLength + kTempRandomLength)
		return false;
	for (const char* p = szTail + kTempMarkerLength; *p; ++p)
		if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')))
			return false;
	return true;
}

// True when the name carries a temporary file's tail after some other name.
bool LooksLikeTemp(const std::string& name)
{
	return name.size() > kTempTailLength && IsTempTail(name.c_str() + name.size() - kTempTailLength);
}

std::string BaseOf(const char* szPath)
{
	const char* pSlash = strrchr(szPath, '/');
	return pSlash ? pSlash + 1 : szPath;
}

std::string FolderOf(const char* szPath)
{
	std::string path(szPath);
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

// What of the target's name its temporary files carry before the tail: the whole name, or, when
// that would make a name longer than the folder allows, as much of it as leaves room. Targets
// that share those first bytes then share leftovers, which only means that the save of one may
// clear what a crash left of another.
std::string TempStem(const std::string& folder, const std::string& base)
{
	long lMax = pathconf(folder.c_str(), _PC_NAME_MAX);
	size_t uMax = lMax > 0 ? static_cast<size_t>(lMax) : NAME_MAX;
	if (uMax <= kTempTailLength || base.size() <= uMax - kTempTailLength)
		return base;
	return base.substr(0, uMax - kTempTailLength);
}

// The rename itself lasts only once the folder is synced too.
void SyncFolder(const std::string& folder)
{
	int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (dir >= 0) {
		fsync(dir);
		close(dir);
	}
}

// Removes the temporary files that earlier replaces of the target (its stem) left when the
// process died before their rename. Only regular files are removed, never a link or what it
// points to; a file that a live writer holds locked (another process saving the same target)
// stays.
void RemoveLeftovers(const std::string& folder, const std::string& stem)
{
	DIR* pDir = opendir(folder.c_str());
	if (!pDir)
		return;
	int dir = dirfd(pDir);
	while (const dirent* pEntry = readdir(pDir)) {
		const char* szName = pEntry->d_name;
		if (strncmp(szName, stem.c_str(), stem.size()) != 0 || !IsTempTail(szName + stem.size()))
			continue;
		struct stat st;
		if (fstatat(dir, szName, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
			continue;
		int fd = openat(dir, szName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
		if (fd < 0)
			continue;
		if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
			unlinkat(dir, szName, 0);
		close(fd);
	}
	closedir(pDir);
}

// The descriptor of a regular file opened for reading, or -1. O_NONBLOCK keeps a FIFO from
// holding the open until a writer comes; it is cleared once the file is known to be regular.
int OpenRegularFd(const char* szPath, struct stat* pStat)
{
	if (!szPath)
		return -1;
	int fd = open(szPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return -1;
	if (fstat(fd, pStat) != 0 || !S_ISREG(pStat->st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

} // namespace

bool CFiles::WriteAll(int fd, std::string_view text)
{
	const char* p = text.data();
	size_t left = text.size();
	while (left > 0) {
		ssize_t n = write(fd, p, left);
		if (n < 0)
			return false;
		p += n;
		left -= static_cast<size_t>(n);
	}
	return true;
}

FILE* CFiles::OpenRegular(const char* szPath)
{
	struct stat st;
	int fd = OpenRegularFd(szPath, &st);
	if (fd < 0)
		return nullptr;
	FILE* pFile = fdopen(fd, "rb");
	if (!pFile)
		close(fd);
	return pFile;
}

CFiles::ReadResult CFiles::ReadRegular(const char* szPath, uint64_t ullMaxBytes, std::string& text,
                                       uint64_t* pullSize)
{
	text.clear();
	struct stat st;
	int fd = OpenRegularFd(szPath, &st);
	if (fd < 0)
		return ReadResult::NotOpened;
	uint64_t ullSize = static_cast<uint64_t>(st.st_size);
	ReadResult result = ReadResult::Read;
	if (ullSize > ullMaxBytes) {
		result = ReadResult::TooLarge;
	} else {
		text.reserve(static_cast<size_t>(ullSize));
		char buffer[65536];
		for (;;) {
			ssize_t n = read(fd, buffer, sizeof(buffer));
			if (n < 0 && errno == EINTR)
				continue;
			if (n < 0) {
				result = ReadResult::Failed;
				break;
			}
			if (n == 0)
				break;
			if (text.size() + static_cast<size_t>(n) > ullMaxBytes) {
				ullSize = text.size() + static_cast<size_t>(n);
				result = ReadResult::TooLarge;
				break;
			}
			text.append(buffer, static_cast<size_t>(n));
		}
	}
	close(fd);
	if (result != ReadResult::Read)
		std::string().swap(text);
	if (pullSize)
		*pullSize = result == ReadResult::TooLarge ? ullSize : text.size();
	return result;
}

bool CFiles::Replace(const char* szPath, std::string_view text, const char* szTemp)
{
	if (!szPath || !szPath[0])
		return false;
	std::string temp;
	std::string folder = FolderOf(szPath);
	std::string base = BaseOf(szPath);
	std::string stem;
	int fd = -1;
	if (szTemp) {
		temp = szTemp;
		fd = open(szTemp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	} else {
		// A target named like a temporary file could be taken for a leftover of another.
		if (LooksLikeTemp(base))
			return false;
		stem = TempStem(folder, base);
		temp = std::string(szPath, strlen(szPath) - base.size()) + stem + kTempMarker +
		       std::string(kTempRandomLength, 'X');
		fd = mkostemp(temp.data(), O_CLOEXEC);
		if (fd >= 0) {
			// Held until the rename, so no other replace of the target takes it for a leftover.
			flock(fd, LOCK_EX | LOCK_NB);
			// A fresh name is made private; the new file gets the old one's mode.
			struct stat st;
			fchmod(fd, stat(szPath, &st) == 0 ? (st.st_mode & 07777) : 0644);
		}
	}
	if (fd < 0)
		return false;
	bool bWritten = WriteAll(fd, text) && fsync(fd) == 0;
	bool bRenamed = bWritten && rename(temp.c_str(), szPath) == 0;
	// Once fsync has succeeded the data is on disk, so close has nothing left to report.
	close(fd);
	if (!bRenamed) {
		unlink(temp.c_str());
		return false;
	}
	SyncFolder(folder);
	if (!szTemp)
		RemoveLeftovers(folder, stem);
	return true;
}

bool CFiles::IsTempName(const char* szPath)
{
	return szPath && LooksLikeTemp(BaseOf(szPath));
}

bool CFiles::SameFile(const char* szA, const char* szB)
{
	if (!szA || !szB)
		return false;
	if (strcmp(szA, szB) == 0)
		return true;
	struct stat a;
	struct stat b;
	return stat(szA, &a) == 0 && stat(szB, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
