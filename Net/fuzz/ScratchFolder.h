// A fuzz target's working folder: a fresh one under /tmp, removed at a normal exit, so
// what the handlers write (bans.lst and its temporary) never lands where the fuzzer was
// started; the fuzzer's own crash and leak files still do. Call it first in
// LLVMFuzzerInitialize.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

inline void MoveToScratchFolder(int* argc, char*** argv)
{
	// The corpus folders named on the command line are read after this: absolute first.
	static std::vector<std::string> paths;
	static std::vector<char*> args;
	paths.reserve(static_cast<size_t>(*argc) + 1);
	bool bPrefixed = false;
	for (int i = 0; i < *argc; ++i) {
		char* arg = (*argv)[i];
		bPrefixed = bPrefixed || std::string_view(arg).starts_with("-artifact_prefix=");
		char* absolute = i > 0 && arg[0] != '-' ? realpath(arg, nullptr) : nullptr;
		if (absolute) {
			paths.emplace_back(absolute);
			free(absolute);
			arg = paths.back().data();
		}
		args.push_back(arg);
	}
	char szCwd[4096];
	if (!bPrefixed && getcwd(szCwd, sizeof szCwd)) {
		paths.push_back(std::string("-artifact_prefix=") + szCwd + "/");
		args.push_back(paths.back().data());
	}
	*argc = static_cast<int>(args.size());
	args.push_back(nullptr);
	*argv = args.data();
	static char szScratch[] = "/tmp/gs-fuzz-XXXXXX";
	if (!mkdtemp(szScratch) || chdir(szScratch) != 0)
		abort();
	atexit([] {
		std::error_code error;
		std::filesystem::remove_all(szScratch, error);
	});
}
