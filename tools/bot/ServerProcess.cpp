// Starting, watching and stopping a server process.
#include "ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace bot {

namespace {

void SleepMs(unsigned ms)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Reads a whole file as bytes. A path that cannot be opened gives an empty string, which callers
// treat as nothing found: no listening port, no sockets, no output.
std::string ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

// Each attempt moves 101 ports further within 20000..49999. For a process id of 1000, attempt 0
// gives 20000 + 13000 % 30000 = 33000 and attempt 1 gives 33101.
uint16_t PortFor(unsigned attempt)
{
	// Away from the default game and console ports, spread by process id.
	return static_cast<uint16_t>(20000 + (static_cast<unsigned>(getpid()) * 13 + attempt * 101) % 30000);
}

// Builds the server.conf text. The password and the remote console choice come from the options;
// extraSettings goes inside <Settings> and extraElements after it. Neither is escaped, so the
// caller passes well-formed XML.
std::string Config(const ServerOptions& o)
{
	return "<Settings>\n"
	       "  <ServerName>test server</ServerName>\n"
	       "  <GameModeName>test</GameModeName>\n"
	       "  <Password>" + o.password + "</Password>\n"
	       "  <AdminPassword>test-admin-password</AdminPassword>\n"
	       "  <Announce>false</Announce>\n" +
	       std::string(o.rcon ? "  <RconEnabled>true</RconEnabled>\n  <RconPort>0</RconPort>\n"
	               : "  <RconEnabled>false</RconEnabled>\n") +
	       "  <PlayerPos x=\"0\" y=\"0\" z=\"10\"/>\n"
	       "  <CamPos x=\"0\" y=\"0\" z=\"20\"/>\n"
	       "  <CamLook x=\"0\" y=\"0\" z=\"10\"/>\n"
	       "  <WorldBoundaries x1=\"5000\" y1=\"-5000\" x2=\"5000\" y2=\"-5000\"/>\n" +
	       o.extraSettings + "</Settings>\n" + o.extraElements;
}

} // namespace

// True when the text holds the headline of an AddressSanitizer or LeakSanitizer report, or an
// undefined behaviour sanitizer "runtime error:" line.
bool HasSanitizerReport(const std::string& output)
{
	return output.find("ERROR: AddressSanitizer") != std::string::npos ||
	       output.find("ERROR: LeakSanitizer") != std::string::npos ||
	       output.find("runtime error:") != std::string::npos;
}

// Closes the console input first, so the server sees the end of its input. It then kills and reaps
// a child that is still unreaped, so no zombie remains. Only then does it close the output pipe
// and delete the folder; setting BOT_KEEP_SERVER_FOLDER keeps the folder and its output.log for
// inspection.
ServerProcess::~ServerProcess()
{
	if (m_iInput >= 0)
		close(m_iInput);
	if (m_pid > 0 && !m_bReaped) {
		kill(m_pid, SIGKILL);
		waitpid(m_pid, nullptr, 0);
	}
	if (m_iOutput >= 0)
		close(m_iOutput);
	if (!m_strDir.empty() && !getenv("BOT_KEEP_SERVER_FOLDER")) {
		std::string command = "rm -rf '" + m_strDir + "'";
		if (system(command.c_str()) != 0)
			fprintf(stderr, "could not remove %s\n", m_strDir.c_str());
	}
}

// The folder is made once and reused across port attempts. Each attempt builds a fresh command
// line, forks, and polls every 20 ms until the server exits or its port shows up. An exit with
// status 1 moves on to the next port, up to 8 attempts; any other outcome ends with Error() set.
bool ServerProcess::Start(const ServerOptions& options, uint32_t timeoutMs)
{
	char dirTemplate[] = "/tmp/gsbot_XXXXXX";
	if (!mkdtemp(dirTemplate)) {
		m_strError = "no temporary folder";
		return false;
	}
	m_strDir = dirTemplate;
	{
		std::ofstream conf(m_strDir + "/server.conf");
		conf << Config(options);
	}
	// A failed copy stops the start. Directory creation errors are not checked on their own and
	// show up as the copy failing.
	for (const auto& [from, to] : options.files) {
		std::error_code error;
		std::filesystem::path target = std::filesystem::path(m_strDir) / to;
		std::filesystem::create_directories(target.parent_path(), error);
		if (!std::filesystem::copy_file(from, target, error)) {
			m_strError = "cannot copy " + from + ": " + error.message();
			return false;
		}
	}
	for (unsigned attempt = 0; attempt < 8; ++attempt) {
		m_usPort = PortFor(attempt);
		std::vector<std::string> args = options.wrapper;
		// The server runs in its own folder: the binary by its full path.
		char* szBinary = realpath(options.binary.c_str(), nullptr);
		// realpath gives null for a missing binary; the given path is then passed unchanged, so
		// execvp fails in the child.
		args.push_back(szBinary ? szBinary : options.binary);
		free(szBinary);
		auto closed = [&](int fd) {
			return std::find(options.closedStreams.begin(), options.closedStreams.end(), fd) !=
			       options.closedStreams.end();
		};
		// -noinput is passed only when the console is off and standard input stays open; a closed
		// input gets no flag.
		if (!options.consoleInput && !closed(STDIN_FILENO))
			args.push_back("-noinput");
		if (!options.bindIP.empty()) {
			args.push_back("-bindip");
			args.push_back(options.bindIP);
		}
		args.push_back("-port");
		args.push_back(std::to_string(m_usPort));
		args.push_back("-maxplayers");
		args.push_back(std::to_string(options.maxPlayers));
		args.push_back("server.conf");

		// Both pipes are close-on-exec, so the parent's ends do not reach the server. dup2 in the
		// child gives the standard streams copies without that flag.
		int fds[2] = {-1, -1};
		if (options.consoleInput && pipe2(fds, O_CLOEXEC) != 0) {
			m_strError = "no pipe";
			return false;
		}
		int outs[2] = {-1, -1};
		if (options.outputPipe && pipe2(outs, O_CLOEXEC) != 0) {
			m_strError = "no pipe";
			return false;
		}
		m_bReaped = false;
		// m_bReaped is cleared before each fork so that Running() waits on the new child rather
		// than reporting the previous attempt's exit.
		m_pid = fork();
		if (m_pid == 0) {
			// Exit codes 126 and 127 mark a failed chdir and a failed exec. Neither is 1, so Start
			// stops instead of trying another port.
			if (chdir(m_strDir.c_str()) != 0)
				_exit(126);
			// Without a pipe, output goes to output.log in the folder, which Output() and
			// RconPort() read.
			int out = options.outputPipe ? outs[1] : open("output.log", O_WRONLY | O_CREAT | O_APPEND, 0644);
			int in = options.consoleInput ? fds[0] : open("/dev/null", O_RDONLY);
			dup2(in, STDIN_FILENO);
			dup2(out, STDOUT_FILENO);
			dup2(out, STDERR_FILENO);
			// Closing after dup2 leaves the chosen standard streams absent in the server.
			for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
				if (closed(fd))
					close(fd);
			// Announce is off in the configuration; should it ever be on, the listing
			// hosts are this machine's discard port all the same.
			setenv("GS_MASTER_LIST_HOST", "127.0.0.1:9", 1);
			setenv("GS_LISTING_REPORT_HOST", "127.0.0.1:9", 1);
			// argv points into args, which stays alive until execvp replaces the process.
			std::vector<char*> argv;
			for (std::string& a : args)
				argv.push_back(a.data());
			argv.push_back(nullptr);
			execvp(argv[0], argv.data());
			_exit(127);
		}
		// The parent keeps only the write end of the input and the read end of the output. Ends
		// left from an earlier attempt are closed first, so retries leak no descriptors.
		if (options.consoleInput) {
			close(fds[0]);
			if (m_iInput >= 0)
				close(m_iInput);
			m_iInput = fds[1];
		}
		if (options.outputPipe) {
			close(outs[1]);
			if (m_iOutput >= 0)
				close(m_iOutput);
			m_iOutput = outs[0];
		}
		if (m_pid < 0) {
			m_strError = "fork failed";
			return false;
		}
		auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
		// Running() reaps the child and stores its status, so the exit-status check below sees how
		// the server ended.
		while (std::chrono::steady_clock::now() < until) {
			if (!Running())
				break;
			if (Listening())
				return true;
			SleepMs(20);
		}
		// A server still running at the deadline but not listening counts as a failure, and no
		// other port is tried. The child is left for Stop() or the destructor.
		if (Running()) {
			m_strError = "the server did not open its port in time";
			return false;
		}
		// Exit status 1: the port was taken; try the next one.
		if (!(WIFEXITED(m_iStatus) && WEXITSTATUS(m_iStatus) == 1)) {
			m_strError = "the server ended during start-up:\n" + Output();
			return false;
		}
	}
	m_strError = "no free port";
	return false;
}

// Strips colour escapes from the output and looks for the banner. The closing " ***" must also be
// present, so a port number still being printed is not read half-way. The output is checked at
// least once, even with a zero timeout.
uint16_t ServerProcess::RconPort(uint32_t timeoutMs) const
{
	const std::string kBanner = "*** Remote Console started on port ";
	auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	do {
		// The banner is typed one coloured character at a time: without the colours.
		std::string plain;
		std::string out = Output();
		for (size_t i = 0; i < out.size(); ++i) {
			// An escape runs from ESC to the next 'm'. An unfinished one ends the scan, leaving
			// the rest for the next poll.
			if (out[i] == '\x1b') {
				size_t end = out.find('m', i);
				if (end == std::string::npos)
					break;
				i = end;
				continue;
			}
			plain += out[i];
		}
		size_t at = plain.find(kBanner);
		if (at != std::string::npos && plain.find(" ***", at + kBanner.size()) != std::string::npos)
			return static_cast<uint16_t>(atoi(plain.c_str() + at + kBanner.size()));
		SleepMs(20);
	} while (std::chrono::steady_clock::now() < until);
	return 0;
}

bool ServerProcess::Type(const std::string& line)
{
	std::string text = line + "\n";
	// Succeeds only with console input and a complete write; a partial write counts as failure.
	// When SIGPIPE is ignored, as main does, a server that has ended gives false here instead of
	// ending the bot.
	return m_iInput >= 0 && write(m_iInput, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Non-blocking wait. The first call that sees the exit stores the status and marks the child
// reaped; every later call answers false without waiting again.
bool ServerProcess::Running()
{
	if (m_pid <= 0 || m_bReaped)
		return false;
	if (waitpid(m_pid, &m_iStatus, WNOHANG) == m_pid) {
		m_bReaped = true;
		return false;
	}
	return true;
}

// Returns -1 when the server was never started, had to be killed or ended by a signal. A server
// that already exited yields its stored exit code. The wait polls in 10 ms steps.
int ServerProcess::Stop(uint32_t timeoutMs)
{
	if (m_pid <= 0)
		return -1;
	if (Running()) {
		kill(m_pid, SIGTERM);
		for (uint32_t waited = 0; waited < timeoutMs && Running(); waited += 10)
			SleepMs(10);
		if (Running()) {
			kill(m_pid, SIGKILL);
			waitpid(m_pid, &m_iStatus, 0);
			m_bReaped = true;
			return -1;
		}
	}
	return WIFEXITED(m_iStatus) ? WEXITSTATUS(m_iStatus) : -1;
}

bool ServerProcess::Listening() const
{
	char port[8];
	// The port in upper-case hex as /proc prints it: port 33000 becomes ":80E8 ". Its first five
	// characters are compared with the end of each local address, such as "0100007F:80E8".
	snprintf(port, sizeof(port), ":%04X ", m_usPort);
	std::string udp = ReadFile("/proc/" + std::to_string(m_pid) + "/net/udp");
	// The bound local address of some socket of ours ends in this port.
	std::istringstream lines(udp);
	std::string line;
	while (std::getline(lines, line)) {
		std::istringstream fields(line);
		std::string slot, local;
		fields >> slot >> local;
		if (local.size() > 5 && local.compare(local.size() - 5, 5, std::string(port).substr(0, 5)) == 0)
			return true;
	}
	return false;
}

std::map<int, std::string> ServerProcess::Descriptors() const
{
	std::map<int, std::string> out;
	std::error_code error;
	const std::string folder = "/proc/" + std::to_string(m_pid) + "/fd";
	// An unreadable folder, such as that of a process that has gone, gives an empty map. Entries
	// whose link cannot be read are skipped.
	for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
		std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
		if (!error)
			out[atoi(entry.path().filename().c_str())] = target.string();
	}
	return out;
}

std::vector<uint16_t> ServerProcess::UdpPorts() const
{
	std::vector<std::string> inodes;
	// Only socket descriptors count: "socket:[4711]" yields the inode "4711". It is matched below
	// against the tenth column of the UDP table, so only sockets this process holds are listed.
	for (const auto& [fd, target] : Descriptors())
		if (target.rfind("socket:[", 0) == 0)
			inodes.push_back(target.substr(8, target.size() - 9));
	// Lines of "slot local remote state queues timer retransmits uid timeout inode ...".
	std::istringstream lines(ReadFile("/proc/" + std::to_string(m_pid) + "/net/udp"));
	std::vector<uint16_t> ports;
	std::string line;
	while (std::getline(lines, line)) {
		std::istringstream fields(line);
		std::string field[10];
		for (std::string& f : field)
			fields >> f;
		// The header line matches no inode and is skipped. The local port is the hex after the
		// colon: "0100007F:80E8" gives 33000.
		size_t colon = field[1].find(':');
		if (colon != std::string::npos && std::find(inodes.begin(), inodes.end(), field[9]) != inodes.end())
			ports.push_back(static_cast<uint16_t>(strtoul(field[1].c_str() + colon + 1, nullptr, 16)));
	}
	return ports;
}

// Empty before Start. Also empty when output went to a pipe or a closed stream, since nothing is
// written to output.log then.
std::string ServerProcess::Output() const
{
	return m_strDir.empty() ? "" : ReadFile(m_strDir + "/output.log");
}

namespace {

// Reads the first line that starts with key. strtoull skips the tab and spaces and stops at " kB",
// so "VmRSS:\t  12345 kB" gives 12345. Returns 0 when the file or the key is missing.
uint64_t StatusKb(pid_t pid, const char* key)
{
	std::ifstream in("/proc/" + std::to_string(pid) + "/status");
	std::string line;
	while (std::getline(in, line))
		if (line.rfind(key, 0) == 0)
			return strtoull(line.c_str() + strlen(key), nullptr, 10);
	return 0;
}

} // namespace

uint64_t ServerProcess::RssKb() const
{
	return StatusKb(m_pid, "VmRSS:");
}

uint64_t ServerProcess::PeakRssKb() const
{
	return StatusKb(m_pid, "VmHWM:");
}

double ServerProcess::CpuMs() const
{
	std::string stat = ReadFile("/proc/" + std::to_string(m_pid) + "/stat");
	// The name in parentheses may hold spaces or ')', so fields are counted from the last ')'. The
	// text two characters on starts at the state, field 3.
	size_t close = stat.rfind(')');
	if (close == std::string::npos)
		return 0;
	std::istringstream fields(stat.substr(close + 2));
	std::string field;
	unsigned long long utime = 0, stime = 0;
	// Fields after the name: state is 3, utime 14 and stime 15.
	for (int i = 3; i <= 15 && fields >> field; ++i) {
		if (i == 14)
			utime = strtoull(field.c_str(), nullptr, 10);
		if (i == 15)
			stime = strtoull(field.c_str(), nullptr, 10);
	}
	// Clock ticks to ms: 250 ticks at 100 ticks per second give 2500 ms.
	return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace bot
