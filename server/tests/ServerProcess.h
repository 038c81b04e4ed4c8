// The built server binary as a child process: started in a fresh temporary folder,
// fed on its standard input, its output read until a text appears.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// Only guards against a hung server; no test depends on how fast it is.
inline constexpr auto kHangGuard = std::chrono::seconds(60);

// A banner as the console types it, one coloured character at a time.
inline std::string Typed(const std::string& text)
{
	std::string out;
	for (char c : text)
		out += std::string("\x1b[37;22m") + c;
	return out + "\x1b[0;1m\x1b[0m\n";
}

enum class Input { OpenPipe, EmptyFile };

class ServerProcess {
public:
	ServerProcess(const std::vector<std::string>& args, Input input)
	{
		char dirTemplate[] = "/tmp/server_test_XXXXXX";
		m_dir = mkdtemp(dirTemplate);
		int out[2], in[2] = {-1, -1};
		EXPECT_EQ(pipe(out), 0);
		if (input == Input::OpenPipe) {
			EXPECT_EQ(pipe(in), 0);
		}
		m_pid = fork();
		if (m_pid == 0) {
			if (chdir(m_dir.c_str()) != 0)
				_exit(126);
			int stdinFd = input == Input::OpenPipe ? in[0] : open("/dev/null", O_RDONLY);
			dup2(stdinFd, STDIN_FILENO);
			dup2(out[1], STDOUT_FILENO);
			std::vector<char*> argv{const_cast<char*>(SERVER_BINARY)};
			for (const std::string& a : args)
				argv.push_back(const_cast<char*>(a.c_str()));
			argv.push_back(nullptr);
			execv(SERVER_BINARY, argv.data());
			_exit(127);
		}
		close(out[1]);
		m_out = out[0];
		if (input == Input::OpenPipe) {
			close(in[0]);
			m_in = in[1];
		}
	}

	~ServerProcess()
	{
		if (m_pid > 0 && !m_bReaped) {
			kill(m_pid, SIGKILL);
			waitpid(m_pid, nullptr, 0);
		}
		if (m_in >= 0)
			close(m_in);
		close(m_out);
		std::string command = "rm -rf '" + m_dir + "'";
		EXPECT_EQ(system(command.c_str()), 0);
	}

	// Reads output until it holds text; false at end of output or on a hang.
	bool WaitFor(const std::string& text)
	{
		auto deadline = std::chrono::steady_clock::now() + kHangGuard;
		while (m_output.find(text) == std::string::npos) {
			if (std::chrono::steady_clock::now() > deadline || !ReadSome())
				return false;
		}
		return true;
	}

	void Send(const std::string& text) { ASSERT_EQ(write(m_in, text.data(), text.size()), (ssize_t)text.size()); }
	void Signal(int sig) { kill(m_pid, sig); }

	bool StillRunning() { return waitpid(m_pid, nullptr, WNOHANG) == 0; }

	// Reads to the end of output and returns the exit status, -1 on a hang or a crash.
	int Finish()
	{
		auto deadline = std::chrono::steady_clock::now() + kHangGuard;
		while (ReadSome())
			if (std::chrono::steady_clock::now() > deadline)
				return -1;
		int status = 0;
		waitpid(m_pid, &status, 0);
		m_bReaped = true;
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

	const std::string& Output() const { return m_output; }
	const std::string& Dir() const { return m_dir; }

private:
	bool ReadSome()
	{
		pollfd pfd{m_out, POLLIN, 0};
		if (poll(&pfd, 1, 1000) == 0)
			return true;
		char buf[4096];
		ssize_t n = read(m_out, buf, sizeof(buf));
		if (n <= 0)
			return false;
		m_output.append(buf, static_cast<size_t>(n));
		return true;
	}

	std::string m_dir;
	pid_t m_pid = -1;
	int m_out = -1;
	int m_in = -1;
	bool m_bReaped = false;
	std::string m_output;
};

