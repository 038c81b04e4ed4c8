// Typed commands to console messages, from one table, and notices to readable lines:
// read by the notice table the server writes by, shown by one line pattern each.
#include "Commands.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string_view>
#include <vector>

#include "RconNotices.h"
#include "RconPacket.h"

namespace rcon {

namespace {

// Argument kinds of the command table, one letter each:
//   b  a number sent as compressed uint8      i  a number sent as compressed int32
//   u  a number sent as compressed uint32     w  a number sent as plain uint32
//   f  a number sent as float32               v  three numbers x y z as a kit vector
//   o  on or off, sent as one bit             s  one word, sent whole as text of 16
//   t  the rest of the line as text of 256    n  the rest of the line as text of 128
//   m  the rest of the line as text of 64     p  the rest of the line, whole, as text of 32
//   c  a word then the rest, each whole, as texts of 128 and 256
//   h  255, sent without being typed          B  an optional number (default 0)
// A text sent whole is refused when it does not fit; the others are cut to fit.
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
	{"password", 90, 14, "p", "TEXT", "the join password, at most 31 characters (none or empty: none)"},
	{"maxplayers", 90, 16, "b", "N", "the player limit"},
	{"scoreboard", 90, 17, "o", "on|off", "the deathmatch scoreboard"},
	{"driveby", 90, 18, "o", "on|off", "whether drive-by shooting is allowed"},
	{"kick", 90, 19, "b", "ID", "kick a player"},
	{"ban", 90, 20, "b", "ID", "ban a player's address and kick them"},
	{"banip", 90, 21, "s", "ADDRESS", "ban an address (at most 15 digits, dots and *)"},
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

// A text that says what the command acts on (an address, a password, a script function
// and its text) goes whole or not at all: the server refuses one longer than its field,
// and a zero byte would end it early. Empty when it was written, else why not.
std::string WriteWhole(netkit::BitStream& bs, const char* szCommand, const char* szWhat, const std::string& text,
                       size_t size)
{
	std::string why;
	if (text.find('\0') != std::string::npos)
		why = "holds a zero byte";
	else if (text.size() >= size)
		why = "is longer than " + std::to_string(size - 1) + " characters";
	else
		WriteText(bs, text.c_str(), size);
	return why.empty() ? why : std::string(szCommand) + ": the " + szWhat + " " + why + "; nothing sent";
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
			if (std::string why = WriteWhole(bs, pRow->name, "address", word, RCON_IP_SIZE); !why.empty())
				return Fail(why);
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
			if (std::string why = WriteWhole(bs, pRow->name, "password", Rest(text), RCON_PASSWORD_SIZE); !why.empty())
				return Fail(why);
			continue;
		case 'c': {
			std::string function = NextWord(text);
			if (function.empty())
				return Fail(usage);
			std::string why = WriteWhole(bs, pRow->name, "function name", function, RCON_NAME_SIZE);
			if (why.empty())
				why = WriteWhole(bs, pRow->name, "text", Rest(text), RCON_TEXT_SIZE);
			if (!why.empty())
				return Fail(why);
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

// What a notice teaches the printer, or asks of it, besides its line. The fields it
// takes are named by the notice table.
enum class Effect {
	None,
	Refused,      // a join refusal: refused, and reason from "reason"
	Users,        // each entry names a console user: "id", "nick"
	Players,      // the whole player table, entry by entry: "id", "nick", "ip"
	LastAnswer,   // the last of a join's answers: joined, if a player list came before
	PlayerJoins,  // before the line: "player" has "nick" and "ip"
	PlayerParts,  // after the line: "player" is gone
	Sync,         // shown only with showSync
};

// Each notice's line, from its fields by name:
//   {name}          as its encoding reads: a whole number, a float to no decimals, a
//                   vector as (x, y, z) to one, a text as it came
//   {name[i]}       the i-th of a repeated field
//   {name:name}     the name known for that player id; {name:console} for a console user
//   {name:02}       two digits; {name:g} a float in its shortest form
//   {name|a|b|c}    the word for the value: 0 a, 1 b, any higher the last; for a
//                   text, the word it equals, else the last
struct NoticeLine {
	RconNotice notice;
	const char* szLine;  // a list: its first line
	Effect effect = Effect::None;
	const char* szEntry = "";  // a list: the line of each entry
};

const NoticeLine kNoticeLines[] = {
	{RconNotice::VersionReject, "join refused: {reason|bad nick|wrong version|bad nick}", Effect::Refused},
	{RconNotice::RconList, "consoles: {count}", Effect::Users, "\n  console {id}: {nick} ({ip})"},
	{RconNotice::PlayerList, "players: {count}", Effect::Players,
	 "\n  [{id}] {nick} ({ip}) at {position} health {health} armour {armour} weapon {weapon} cash {cash} "
	 "score {score}{spawned|| spawned} class {class id} team {team} skin {skin}"},
	{RconNotice::VehicleList, "vehicles: {count}", Effect::None,
	 "\n  vehicle {id} model {model} at {position} health {health}{locked|| locked}"},
	{RconNotice::PickupList, "pickups: {count}", Effect::None, "\n  pickup {id} model {model} at {position}"},
	{RconNotice::AmmuList, "weapon shops: {count}", Effect::LastAnswer,
	 "\n  shop {id}:"
	 " weapon {weapon[0]} for {price[0]}{enabled[0]| (off)|} weapon {weapon[1]} for {price[1]}{enabled[1]| (off)|}"
	 " weapon {weapon[2]} for {price[2]}{enabled[2]| (off)|} weapon {weapon[3]} for {price[3]}{enabled[3]| (off)|}"},
	{RconNotice::AdminChat, "admin chat: {user:console}: {text}"},
	{RconNotice::AdminPM, "admin pm: {user:console} to {player:name}: {text}"},
	{RconNotice::Announce, "announce: {user:console} to {player:name}: {text}"},
	{RconNotice::AnnounceAll, "announce to all: {user:console}: {text}"},
	{RconNotice::ServerData,
	 "server: {server name} (mode {game mode}) limit {player limit}, join password {join password state|none|set}, "
	 "weather {weather} every {weather change interval in ms} ms, time {hour:02}:{minute:02} rate {time rate}, "
	 "scoreboard {deathmatch scoreboard|off|on}, drive-by {drive-by allowed|off|on}, gravity {gravity:g}, "
	 "game speed {game speed:g}, water level {water level:g}, stunt bikes {stunt bikes|off|on}, "
	 "shoot in air {shoot in air|off|on}"},
	{RconNotice::RconCommand, "script: {command} {text}"},
	{RconNotice::SetWeather, "weather: {weather} (by {user:console})"},
	{RconNotice::SetTime, "time: {hour:02}:{minute:02} (by {user:console})"},
	{RconNotice::UpdateTimeRate, "time rate: {time rate}"},
	{RconNotice::Chat, "chat: {player:name}: {text}"},
	{RconNotice::Join, "join: {player:name} ({ip})", Effect::PlayerJoins},
	{RconNotice::Part, "part: {player:name} ({reason|timed out|left|kicked|banned|gone})", Effect::PlayerParts},
	{RconNotice::Action, "action: {player:name} {text}"},
	{RconNotice::PM, "pm{failed|| (no such player)}: {from:name} to {to:name}: {text}"},
	{RconNotice::TeamChat, "team chat: {player:name} to team {team}: {text}"},
	{RconNotice::Spawn, "spawn: {player:name} (skin {skin}, team {team})"},
	{RconNotice::EnterVehicle, "enter vehicle: {player:name} into vehicle {vehicle} (model {model}, "
	                           "health {vehicle health}) as {passenger|driver|passenger}"},
	{RconNotice::ExitVehicle,
	 "exit vehicle: {player:name} from vehicle {vehicle} (model {model}, health {vehicle health})"},
	{RconNotice::Kill, "kill: {killer:name} (team {killer team}) killed {victim:name} (team {victim team}), "
	                   "reason {reason}, body part {body part}"},
	{RconNotice::TeamKill, "team kill: {killer:name} (team {killer team}) killed {victim:name} "
	                       "(team {victim team}), reason {reason}, body part {body part}"},
	{RconNotice::Death, "death: {player:name} died, reason {reason}"},
	{RconNotice::Command, "command: {player:name}: {text}"},
	{RconNotice::DoAnim, "animation: {player:name} plays {animation}"},
	{RconNotice::FootSync,
	 "on foot: {player:name} at {position} angle {angle} health {health} armour {armour} weapon {weapon} "
	 "ping {ping}",
	 Effect::Sync},
	{RconNotice::RequestAmmuWeapon, "weapon request: {player:name} at shop {shop}, slot {slot}"},
	{RconNotice::RequestAmmunation, "weapon shop: {player:name} enters shop {shop}"},
	{RconNotice::RequestClass, "class: {player:name} picks class {class} (team {team}, skin {skin})"},
	{RconNotice::StartSpectating, "spectating: {player:name} starts"},
	{RconNotice::StopSpectating, "spectating: {player:name} stops"},
	{RconNotice::VehicleSync,
	 "driving: {player:name} in vehicle {vehicle} at {position} health {player health} "
	 "vehicle health {vehicle health} angle {vehicle angle} ping {ping}",
	 Effect::Sync},
	{RconNotice::NewPickup, "new pickup: {pickup} model {model} at {position}"},
	{RconNotice::DelPickup, "pickup gone: {pickup}"},
	{RconNotice::PickedUpPickup, "picked up: {player:name} took pickup {pickup} (model {model})"},
};

const NoticeLine* LineOf(RconNotice notice)
{
	for (const NoticeLine& line : kNoticeLines)
		if (line.notice == notice)
			return &line;
	return nullptr;
}

// One field as read: whole numbers and bits in uValue (signed ones in iValue), floats
// and vectors in fValue, texts with their control bytes masked.
struct FieldValue {
	const RconField* pField = nullptr;
	unsigned index = 0;  // of a repeated field
	uint32_t uValue = 0;
	int32_t iValue = 0;
	float fValue[3] = {};
	std::string text;
};
using FieldValues = std::vector<FieldValue>;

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

FieldValues ReadFields(CRconReader& in, const RconField* pBegin, const RconField* pEnd)
{
	FieldValues values;
	for (const RconField* pField = pBegin; pField != pEnd; ++pField) {
		for (unsigned index = 0; index < pField->ucRepeat; ++index) {
			FieldValue v;
			v.pField = pField;
			v.index = index;
			switch (pField->encoding) {
			case RconEncoding::C8: v.uValue = in.U8(); break;
			case RconEncoding::C32: v.uValue = in.U32(); break;
			case RconEncoding::U32: v.uValue = in.PlainU32(); break;
			case RconEncoding::CI32: v.iValue = in.I32(); break;
			case RconEncoding::I16: v.iValue = static_cast<int16_t>(in.PlainU16()); break;
			case RconEncoding::Bit: v.uValue = in.Bit(); break;
			case RconEncoding::F32: v.fValue[0] = in.Float(); break;
			case RconEncoding::Vector: in.Vector(v.fValue[0], v.fValue[1], v.fValue[2]); break;
			case RconEncoding::Text: v.text = ReadText(in, pField->usSize); break;
			}
			values.push_back(std::move(v));
		}
	}
	return values;
}

// The value of "name" or "name[i]"; null when the notice has none.
const FieldValue* Find(const FieldValues& values, std::string_view name)
{
	unsigned index = 0;
	if (size_t open = name.find('['); open != std::string_view::npos) {
		index = static_cast<unsigned>(strtoul(std::string(name.substr(open + 1)).c_str(), nullptr, 10));
		name = name.substr(0, open);
	}
	for (const FieldValue& v : values)
		if (name == v.pField->szName && v.index == index)
			return &v;
	return nullptr;
}

std::string Plain(const FieldValue& v)
{
	switch (v.pField->encoding) {
	case RconEncoding::CI32:
	case RconEncoding::I16: return Fmt("%d", v.iValue);
	case RconEncoding::F32: return Fmt("%.0f", v.fValue[0]);
	case RconEncoding::Vector: return Fmt("(%.1f, %.1f, %.1f)", v.fValue[0], v.fValue[1], v.fValue[2]);
	case RconEncoding::Text: return v.text;
	default: return Fmt("%u", v.uValue);
	}
}

// "a|b|c" after the field's name: the word its value picks.
std::string Word(const FieldValue& v, std::string_view words)
{
	std::vector<std::string_view> list;
	for (size_t bar; (bar = words.find('|')) != std::string_view::npos; words.remove_prefix(bar + 1))
		list.push_back(words.substr(0, bar));
	list.push_back(words);
	if (v.pField->encoding == RconEncoding::Text) {
		for (std::string_view word : list)
			if (word == v.text)
				return std::string(word);
		return std::string(list.back());
	}
	return std::string(list[std::min<size_t>(v.uValue, list.size() - 1)]);
}

using NameOf = std::function<std::string(std::string_view style, unsigned id)>;

std::string Render(const char* szLine, const FieldValues& values, const NameOf& nameOf)
{
	std::string out;
	for (const char* p = szLine; *p;) {
		const char* pClose = *p == '{' ? strchr(p, '}') : nullptr;
		if (!pClose) {
			out += *p++;
			continue;
		}
		std::string_view spec(p + 1, static_cast<size_t>(pClose - p - 1));
		p = pClose + 1;
		size_t mark = spec.find_first_of(":|");
		const FieldValue* pValue = Find(values, spec.substr(0, mark));
		if (!pValue)
			continue;
		if (mark == std::string_view::npos)
			out += Plain(*pValue);
		else if (spec[mark] == '|')
			out += Word(*pValue, spec.substr(mark + 1));
		else if (std::string_view style = spec.substr(mark + 1); style == "02")
			out += Fmt("%02u", pValue->uValue);
		else if (style == "g")
			out += Fmt("%g", pValue->fValue[0]);
		else
			out += nameOf(style, pValue->uValue);
	}
	return out;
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
	const RconNoticeRow* pRow = FindRconNotice(static_cast<uint8_t>(family), static_cast<uint8_t>(sub));
	const NoticeLine* pLine = pRow ? LineOf(pRow->notice) : nullptr;
	if (!pLine)
		return Fmt("notice %u/%u (%zu bytes)", family, sub, length);
	if (pLine->effect == Effect::Sync && !showSync)
		return {};

	auto value = [](const FieldValues& values, const char* szName) -> const FieldValue& {
		static const FieldValue kNone;
		const FieldValue* pValue = Find(values, szName);
		return pValue ? *pValue : kNone;
	};
	const NameOf nameOf = [this](std::string_view style, unsigned id) {
		return style == "console" ? UserName(id) : PlayerName(id);
	};
	const RconField* pEntry = pRow->begin() + pRow->EntryField();
	FieldValues head = ReadFields(in, pRow->begin(), pEntry);
	if (pLine->effect == Effect::Refused) {
		refused = true;
		reason = value(head, "reason").uValue;
	} else if (pLine->effect == Effect::PlayerJoins) {
		m_players[value(head, "player").uValue] = Player{value(head, "nick").text, value(head, "ip").text};
	} else if (pLine->effect == Effect::Players) {
		m_players.clear();
		playerList = true;
	} else if (pLine->effect == Effect::LastAnswer) {
		joined = joined || playerList;
	}
	std::string out = Render(pLine->szLine, head, nameOf);
	if (pRow->IsList()) {
		uint32_t count = head.back().uValue;
		for (uint32_t i = 0; i < count && !in.Ended(); ++i) {
			FieldValues entry = ReadFields(in, pEntry, pRow->end());
			unsigned id = value(entry, "id").uValue;
			if (pLine->effect == Effect::Users)
				m_users[id] = value(entry, "nick").text;
			else if (pLine->effect == Effect::Players)
				m_players[id] = Player{value(entry, "nick").text, value(entry, "ip").text};
			out += Render(pLine->szEntry, entry, nameOf);
		}
	}
	if (pLine->effect == Effect::PlayerParts)
		m_players.erase(value(head, "player").uValue);
	return out;
}

} // namespace rcon
