// Typed commands to console messages, from one table, and notices to readable lines.
#include "Commands.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "RconPacket.h"

namespace rcon {

namespace {

// Argument kinds of the command table, one letter each:
//   b  a number sent as compressed uint8      i  a number sent as compressed int32
//   u  a number sent as compressed uint32     w  a number sent as plain uint32
//   f  a number sent as float32               v  three numbers x y z as a kit vector
//   o  on or off, sent as one bit             s  one word, sent as text of 16
//   t  the rest of the line as text of 256    n  the rest of the line as text of 128
//   m  the rest of the line as text of 64     p  the rest of the line as text of 32
//   c  a word then the rest as texts of 128 and 256
//   h  255, sent without being typed          B  an optional number (default 0)
struct CommandRow {
	const char* name;
	uint8_t family;
	uint8_t sub;
	const char* args;
	const char* usage;
	const char* help;
};

const CommandRow kCommands[] = {
	{"say", 90, 10, "t", "TEXT", "administrator chat to every player"},
	{"pm", 90, 11, "bt", "ID TEXT", "a private message from the server to a player"},
	{"announce", 90, 12, "bt", "ID TEXT", "an on-screen announcement to one player"},
	{"announceall", 90, 13, "t", "TEXT", "an on-screen announcement to every player"},
	{"password", 90, 14, "p", "TEXT", "the join password (none or empty: no password)"},
	{"maxplayers", 90, 16, "b", "N", "the player limit"},
	{"scoreboard", 90, 17, "o", "on|off", "the deathmatch scoreboard"},
	{"driveby", 90, 18, "o", "on|off", "whether drive-by shooting is allowed"},
	{"kick", 90, 19, "b", "ID", "kick a player"},
	{"ban", 90, 20, "b", "ID", "ban a player's address and kick them"},
	{"banip", 90, 21, "s", "ADDRESS", "ban an address (digits, dots and *)"},
	{"unban", 90, 22, "s", "ADDRESS", "lift a ban"},
	{"msgallbut", 90, 23, "bt", "ID TEXT", "administrator chat to every player but one"},
	{"msg", 90, 24, "bt", "ID TEXT", "administrator chat to one player"},
	{"chatas", 90, 25, "bbt", "TO FROM TEXT", "a chat line of player FROM shown to player TO only"},
	{"servername", 90, 26, "n", "TEXT", "the server name"},
	{"gamemode", 90, 27, "m", "TEXT", "the game-mode name"},
	{"clientmsg", 90, 28, "bbbbt", "ID R G B TEXT", "a coloured message to one player"},
	{"clientmsgall", 90, 29, "bbbt", "R G B TEXT", "a coloured message to every player"},
	{"script", 90, 30, "c", "FUNCTION TEXT", "call a script function with your console id and the text"},
	{"reload", 90, 31, "", "", "unload and load the configured scripts again"},
	{"setweather", 91, 0, "b", "N", "the weather"},
	{"settime", 91, 1, "bb", "HOUR MINUTE", "the clock (255 leaves a part as it is)"},
	{"sethour", 91, 1, "bh", "HOUR", "the clock's hour"},
	{"setminute", 91, 1, "hb", "MINUTE", "the clock's minute"},
	{"marker", 91, 2, "bv", "N X Y Z", "a map marker for every player"},
	{"ammuenable", 91, 3, "bbo", "SHOP SLOT on|off", "a weapon slot of a weapon shop"},
	{"timerate", 91, 5, "b", "N", "the clock rate (0 stops it)"},
	{"weatherrate", 91, 6, "w", "SECONDS", "how often the weather changes (0: never)"},
	{"playermarker", 91, 7, "bbv", "ID N X Y Z", "a map marker for one player"},
	{"ammuweapon", 91, 8, "bbuu", "SHOP SLOT WEAPON PRICE", "the weapon and price of a shop slot"},
	{"gravity", 91, 9, "f", "VALUE", "the gravity"},
	{"gamespeed", 91, 10, "f", "VALUE", "the game speed"},
	{"waterlevel", 91, 11, "f", "VALUE", "the water level"},
	{"stuntbike", 91, 12, "o", "on|off", "stunt bikes for every player"},
	{"shootinair", 91, 13, "o", "on|off", "shooting in the air for every player"},
	{"anim", 92, 13, "bb", "ID N", "play an animation on a player"},
	{"setpos", 92, 15, "bvB", "ID X Y Z [INTERIOR]", "move a player"},
	{"health", 92, 16, "bb", "ID N", "a player's health"},
	{"armour", 92, 17, "bb", "ID N", "a player's armour"},
	{"freeze", 92, 18, "bo", "ID on|off", "freeze or free a player"},
	{"weapon", 92, 19, "bbu", "ID WEAPON AMMO", "give a player a weapon"},
	{"cash", 92, 20, "bi", "ID N", "a player's cash"},
	{"removemarker", 92, 21, "b", "ID", "remove a player's marker"},
	{"putinvehicle", 92, 22, "bb", "ID VEHICLE", "seat a player as a vehicle's driver"},
	{"setmarker", 92, 23, "bb", "ID N", "a player's marker"},
	{"score", 92, 24, "bi", "ID N", "a player's score"},
	{"incscore", 92, 25, "b", "ID", "add one to a player's score"},
	{"decscore", 92, 26, "b", "ID", "take one from a player's score"},
	{"skin", 92, 27, "bb", "ID N", "a player's skin"},
	{"showpickupto", 92, 29, "bw", "ID PICKUP", "show a pickup to one player again"},
	{"mute", 92, 31, "bo", "ID on|off", "mute or unmute a player"},
	{"ignore", 92, 32, "bbo", "ID OTHER on|off", "whether player ID ignores player OTHER"},
	{"weaponsync", 92, 33, "bo", "ID on|off", "block (on) or allow a player's weapon sync"},
	{"localmarker", 92, 39, "bbb", "ID RECIPIENT N", "a player's marker as one other player sees it"},
	{"removelocalmarker", 92, 40, "bb", "ID RECIPIENT", "remove that marker"},
	{"greenscan", 92, 41, "bo", "ID on|off", "green scan lines on a player's screen"},
	{"whitescan", 92, 42, "bo", "ID on|off", "white scan lines on a player's screen"},
	{"cinematic", 92, 43, "bo", "ID on|off", "cinematic borders on a player's screen"},
	{"wanted", 92, 44, "bb", "ID N", "a player's wanted level"},
	{"playerstunt", 92, 45, "bo", "ID on|off", "stunt bikes for one player"},
	{"playershoot", 92, 46, "bo", "ID on|off", "shooting in the air for one player"},
	{"vehpos", 93, 0, "bv", "VEHICLE X Y Z", "move a vehicle"},
	{"lock", 93, 1, "bo", "VEHICLE on|off", "lock or unlock a vehicle"},
	{"killengine", 93, 2, "b", "VEHICLE", "stop a vehicle's engine"},
	{"vehhealth", 93, 3, "bf", "VEHICLE VALUE", "a vehicle's health"},
	{"respawnveh", 93, 5, "b", "VEHICLE", "respawn a vehicle at its spawn place"},
	{"respawnvehat", 93, 6, "bvf", "VEHICLE X Y Z ANGLE", "respawn a vehicle at a place"},
	{"respawnvehas", 93, 7, "bbvf", "VEHICLE MODEL X Y Z ANGLE", "respawn a vehicle as another model"},
	{"pickup", 94, 0, "wv", "MODEL X Y Z", "create a pickup"},
	{"respawnpickup", 94, 1, "w", "PICKUP", "show a pickup to every player again"},
	{"delpickup", 94, 2, "w", "PICKUP", "delete a pickup"},
	{"pickuponce", 94, 3, "wo", "PICKUP on|off", "whether a pickup goes for good once taken"},
	{"pickuprespawn", 94, 4, "wb", "PICKUP SECONDS", "a pickup's respawn delay"},
	{"pickupdelay", 94, 5, "b", "SECONDS", "the respawn delay of pickups made from now on"},
	{"respawnpickupfor", 94, 6, "bw", "ID PICKUP", "show a pickup to one player again"},
};

struct LocalRow {
	const char* name;
	const char* help;
};
const LocalRow kLocal[] = {
	{"players", "list the players this console knows of"},
	{"help", "this list"},
	{"quit", "leave"},
};

bool Number(const std::string& word, double& out)
{
	if (word.empty())
		return false;
	char* end = nullptr;
	out = strtod(word.c_str(), &end);
	return end && *end == '\0' && std::isfinite(out);
}

bool Whole(const std::string& word, long long low, long long high, long long& out)
{
	double d;
	if (!Number(word, d) || d != std::floor(d) || d < low || d > high)
		return false;
	out = static_cast<long long>(d);
	return true;
}

// Splits off the next word; the rest stays in text.
std::string NextWord(std::string& text)
{
	size_t start = text.find_first_not_of(" \t");
	if (start == std::string::npos) {
		text.clear();
		return {};
	}
	size_t end = text.find_first_of(" \t", start);
	std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
	text = end == std::string::npos ? std::string() : text.substr(end + 1);
	return word;
}

std::string Rest(std::string& text)
{
	size_t start = text.find_first_not_of(" \t");
	std::string rest = start == std::string::npos ? std::string() : text.substr(start);
	text.clear();
	return rest;
}

Parsed Fail(const std::string& why)
{
	Parsed p;
	p.kind = Parsed::Error;
	p.text = why;
	return p;
}

} // namespace

Parsed ParseCommand(const std::string& line)
{
	std::string text = line;
	while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
		text.pop_back();
	std::string name = NextWord(text);
	Parsed out;
	if (name.empty())
		return out;
	for (const LocalRow& row : kLocal) {
		if (name == row.name) {
			out.kind = Parsed::Local;
			out.text = name;
			return out;
		}
	}
	const CommandRow* pRow = nullptr;
	for (const CommandRow& row : kCommands)
		if (name == row.name)
			pRow = &row;
	if (!pRow)
		return Fail("unknown command \"" + name + "\" (try help)");
	std::string usage = std::string("usage: ") + pRow->name + (pRow->usage[0] ? " " : "") + pRow->usage;

	netkit::BitStream& bs = out.message;
	bs = RconPacket(pRow->family, pRow->sub);
	for (const char* kind = pRow->args; *kind; ++kind) {
		long long whole = 0;
		double real = 0;
		switch (*kind) {
		case 'h':
			bs.WriteCompressed(uint8_t{255});
			continue;
		case 'B': {
			std::string word = NextWord(text);
			if (!word.empty() && !Whole(word, 0, 255, whole))
				return Fail(usage);
			bs.WriteCompressed(static_cast<uint8_t>(whole));
			continue;
		}
		case 'b':
			if (!Whole(NextWord(text), 0, 255, whole))
				return Fail(usage);
			bs.WriteCompressed(static_cast<uint8_t>(whole));
			continue;
		case 'i':
			if (!Whole(NextWord(text), INT32_MIN, INT32_MAX, whole))
				return Fail(usage);
			bs.WriteCompressed(static_cast<int32_t>(whole));
			continue;
		case 'u':
		case 'w':
			if (!Whole(NextWord(text), 0, UINT32_MAX, whole))
				return Fail(usage);
			if (*kind == 'u')
				bs.WriteCompressed(static_cast<uint32_t>(whole));
			else
				bs.Write(static_cast<uint32_t>(whole));
			continue;
		case 'f':
			if (!Number(NextWord(text), real))
				return Fail(usage);
			bs.Write(static_cast<float>(real));
			continue;
		case 'v': {
			double v[3];
			for (double& c : v)
				if (!Number(NextWord(text), c))
					return Fail(usage);
			bs.WriteVector(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
			continue;
		}
		case 'o': {
			std::string word = NextWord(text);
			if (word != "on" && word != "off")
				return Fail(usage);
			bs.Write(word == "on");
			continue;
		}
		case 's': {
			std::string word = NextWord(text);
			if (word.empty())
				return Fail(usage);
			WriteText(bs, word.c_str(), RCON_IP_SIZE);
			continue;
		}
		case 't':
			WriteText(bs, Rest(text).c_str(), RCON_TEXT_SIZE);
			continue;
		case 'n':
			WriteText(bs, Rest(text).c_str(), RCON_NAME_SIZE);
			continue;
		case 'm':
			WriteText(bs, Rest(text).c_str(), RCON_GAMEMODE_SIZE);
			continue;
		case 'p':
			WriteText(bs, Rest(text).c_str(), RCON_PASSWORD_SIZE);
			continue;
		case 'c': {
			std::string function = NextWord(text);
			if (function.empty())
				return Fail(usage);
			WriteText(bs, function.c_str(), RCON_NAME_SIZE);
			WriteText(bs, Rest(text).c_str(), RCON_TEXT_SIZE);
			continue;
		}
		}
	}
	if (!Rest(text).empty())
		return Fail(usage);
	out.kind = Parsed::Message;
	return out;
}

std::string HelpText()
{
	std::string out = "commands (ids are player, vehicle, pickup or shop ids):\n";
	for (const CommandRow& row : kCommands) {
		std::string left = std::string("  ") + row.name + (row.usage[0] ? " " : "") + row.usage;
		left.resize(std::max<size_t>(left.size() + 1, 34), ' ');
		out += left + row.help + "\n";
	}
	for (const LocalRow& row : kLocal) {
		std::string left = std::string("  ") + row.name;
		left.resize(34, ' ');
		out += left + row.help + "\n";
	}
	return out;
}

// ------------------------------------------------------------ notices

namespace {

std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* format, ...)
{
	char buffer[1024];
	va_list args;
	va_start(args, format);
	vsnprintf(buffer, sizeof(buffer), format, args);
	va_end(args);
	return buffer;
}

std::string ReadText(CRconReader& in, size_t size)
{
	std::vector<char> buffer(size);
	in.Text(buffer.data(), size);
	// Control bytes from the server never reach the terminal as they are.
	std::string text(buffer.data());
	for (char& c : text)
		if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
			c = '?';
	return text;
}

const char* PartReason(unsigned reason)
{
	static const char* const kReasons[] = {"timed out", "left", "kicked", "banned"};
	return reason < 4 ? kReasons[reason] : "gone";
}

} // namespace

std::string NoticePrinter::PlayerName(unsigned id) const
{
	auto it = m_players.find(id);
	return it == m_players.end() ? Fmt("[%u]", id) : Fmt("[%u] %s", id, it->second.nick.c_str());
}

std::string NoticePrinter::UserName(unsigned id) const
{
	if (id == 255)
		return "the server";
	auto it = m_users.find(id);
	return it == m_users.end() ? Fmt("console %u", id) : Fmt("console %u (%s)", id, it->second.c_str());
}

std::string NoticePrinter::Players() const
{
	std::string out;
	for (const auto& [id, player] : m_players)
		out += Fmt("[%u] %s %s\n", id, player.nick.c_str(), player.ip.c_str());
	return out.empty() ? "no players\n" : out;
}

std::string NoticePrinter::Format(const unsigned char* data, std::size_t length)
{
	if (length == 0)
		return {};
	CRconReader in(data, length);
	in.Skip(8);
	unsigned family = data[0];
	unsigned sub = in.U8();
	float x = 0, y = 0, z = 0;
	switch (family * 100 + sub) {
	case 9002:
		refused = true;
		reason = in.U32();
		return Fmt("join refused: %s", reason == RCON_REJECT_VERSION ? "wrong version" : "bad nick");
	case 9005: {
		unsigned count = in.U8();
		std::string out = Fmt("consoles: %u", count);
		for (unsigned i = 0; i < count && !in.Ended(); ++i) {
			unsigned id = in.U8();
			std::string nick = ReadText(in, RCON_NICK_SIZE);
			std::string ip = ReadText(in, RCON_IP_SIZE);
			m_users[id] = nick;
			out += Fmt("\n  console %u: %s (%s)", id, nick.c_str(), ip.c_str());
		}
		return out;
	}
	case 9006: {
		unsigned count = in.U8();
		m_players.clear();
		playerList = true;
		std::string out = Fmt("players: %u", count);
		for (unsigned i = 0; i < count && !in.Ended(); ++i) {
			unsigned id = in.U8();
			Player p{ReadText(in, RCON_NICK_SIZE), ReadText(in, RCON_IP_SIZE)};
			in.Vector(x, y, z);
			in.Float();
			unsigned health = in.U8(), armour = in.U8(), weapon = in.U8();
			int cash = in.I32();
			in.Bit();
			in.Bit();
			in.Bit();
			int score = in.I32();
			bool spawned = in.Bit();
			unsigned classID = in.U8(), team = in.U8(), skin = in.U8();
			out += Fmt("\n  [%u] %s (%s) at (%.1f, %.1f, %.1f) health %u armour %u weapon %u cash %d score %d%s "
			           "class %u team %u skin %u",
			           id, p.nick.c_str(), p.ip.c_str(), x, y, z, health, armour, weapon, cash, score,
			           spawned ? " spawned" : "", classID, team, skin);
			m_players[id] = p;
		}
		return out;
	}
	case 9007: {
		unsigned count = in.U8();
		std::string out = Fmt("vehicles: %u", count);
		for (unsigned i = 0; i < count && !in.Ended(); ++i) {
			unsigned id = in.U8(), model = in.U8();
			in.Vector(x, y, z);
			float health = in.Float();
			bool locked = in.Bit();
			out += Fmt("\n  vehicle %u model %u at (%.1f, %.1f, %.1f) health %.0f%s", id, model, x, y, z, health,
			           locked ? " locked" : "");
		}
		return out;
	}
	case 9008: {
		uint32_t count = in.PlainU32();
		std::string out = Fmt("pickups: %u", count);
		for (uint32_t i = 0; i < count && !in.Ended(); ++i) {
			uint32_t id = in.PlainU32(), model = in.PlainU32();
			in.Vector(x, y, z);
			out += Fmt("\n  pickup %u model %u at (%.1f, %.1f, %.1f)", id, model, x, y, z);
		}
		return out;
	}
	case 9009: {
		joined = joined || playerList;
		unsigned count = in.U8();
		std::string out = Fmt("weapon shops: %u", count);
		for (unsigned i = 0; i < count && !in.Ended(); ++i) {
			unsigned id = in.U8();
			uint32_t weapons[4], prices[4];
			for (uint32_t& w : weapons)
				w = in.U32();
			for (uint32_t& p : prices)
				p = in.U32();
			out += Fmt("\n  shop %u:", id);
			for (int slot = 0; slot < 4; ++slot)
				out += Fmt(" weapon %u for %u%s", weapons[slot], prices[slot], in.Bit() ? "" : " (off)");
		}
		return out;
	}
	case 9010: {
		unsigned user = in.U8();
		return Fmt("admin chat: %s: %s", UserName(user).c_str(), ReadText(in, RCON_TEXT_SIZE).c_str());
	}
	case 9011:
	case 9012: {
		unsigned user = in.U8(), player = in.U8();
		return Fmt("%s: %s to %s: %s", sub == 11 ? "admin pm" : "announce", UserName(user).c_str(),
		           PlayerName(player).c_str(), ReadText(in, RCON_TEXT_SIZE).c_str());
	}
	case 9013: {
		unsigned user = in.U8();
		return Fmt("announce to all: %s: %s", UserName(user).c_str(), ReadText(in, RCON_TEXT_SIZE).c_str());
	}
	case 9015: {
		uint32_t weatherRate = in.U32();
		unsigned timeRate = in.U8(), weather = in.U8(), hour = in.U8(), minute = in.U8(), limit = in.U8();
		bool scoreboard = in.Bit(), driveby = in.Bit();
		std::string password = ReadText(in, RCON_PASSWORD_SIZE);
		std::string name = ReadText(in, RCON_NAME_SIZE);
		std::string mode = ReadText(in, RCON_GAMEMODE_SIZE);
		float gravity = in.Float(), speed = in.Float(), water = in.Float();
		bool stunt = in.Bit(), shoot = in.Bit();
		return Fmt("server: %s (mode %s) limit %u, join password %s, weather %u every %u ms, time %02u:%02u rate "
		           "%u, scoreboard %s, drive-by %s, gravity %g, game speed %g, water level %g, stunt bikes %s, "
		           "shoot in air %s",
		           name.c_str(), mode.c_str(), limit, password == "none" ? "none" : "set", weather, weatherRate, hour,
		           minute, timeRate, scoreboard ? "on" : "off", driveby ? "on" : "off", gravity, speed, water,
		           stunt ? "on" : "off", shoot ? "on" : "off");
	}
	case 9030: {
		std::string command = ReadText(in, RCON_NAME_SIZE);
		return Fmt("script: %s %s", command.c_str(), ReadText(in, RCON_TEXT_SIZE).c_str());
	}
	case 9100: {
		unsigned user = in.U8();
		return Fmt("weather: %u (by %s)", in.U8(), UserName(user).c_str());
	}
	case 9101: {
		unsigned user = in.U8(), hour = in.U8();
		return Fmt("time: %02u:%02u (by %s)", hour, in.U8(), UserName(user).c_str());
	}
	case 9104:
		return Fmt("time rate: %u", in.U8());
	case 9200: {
		unsigned id = in.U8();
		return Fmt("chat: %s: %s", PlayerName(id).c_str(), ReadText(in, RCON_TEXT_SIZE).c_str());
	}
	case 9201: {
		unsigned id = in.U8();
		Player p{ReadText(in, RCON_NICK_SIZE), ReadText(in, RCON_IP_SIZE)};
		m_players[id] = p;
		return Fmt("join: %s (%s)", PlayerName(id).c_str(), p.ip.c_str());
	}
	case 9202: {
		unsigned id = in.U8();
		std::string line = Fmt("part: %s (%s)", PlayerName(id).c_str(), PartReason(in.U8()));
		m_players.erase(id);
		return line;
	}
	case 9203: {
		unsigned id = in.U8();
		return Fmt("action: %s %s", PlayerName(id).c_str(), ReadText(in, RCON_TEXT_SIZE).c_str());
	}
	case 9204: {
		unsigned failed = in.U8(), from = in.U8(), to = in.U8();
		return Fmt("pm%s: %s to %s: %s", failed ? " (no such player)" : "", PlayerName(from).c_str(),
		           PlayerName(to).c_str(), ReadText(in, RCON_TEXT_SIZE).c_str());
	}
	case 9205: {
		unsigned id = in.U8(), team = in.U8();
		return Fmt("team chat: %s to team %u: %s", PlayerName(id).c_str(), team,
		           ReadText(in, RCON_TEXT_SIZE).c_str());
	}
	case 9206: {
		unsigned id = in.U8(), skin = in.U8();
		return Fmt("spawn: %s (skin %u, team %u)", PlayerName(id).c_str(), skin, in.U8());
	}
	case 9207: {
		unsigned id = in.U8(), vehicle = in.U8(), model = in.U8();
		float health = in.Float();
		return Fmt("enter vehicle: %s into vehicle %u (model %u, health %.0f) as %s", PlayerName(id).c_str(), vehicle,
		           model, health, in.U8() ? "passenger" : "driver");
	}
	case 9208: {
		unsigned id = in.U8(), vehicle = in.U8(), model = in.U8();
		return Fmt("exit vehicle: %s from vehicle %u (model %u, health %.0f)", PlayerName(id).c_str(), vehicle, model,
		           in.Float());
	}
	case 9209:
	case 9210: {
		unsigned killer = in.U8(), killerTeam = in.U8(), victim = in.U8(), victimTeam = in.U8();
		unsigned why = in.U8(), part = in.U8();
		return Fmt("%s: %s (team %u) killed %s (team %u), reason %u, body part %u", sub == 9 ? "kill" : "team kill",
		           PlayerName(killer).c_str(), killerTeam, PlayerName(victim).c_str(), victimTeam, why, part);
	}
	case 9211: {
		unsigned id = in.U8();
		return Fmt("death: %s died, reason %u", PlayerName(id).c_str(), in.U8());
	}
	case 9212: {
		unsigned id = in.U8();
		return Fmt("command: %s: %s", PlayerName(id).c_str(), ReadText(in, RCON_TEXT_SIZE).c_str());
	}
	case 9213: {
		unsigned id = in.U8();
		return Fmt("animation: %s plays %u", PlayerName(id).c_str(), in.U8());
	}
	case 9214: {
		if (!showSync)
			return {};
		unsigned id = in.U8();
		in.Vector(x, y, z);
		float angle = in.Float();
		unsigned health = in.U8(), armour = in.U8(), weapon = in.U8();
		int ping = static_cast<int16_t>(in.PlainU16());
		return Fmt("on foot: %s at (%.1f, %.1f, %.1f) angle %.0f health %u armour %u weapon %u ping %d",
		           PlayerName(id).c_str(), x, y, z, angle, health, armour, weapon, ping);
	}
	case 9234: {
		unsigned id = in.U8(), shop = in.U8();
		return Fmt("weapon request: %s at shop %u, slot %u", PlayerName(id).c_str(), shop, in.U8());
	}
	case 9235: {
		unsigned id = in.U8();
		return Fmt("weapon shop: %s enters shop %u", PlayerName(id).c_str(), in.U8());
	}
	case 9236: {
		unsigned id = in.U8(), classID = in.U8(), team = in.U8();
		return Fmt("class: %s picks class %u (team %u, skin %u)", PlayerName(id).c_str(), classID, team, in.U8());
	}
	case 9237:
		return Fmt("spectating: %s starts", PlayerName(in.U8()).c_str());
	case 9238:
		return Fmt("spectating: %s stops", PlayerName(in.U8()).c_str());
	case 9304: {
		if (!showSync)
			return {};
		unsigned id = in.U8(), vehicle = in.U8();
		in.Vector(x, y, z);
		unsigned health = in.U8();
		float carHealth = in.Float(), angle = in.Float();
		int ping = static_cast<int16_t>(in.PlainU16());
		return Fmt("driving: %s in vehicle %u at (%.1f, %.1f, %.1f) health %u vehicle health %.0f angle %.0f ping %d",
		           PlayerName(id).c_str(), vehicle, x, y, z, health, carHealth, angle, ping);
	}
	case 9400: {
		uint32_t id = in.PlainU32(), model = in.PlainU32();
		in.Vector(x, y, z);
		return Fmt("new pickup: %u model %u at (%.1f, %.1f, %.1f)", id, model, x, y, z);
	}
	case 9402:
		return Fmt("pickup gone: %u", in.PlainU32());
	case 9407: {
		unsigned id = in.U8();
		uint32_t pickup = in.U32();
		return Fmt("picked up: %s took pickup %u (model %u)", PlayerName(id).c_str(), pickup, in.U32());
	}
	default:
		return Fmt("notice %u/%u (%zu bytes)", family, sub, length);
	}
}

} // namespace rcon
