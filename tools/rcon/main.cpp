// rcon: the remote console for people and scripts. It connects with the password
// from RCON_PASSWORD (or asks for it on a terminal), joins, prints every notice as a
// line and, once the join's answers are in, sends each line typed or piped in.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <netkit/netkit.h>

#include "Commands.h"
#include "RconPacket.h"

namespace {

// How long Connect keeps polling for the server's first answer before it gives up with NO_ANSWER.
constexpr uint32_t kConnectWaitMs = 5000;
// How long the answers to the join may take before the input runs without them.
constexpr uint32_t kJoinWaitMs = 5000;
// The nick sent in the join message, written into a text field of RCON_NICK_SIZE.
constexpr const char* kNick = "rcon";

// Exit statuses of main: Connect yields OK, REFUSED or NO_ANSWER, Session adds CLOSED and
// JOIN_REFUSED, and USAGE covers bad arguments or a missing password.
enum Status { OK = 0, CLOSED = 1, REFUSED = 2, NO_ANSWER = 3, JOIN_REFUSED = 4, USAGE = 64 };

struct Options {
	std::string host = "127.0.0.1";
	unsigned short port = 5315;
	bool sync = false;
};

void Usage(FILE* out)
{
	fprintf(out,
	        "usage: rcon [--host H] [--port P] [--sync]\n"
	        "  Connects to a server's remote console (default 127.0.0.1:5315). The password is read from\n"
	        "  the environment variable RCON_PASSWORD, or asked for when standard input is a terminal.\n"
	        "  Every notice is printed as a line (--sync also prints the position updates); each line of\n"
	        "  standard input is a command, run once the server's state (its answers to the join) has\n"
	        "  arrived. The end of input leaves with status 0.\n\n%s",
	        rcon::HelpText().c_str());
}

// False on an unknown argument, on --host or --port as the last word with no value, or on a bad
// port; help is only noted and parsing goes on, so "--help --bogus" still fails with usage.
bool ParseArgs(int argc, char** argv, Options& o, bool& help)
{
	for (int i = 1; i < argc; ++i) {
		std::string a = argv[i];
		if (a == "--help" || a == "-h") {
			help = true;
		} else if (a == "--sync") {
			o.sync = true;
		} else if ((a == "--host" || a == "--port") && i + 1 < argc) {
			std::string v = argv[++i];
			if (a == "--host") {
				o.host = v;
				continue;
			}
			char* end = nullptr;
			unsigned long port = strtoul(v.c_str(), &end, 10);
			// "80x" stops at 'x' and is refused, and "0" or "70000" fall outside 1..65535.
			if (v.empty() || *end || port == 0 || port > 65535)
				return false;
			o.port = static_cast<unsigned short>(port);
		} else {
			return false;
		}
	}
	return true;
}

// Read without echo from the terminal on standard input.
bool AskPassword(std::string& password)
{
	fprintf(stderr, "password: ");
	fflush(stderr);
	termios old{};
	// When standard input has no terminal settings, nothing is changed and the caller reports that
	// there is no password.
	if (tcgetattr(STDIN_FILENO, &old) != 0)
		return false;
	termios quiet = old;
	quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
	tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
	char buffer[256];
	bool ok = fgets(buffer, sizeof(buffer), stdin) != nullptr;
	// Echo comes back before the read's result is checked, so a failed read still leaves the
	// terminal as it was.
	tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
	fprintf(stderr, "\n");
	if (!ok)
		return false;
	password = buffer;
	while (!password.empty() && (password.back() == '\n' || password.back() == '\r'))
		password.pop_back();
	return true;
}

// Holds the printer between calls: the names it learns from the join answers serve every later
// line, and m_status keeps the first failure, which Drain never clears.
class Session {
public:
	Session(netkit::Client& client, bool sync) : m_client(client) { m_printer.showSync = sync; }

	// Prints what arrived; false once the connection ended or the join was refused.
	bool Drain()
	{
		while (netkit::Packet* p = m_client.Receive()) {
			// A zero-length packet gets id 0, so it is only freed.
			unsigned char id = p->length ? p->data[0] : 0;
			if (id == netkit::ID_DISCONNECTION_NOTIFICATION || id == netkit::ID_CONNECTION_LOST) {
				fprintf(stderr, "rcon: the server %s\n",
				        id == netkit::ID_CONNECTION_LOST ? "stopped answering" : "closed the connection");
				m_status = CLOSED;
			} else if (id >= ID_RCON_MISC && id <= ID_RCON_PICKUP) {
				std::string line = m_printer.Format(p->data, p->length);
				if (!line.empty())
					printf("%s\n", line.c_str());
				if (m_printer.refused)
					m_status = JOIN_REFUSED;
			}
			m_client.DeallocatePacket(p);
			// After a failure the loop stops, leaving any later packets queued and unprinted.
			if (m_status != OK)
				break;
		}
		fflush(stdout);
		return m_status == OK;
	}

	// Prints what arrives until the join's answers are all in (after waitMs it goes on
	// without them, saying so); false once the connection ended or the join was refused.
	bool AwaitJoin(uint32_t waitMs)
	{
		auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
		while (Drain()) {
			if (m_printer.joined)
				return true;
			if (std::chrono::steady_clock::now() >= until) {
				fprintf(stderr, "rcon: the server's state did not arrive within %u s; going on without it\n",
				        waitMs / 1000);
				// A timeout still lets input run; "players" then warns while no list has come.
				return true;
			}
			// Polls every 5 ms, so the wait ends at most about 5 ms after the deadline or after
			// the join's answers are in.
			usleep(5000);
		}
		return false;
	}

	// One typed line; false for "quit".
	bool Command(const std::string& line)
	{
		rcon::Parsed parsed = rcon::ParseCommand(line);
		switch (parsed.kind) {
		case rcon::Parsed::Empty:
			break;
		case rcon::Parsed::Error:
			fprintf(stderr, "rcon: %s\n", parsed.text.c_str());
			break;
		case rcon::Parsed::Local:
			if (parsed.text == "quit")
				return false;
			// Without the server's list, "no players" could be wrong.
			if (parsed.text == "players" && !m_printer.playerList)
				fprintf(stderr, "rcon: players: the server's player list never arrived\n");
			else
				printf("%s", parsed.text == "help" ? rcon::HelpText().c_str() : m_printer.Players().c_str());
			fflush(stdout);
			break;
		case rcon::Parsed::Message:
			// Sent on the same reliable ordered channel 0 as the join, so commands reach the
			// server after it.
			m_client.Send(parsed.message, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0);
			break;
		}
		return true;
	}

	int Status() const { return m_status; }

private:
	netkit::Client& m_client;
	rcon::NoticePrinter m_printer;
	int m_status = OK;
};

// Returns OK once the connection is accepted, or the Status for the first refusal or failure seen;
// any other packet is skipped.
int Connect(netkit::Client& client, const Options& o, const std::string& password)
{
	if (!client.Connect(o.host.c_str(), o.port, password.c_str())) {
		fprintf(stderr, "rcon: cannot resolve %s\n", o.host.c_str());
		return NO_ANSWER;
	}
	auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectWaitMs);
	while (std::chrono::steady_clock::now() < until) {
		while (netkit::Packet* p = client.Receive()) {
			unsigned char id = p->length ? p->data[0] : 0;
			// The id was copied first, so freeing the packet before the switch is fine.
			client.DeallocatePacket(p);
			switch (id) {
			case netkit::ID_CONNECTION_ACCEPTED:
				return OK;
			case netkit::ID_INVALID_PASSWORD:
				fprintf(stderr, "rcon: the server refused the password\n");
				return REFUSED;
			case netkit::ID_SERVER_FULL:
				fprintf(stderr, "rcon: the console has no room for another user\n");
				return NO_ANSWER;
			case netkit::ID_CONNECTION_BANNED:
				fprintf(stderr, "rcon: this address is banned\n");
				return REFUSED;
			case netkit::ID_CONNECTION_ATTEMPT_FAILED:
				fprintf(stderr, "rcon: no answer from %s:%u\n", o.host.c_str(), o.port);
				return NO_ANSWER;
			default:
				break;
			}
		}
		usleep(5000);
	}
	fprintf(stderr, "rcon: no answer from %s:%u\n", o.host.c_str(), o.port);
	return NO_ANSWER;
}

} // namespace

int main(int argc, char** argv)
{
	Options options;
	bool help = false;
	if (!ParseArgs(argc, argv, options, help)) {
		Usage(stderr);
		return USAGE;
	}
	if (help) {
		Usage(stdout);
		return OK;
	}

	std::string password;
	if (const char* env = getenv("RCON_PASSWORD")) {
		password = env;
	} else if (!isatty(STDIN_FILENO) || !AskPassword(password)) {
		fprintf(stderr, "rcon: no password: set RCON_PASSWORD, or run rcon from a terminal\n");
		return USAGE;
	}

	std::unique_ptr<netkit::Client> client = netkit::Client::Create();
	if (!client) {
		fprintf(stderr, "rcon: the network library did not start\n");
		return NO_ANSWER;
	}
	int status = Connect(*client, options, password);
	// The password is no longer needed once the connection has been tried, so its bytes are
	// overwritten in place.
	password.assign(password.size(), '\0');
	if (status != OK)
		return status;

	// The join: family ID_RCON_MISC, sub 3, then the version and the nick; its answers stay queued
	// until the session drains them.
	netkit::BitStream join = RconPacket(ID_RCON_MISC, 3);
	join.Write(RCON_VERSION);
	WriteText(join, kNick, RCON_NICK_SIZE);
	client->Send(join, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0);

	Session session(*client, options.sync);
	if (!session.AwaitJoin(kJoinWaitMs))
		return session.Status();
	std::string pending;
	bool open = true;
	// Each round drains notices, waits up to 10 ms for input and splits what was read at newlines;
	// a partial line waits in pending for the rest.
	while (open && session.Drain()) {
		pollfd in{STDIN_FILENO, POLLIN, 0};
		if (poll(&in, 1, 10) <= 0)
			continue;
		char buffer[4096];
		ssize_t got = read(STDIN_FILENO, buffer, sizeof(buffer));
		// On end of input or a read error, an unterminated last line still runs as a command, and
		// then the loop ends whatever it returned.
		if (got <= 0) {
			if (!pending.empty())
				open = session.Command(pending);
			open = false;
			break;
		}
		pending.append(buffer, static_cast<size_t>(got));
		size_t newline;
		while (open && (newline = pending.find('\n')) != std::string::npos) {
			// A trailing carriage return stays in line; ParseCommand removes it.
			std::string line = pending.substr(0, newline);
			pending.erase(0, newline + 1);
			open = session.Command(line);
		}
	}
	// A closed connection or refused join ends with that status instead of OK.
	if (session.Status() != OK)
		return session.Status();
	// What was typed last leaves before the goodbye.
	session.Drain();
	// Quitting or the end of input leaves with OK once the final drain has printed what was left.
	client->DisconnectAfterDelivery(2000);
	return OK;
}
