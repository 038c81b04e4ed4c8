// Whole-file reading and replacing for the files the server keeps: only regular files are
// read, and a file is replaced through a synced temporary file beside it and a rename.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class CFiles {
public:
	// The file opened for reading ("rb"), or null when it does not open or is not a regular
	// file (a folder, a pipe or a device is never opened for reading, and never blocks).
	static FILE* OpenRegular(const char* szPath);

	enum class ReadResult { Read, NotOpened, TooLarge, Failed };
	// Reads a whole regular file (as OpenRegular opens it) of at most ullMaxBytes into text.
	// A larger file is refused by its size before any of it is read, and so is one that grows
	// past the limit while it is read; *pullSize then holds the size seen.
	static ReadResult ReadRegular(const char* szPath, uint64_t ullMaxBytes, std::string& text,
	                              uint64_t* pullSize = nullptr);

	// Writes all of the text to the descriptor; false on a write error.
	static bool WriteAll(int fd, std::string_view text);

	// Writes the text to a temporary file in the target's folder (szTemp, or a fresh name
	// beside the target: <target>.saving-XXXXXX, the target's name cut short to keep within
	// the folder's longest name), syncs it, renames it over the target and syncs the folder.
	// False on any failure; the old file then stays whole and the temporary file is gone. A
	// replace through a fresh name then removes the fresh-name temporary files of the same
	// target that a process killed before its rename left (regular files only, none that a
	// live writer holds), and refuses a target whose own name has that form. A target that is
	// a symbolic link is replaced by the new file; what it pointed to stays as it was.
	static bool Replace(const char* szPath, std::string_view text, const char* szTemp = nullptr);
	// True when the file's own name has the form of a fresh-name temporary file after some
	// other name (<name>.saving- and six letters or digits), which Replace refuses as a target.
	static bool IsTempName(const char* szPath);

	// True when both names reach the same file (links followed), however spelt; a name that
	// reaches no file is the same only as itself, letter for letter.
	static bool SameFile(const char* szA, const char* szB);
};
