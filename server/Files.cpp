// Reading only regular files, and replacing a file so that a crash or a full disk at any
// moment leaves either the old file or the new one whole, never a cut one.
#include "Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

std::string FolderOf(const char* szPath)
{
	std::string path(szPath);
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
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
	if (!szPath)
		return nullptr;
	int fd = open(szPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return nullptr;
	struct stat st;
	if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
		close(fd);
		return nullptr;
	}
	FILE* pFile = fdopen(fd, "rb");
	if (!pFile)
		close(fd);
	return pFile;
}

bool CFiles::Replace(const char* szPath, std::string_view text, const char* szTemp)
{
	if (!szPath || !szPath[0])
		return false;
	std::string temp;
	int fd = -1;
	if (szTemp) {
		temp = szTemp;
		fd = open(szTemp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	} else {
		temp = std::string(szPath) + ".XXXXXX";
		fd = mkostemp(temp.data(), O_CLOEXEC);
		// A fresh name is made private; the new file gets the old one's mode.
		struct stat st;
		if (fd >= 0)
			fchmod(fd, stat(szPath, &st) == 0 ? (st.st_mode & 07777) : 0644);
	}
	if (fd < 0)
		return false;
	bool bWritten = WriteAll(fd, text) && fsync(fd) == 0;
	bWritten = close(fd) == 0 && bWritten;
	if (!bWritten || rename(temp.c_str(), szPath) != 0) {
		unlink(temp.c_str());
		return false;
	}
	SyncFolder(FolderOf(szPath));
	return true;
}
