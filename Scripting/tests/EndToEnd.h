// Shared by the end-to-end script tests: waiting for a line of the real server's output, and
// reading one line of a TCP reply.
#pragma once

#include <sys/socket.h>
#include <sys/time.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "ServerProcess.h"

namespace e2e {

// Generous: only a hung server or a lost message runs into it.
constexpr int kWaitMs = 10000;

inline bool OutputShows(const bot::ServerProcess& server, const std::string& strText)
{
	for (int waited = 0; waited < kWaitMs; waited += 20) {
		if (server.Output().find(strText) != std::string::npos)
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return false;
}

// A temporary file holding a script's text, for ServerOptions::files; removed with the object.
struct ScriptFile {
	std::string strPath;
	explicit ScriptFile(const std::string& strText)
	{
		char szPath[] = "/tmp/e2e-script-XXXXXX";
		int fd = mkstemp(szPath);
		if (fd >= 0)
			close(fd);
		strPath = szPath;
		std::ofstream(strPath) << strText;
	}
	~ScriptFile() { remove(strPath.c_str()); }
	ScriptFile(const ScriptFile&) = delete;
	ScriptFile& operator=(const ScriptFile&) = delete;
};

// What a connected socket receives up to and with the first newline, or until the wait ends.
inline std::string ReceiveLine(int fd)
{
	timeval limit{kWaitMs / 1000, 0};
	setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
	std::string strReply;
	char buffer[64];
	ssize_t n;
	while (strReply.find('\n') == std::string::npos && (n = recv(fd, buffer, sizeof buffer, 0)) > 0)
		strReply.append(buffer, static_cast<size_t>(n));
	return strReply;
}

} // namespace e2e
