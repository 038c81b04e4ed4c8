// The rcon program run by a test: its standard input a pipe the test writes to, its
// output collected, its password given through the environment.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

class RconProcess {
public:
	~RconProcess()
	{
		CloseInput();
		if (m_pid > 0) {
			kill(m_pid, SIGKILL);
			waitpid(m_pid, nullptr, 0);
		}
		for (int fd : {m_out, m_err})
			if (fd >= 0)
				close(fd);
	}

	// Starts RCON_BINARY with args; a null password leaves RCON_PASSWORD unset.
	bool Start(const std::vector<std::string>& args, const char* password)
	{
		int in[2], out[2], err[2];
		if (pipe(in) || pipe(out) || pipe(err))
			return false;
		m_pid = fork();
		if (m_pid == 0) {
			dup2(in[0], STDIN_FILENO);
			dup2(out[1], STDOUT_FILENO);
			dup2(err[1], STDERR_FILENO);
			for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
				close(fd);
			if (password)
				setenv("RCON_PASSWORD", password, 1);
			else
				unsetenv("RCON_PASSWORD");
			std::vector<std::string> all{RCON_BINARY};
			all.insert(all.end(), args.begin(), args.end());
			std::vector<char*> argv;
			for (std::string& a : all)
				argv.push_back(a.data());
			argv.push_back(nullptr);
			execv(argv[0], argv.data());
			_exit(127);
		}
		close(in[0]);
		close(out[1]);
		close(err[1]);
		m_in = in[1];
		m_out = out[0];
		m_err = err[0];
		fcntl(m_out, F_SETFL, O_NONBLOCK);
		fcntl(m_err, F_SETFL, O_NONBLOCK);
		return m_pid > 0;
	}

	void Write(const std::string& text)
	{
		if (m_in >= 0 && write(m_in, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
			CloseInput();
	}
	void CloseInput()
	{
		if (m_in >= 0)
			close(m_in);
		m_in = -1;
	}

	// Waits until standard output holds text after what earlier waits consumed; true
	// when it came.
	bool WaitForOutput(const std::string& text, uint32_t timeoutMs = 10000)
	{
		auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
		while (true) {
			Collect();
			size_t at = m_stdout.find(text, m_consumed);
			if (at != std::string::npos) {
				m_consumed = at + text.size();
				return true;
			}
			if (std::chrono::steady_clock::now() >= until)
				return false;
			usleep(10000);
		}
	}

	// The exit status once it ended (-1 when killed after timeoutMs).
	int Wait(uint32_t timeoutMs = 15000)
	{
		auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
		int status = 0;
		while (waitpid(m_pid, &status, WNOHANG) == 0) {
			Collect();
			if (std::chrono::steady_clock::now() >= until) {
				kill(m_pid, SIGKILL);
				waitpid(m_pid, nullptr, 0);
				m_pid = -1;
				return -1;
			}
			usleep(10000);
		}
		m_pid = -1;
		Collect();
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

	const std::string& Out() const { return m_stdout; }
	const std::string& Err() const { return m_stderr; }

private:
	void Collect()
	{
		char buffer[4096];
		ssize_t got;
		while (m_out >= 0 && (got = read(m_out, buffer, sizeof(buffer))) > 0)
			m_stdout.append(buffer, static_cast<size_t>(got));
		while (m_err >= 0 && (got = read(m_err, buffer, sizeof(buffer))) > 0)
			m_stderr.append(buffer, static_cast<size_t>(got));
	}

	pid_t m_pid = -1;
	int m_in = -1, m_out = -1, m_err = -1;
	std::string m_stdout, m_stderr;
	size_t m_consumed = 0;
};
