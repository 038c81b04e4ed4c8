// The remote console client's two translations: a typed command line into a console
// message, and a received notice into a readable line (with the names it has learnt
// from the lists and the join and part notices).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <netkit/bitstream.h>

namespace rcon {

struct Parsed {
	enum Kind { Message, Local, Empty, Error } kind = Empty;
	netkit::BitStream message;  // Message: what to send
	std::string text;           // Local: the command's name; Error: why
};

// One typed line: "kick 3", "say hello", "players", "help", ...
Parsed ParseCommand(const std::string& line);
// Every command, one per line, with its arguments and what it does.
std::string HelpText();

class NoticePrinter {
public:
	// The line for one received message; empty for what is not shown (sync, unless
	// showSync). A join refusal sets refused and reason.
	std::string Format(const unsigned char* data, std::size_t length);
	// "[id] nick ip", one line per known player.
	std::string Players() const;

	bool showSync = false;
	bool refused = false;
	uint32_t reason = 0;
	// A player list arrived: until then Players() knows only the joins seen since.
	bool playerList = false;
	// The join's answers all arrived: they come in a fixed order on one ordered channel,
	// so the weapon-shop list after a player list closes a full set.
	bool joined = false;

private:
	std::string PlayerName(unsigned id) const;
	std::string UserName(unsigned id) const;

	struct Player {
		std::string nick;
		std::string ip;
	};
	std::map<unsigned, Player> m_players;
	std::map<unsigned, std::string> m_users;
};

} // namespace rcon
