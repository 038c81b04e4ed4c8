// CBanList: the bans, kept both in the game endpoint's own ban list (which refuses
// banned peers) and in bans.lst in the working folder (which carries them across
// restarts). Every caller holds the world lock, so the file has one writer at a time.
#pragma once

class CBanList {
public:
	// 1 to 15 characters, each a digit, a dot or '*'. Every address from outside
	// passes this test before it reaches the endpoint or the file.
	static bool IsValidAddress(const char* szAddress);

	// Bans the address on the endpoint (when it runs) and appends one line to
	// bans.lst unless the file lists it already; true when the ban is in force. A line
	// that could not be written gives one ERROR line: the endpoint's ban then holds
	// only until the server stops or reloads bans.lst, and without an endpoint the
	// result is false. False, changing nothing, for an address that is not valid.
	static bool AddToBanList(const char* szAddress);
	// Rewrites bans.lst without every line that holds exactly this address, then lifts
	// the ban on the endpoint (when it runs). A bans.lst that cannot be read or
	// rewritten lifts nothing: one ERROR line, false, the old file whole. False, changing
	// nothing, for an address that is not valid.
	static bool RemoveFromBanList(const char* szAddress);
	// Deletes bans.lst, then empties the endpoint's list (when it runs); a bans.lst that
	// cannot be deleted lifts nothing and gives one ERROR line.
	static void Clear();
	// While the endpoint runs: applies bans.lst again, in place of its list.
	static void Reload();
	// The endpoint's list becomes the valid entries of bans.lst (nothing without an
	// endpoint); the list is built first and swapped in at once. No file of that name
	// is an empty list; one that is there but cannot be read (not a regular file once
	// links are followed, a link to nothing, no permission) changes nothing and gives
	// one ERROR line with the reason.
	static void Load();
	// Applies one line of bans.lst (up to its newline, a '\r' before it ignored);
	// empty lines, "#" comments and entries that are not valid addresses are skipped.
	static void Parse(const char* szLine);

	static constexpr const char* kFile = "bans.lst";
	static constexpr const char* kTempFile = "bans.tmp";
};
