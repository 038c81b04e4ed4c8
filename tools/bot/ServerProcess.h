// The real server binary run in a temporary folder on a test configuration and a
// free loopback port, for end-to-end tests, load, soak and the relay benchmark.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bot {

struct ServerOptions {
	std::string binary;
	std::string password = "none";
	// The server's -bindip; empty gives none, so <ListenIP> (see extraSettings) holds.
	std::string bindIP = "127.0.0.1";
	unsigned maxPlayers = 50;
	// More <Settings> children, as XML text.
	std::string extraSettings;
	// Elements beside <Settings> (classes, vehicles, pickups, shops, scripts), as XML text.
	std::string extraElements;
	// Files copied into the server's folder before it starts: the source path, and the path
	// inside the folder (its folders are made).
	std::vector<std::pair<std::string, std::string>> files;
	// The remote console on a free port (see RconPort), with the administrator password of
	// every test server, "test-admin-password".
	bool rcon = false;
	// Run under "valgrind" or the like: prepended to the command line.
	std::vector<std::string> wrapper;
	// Console commands through Type(); otherwise the server runs with -noinput.
	bool consoleInput = false;
	// Standard streams (0, 1, 2) the server starts without, as "0<&-" or a process manager
	// leaves them: a closed input gets no -noinput, and closed output leaves Output() empty.
	std::vector<int> closedStreams;
	// Standard output and error one pipe that the caller reads through OutputPipe() (Output()
	// is then empty).
	bool outputPipe = false;
};

class ServerProcess {
public:
	ServerProcess() = default;
	~ServerProcess();
	ServerProcess(const ServerProcess&) = delete;
	ServerProcess& operator=(const ServerProcess&) = delete;

	// Starts the server on a port derived from this process's id (the next ones
	// when taken) and waits until it listens; false with Error() set otherwise.
	bool Start(const ServerOptions& options, uint32_t timeoutMs = 20000);
	// SIGTERM and wait (SIGKILL after timeoutMs); the exit status, -1 when killed.
	int Stop(uint32_t timeoutMs = 10000);

	bool Running();
	// One console line (a newline is added) on the server's standard input, when
	// started with consoleInput.
	bool Type(const std::string& line);
	pid_t Pid() const { return m_pid; }
	uint16_t Port() const { return m_usPort; }
	// The remote console's port from its start-up banner, waiting up to timeoutMs; 0 when
	// it did not start.
	uint16_t RconPort(uint32_t timeoutMs = 10000) const;
	const std::string& Folder() const { return m_strDir; }
	const std::string& Error() const { return m_strError; }
	// Everything the server printed so far (standard output and error).
	std::string Output() const;
	// The reading end of the output pipe (-1 without outputPipe), closed with this object.
	int OutputPipe() const { return m_iOutput; }
	// What each open descriptor of the server names ("/dev/null", "socket:[4711]", ...).
	std::map<int, std::string> Descriptors() const;
	// The local ports of the UDP sockets the server holds.
	std::vector<uint16_t> UdpPorts() const;
	// Resident memory now and at its peak, in kB (0 when unknown).
	uint64_t RssKb() const;
	uint64_t PeakRssKb() const;
	// User plus system CPU time so far, in ms.
	double CpuMs() const;

private:
	bool Listening() const;

	pid_t m_pid = -1;
	int m_iInput = -1;
	int m_iOutput = -1;
	uint16_t m_usPort = 0;
	std::string m_strDir;
	std::string m_strError;
	int m_iStatus = 0;
	bool m_bReaped = false;
};

// Sanitizer reports in a server's output.
bool HasSanitizerReport(const std::string& output);

} // namespace bot
