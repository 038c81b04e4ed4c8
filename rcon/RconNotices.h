// The console's notices, server to console, in one table: family, sub-id, name,
// priority and reliability, and the fields in wire order with their encodings. The
// server's builders write by it, the rcon program reads by it, and
// docs/rcon-protocol.md is held against it. No server code here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "RconPacket.h"

// A field's encoding, named as docs/rcon-protocol.md names it.
enum class RconEncoding : uint8_t {
	C8,      // c8: compressed uint8
	C32,     // c32: compressed uint32
	CI32,    // ci32: int32 in the compressed uint32 form of its bits
	U32,     // u32: plain uint32
	I16,     // i16: plain int16
	F32,     // f32: float32
	Bit,     // bit
	Vector,  // vec: three float32 in the vector form
	Text,    // str(N): Huffman text into a buffer of N bytes
};

struct RconField {
	RconEncoding encoding;
	const char* szName;
	uint16_t usSize = 0;    // Text: the receiver's buffer
	uint8_t ucRepeat = 1;   // this many fields of the name in a row (a shop's four slots)
	bool bCount = false;    // a list's entry count: every later field is one entry's, that many times
};

namespace rcon_fields {
constexpr RconField C8(const char* szName, uint8_t ucRepeat = 1) { return {RconEncoding::C8, szName, 0, ucRepeat}; }
constexpr RconField C32(const char* szName, uint8_t ucRepeat = 1) { return {RconEncoding::C32, szName, 0, ucRepeat}; }
constexpr RconField CI32(const char* szName) { return {RconEncoding::CI32, szName}; }
constexpr RconField U32(const char* szName) { return {RconEncoding::U32, szName}; }
constexpr RconField I16(const char* szName) { return {RconEncoding::I16, szName}; }
constexpr RconField F32(const char* szName) { return {RconEncoding::F32, szName}; }
constexpr RconField Bit(const char* szName, uint8_t ucRepeat = 1) { return {RconEncoding::Bit, szName, 0, ucRepeat}; }
constexpr RconField Vec(const char* szName) { return {RconEncoding::Vector, szName}; }
constexpr RconField Str(size_t size, const char* szName)
{
	return {RconEncoding::Text, szName, static_cast<uint16_t>(size)};
}
constexpr RconField Count(RconField field)
{
	field.bCount = true;
	return field;
}
} // namespace rcon_fields

// A kill and a team kill carry the same fields.
#define RCON_KILL_FIELDS \
	C8("killer"), C8("killer team"), C8("victim"), C8("victim team"), C8("reason"), C8("body part")

// Every notice: X(family, sub-id, name, send class, fields...). The name is the
// sender's; a list's fields are its count, then one entry's.
#define RCON_NOTICES(X)                                                                                                \
	X(MISC, 2, VersionReject, RCON_HIGH, C32("reason"))                                                                \
	X(MISC, 5, RconList, RCON_HIGH, Count(C8("count")), C8("id"), Str(RCON_NICK_SIZE, "nick"),                         \
	  Str(RCON_IP_SIZE, "ip"))                                                                                         \
	X(MISC, 6, PlayerList, RCON_HIGH, Count(C8("count")), C8("id"), Str(RCON_NICK_SIZE, "nick"),                       \
	  Str(RCON_IP_SIZE, "ip"), Vec("position"), F32("angle"), C8("health"), C8("armour"), C8("weapon"), CI32("cash"),  \
	  Bit("frozen"), Bit("muted"), Bit("weapon sync blocked"), CI32("score"), Bit("spawned"), C8("class id"),          \
	  C8("team"), C8("skin"))                                                                                          \
	X(MISC, 7, VehicleList, RCON_HIGH, Count(C8("count")), C8("id"), C8("model"), Vec("position"), F32("health"),      \
	  Bit("locked"))                                                                                                   \
	X(MISC, 8, PickupList, RCON_HIGH, Count(U32("count")), U32("id"), U32("model"), Vec("position"))                   \
	X(MISC, 9, AmmuList, RCON_HIGH, Count(C8("count")), C8("id"), C32("weapon", 4), C32("price", 4),                   \
	  Bit("enabled", 4))                                                                                               \
	X(MISC, 10, AdminChat, RCON_HIGH, C8("user"), Str(RCON_TEXT_SIZE, "text"))                                         \
	X(MISC, 11, AdminPM, RCON_HIGH, C8("user"), C8("player"), Str(RCON_TEXT_SIZE, "text"))                             \
	X(MISC, 12, Announce, RCON_HIGH, C8("user"), C8("player"), Str(RCON_TEXT_SIZE, "text"))                            \
	X(MISC, 13, AnnounceAll, RCON_HIGH, C8("user"), Str(RCON_TEXT_SIZE, "text"))                                       \
	X(MISC, 15, ServerData, RCON_HIGH, C32("weather change interval in ms"), C8("time rate"), C8("weather"),           \
	  C8("hour"), C8("minute"), C8("player limit"), Bit("deathmatch scoreboard"), Bit("drive-by allowed"),             \
	  Str(RCON_PASSWORD_SIZE, "join password state"), Str(RCON_NAME_SIZE, "server name"),                              \
	  Str(RCON_GAMEMODE_SIZE, "game mode"), F32("gravity"), F32("game speed"), F32("water level"), Bit("stunt bikes"), \
	  Bit("shoot in air"))                                                                                             \
	X(MISC, 30, RconCommand, RCON_HIGH, Str(RCON_NAME_SIZE, "command"), Str(RCON_TEXT_SIZE, "text"))                   \
	X(GAME, 0, SetWeather, RCON_LOW, C8("user"), C8("weather"))                                                        \
	X(GAME, 1, SetTime, RCON_LOW, C8("user"), C8("hour"), C8("minute"))                                                \
	X(GAME, 4, UpdateTimeRate, RCON_LOW, C8("time rate"))                                                              \
	X(PLAYER, 0, Chat, RCON_HIGH, C8("player"), Str(RCON_TEXT_SIZE, "text"))                                           \
	X(PLAYER, 1, Join, RCON_HIGH, C8("player"), Str(RCON_NICK_SIZE, "nick"), Str(RCON_IP_SIZE, "ip"))                  \
	X(PLAYER, 2, Part, RCON_HIGH, C8("player"), C8("reason"))                                                          \
	X(PLAYER, 3, Action, RCON_HIGH, C8("player"), Str(RCON_TEXT_SIZE, "text"))                                         \
	X(PLAYER, 4, PM, RCON_HIGH, C8("failed"), C8("from"), C8("to"), Str(RCON_TEXT_SIZE, "text"))                       \
	X(PLAYER, 5, TeamChat, RCON_HIGH, C8("player"), C8("team"), Str(RCON_TEXT_SIZE, "text"))                           \
	X(PLAYER, 6, Spawn, RCON_MEDIUM, C8("player"), C8("skin"), C8("team"))                                             \
	X(PLAYER, 7, EnterVehicle, RCON_MEDIUM, C8("player"), C8("vehicle"), C8("model"), F32("vehicle health"),           \
	  C8("passenger"))                                                                                                 \
	X(PLAYER, 8, ExitVehicle, RCON_MEDIUM, C8("player"), C8("vehicle"), C8("model"), F32("vehicle health"))            \
	X(PLAYER, 9, Kill, RCON_MEDIUM, RCON_KILL_FIELDS)                                                                  \
	X(PLAYER, 10, TeamKill, RCON_MEDIUM, RCON_KILL_FIELDS)                                                             \
	X(PLAYER, 11, Death, RCON_MEDIUM, C8("player"), C8("reason"))                                                      \
	X(PLAYER, 12, Command, RCON_HIGH, C8("player"), Str(RCON_TEXT_SIZE, "text"))                                       \
	X(PLAYER, 13, DoAnim, RCON_MEDIUM, C8("player"), C8("animation"))                                                  \
	X(PLAYER, 14, FootSync, RCON_SYNC, C8("player"), Vec("position"), F32("angle"), C8("health"), C8("armour"),        \
	  C8("weapon"), I16("ping"))                                                                                       \
	X(PLAYER, 34, RequestAmmuWeapon, RCON_MEDIUM, C8("player"), C8("shop"), C8("slot"))                                \
	X(PLAYER, 35, RequestAmmunation, RCON_MEDIUM, C8("player"), C8("shop"))                                            \
	X(PLAYER, 36, RequestClass, RCON_MEDIUM, C8("player"), C8("class"), C8("team"), C8("skin"))                        \
	X(PLAYER, 37, StartSpectating, RCON_LOW, C8("player"))                                                             \
	X(PLAYER, 38, StopSpectating, RCON_LOW, C8("player"))                                                              \
	X(VEHICLE, 4, VehicleSync, RCON_SYNC, C8("player"), C8("vehicle"), Vec("position"), C8("player health"),           \
	  F32("vehicle health"), F32("vehicle angle"), I16("ping"))                                                        \
	X(PICKUP, 0, NewPickup, RCON_MEDIUM, U32("pickup"), U32("model"), Vec("position"))                                 \
	X(PICKUP, 2, DelPickup, RCON_MEDIUM, U32("pickup"))                                                                \
	X(PICKUP, 7, PickedUpPickup, RCON_HIGH, C8("player"), C32("pickup"), C32("model"))

enum class RconNotice : uint8_t {
#define RCON_NOTICE_NAME(family, sub, name, ...) name,
	RCON_NOTICES(RCON_NOTICE_NAME)
#undef RCON_NOTICE_NAME
};

struct RconNoticeRow {
	RconNotice notice;
	uint8_t ucFamily;
	uint8_t ucSubID;
	const char* szName;
	RconSendClass sendClass;
	const RconField* pFields;
	size_t uiFields;

	constexpr const RconField* begin() const { return pFields; }
	constexpr const RconField* end() const { return pFields + uiFields; }
	// A list's first entry field, the one after its count; uiFields for no list.
	constexpr size_t EntryField() const
	{
		for (size_t i = 0; i < uiFields; ++i)
			if (pFields[i].bCount)
				return i + 1;
		return uiFields;
	}
	constexpr bool IsList() const { return EntryField() < uiFields; }
	// The values a notice that is no list takes: one per field, repeats counted.
	constexpr size_t ValueCount() const
	{
		size_t count = 0;
		for (const RconField& field : *this)
			count += field.ucRepeat;
		return count;
	}
};

namespace rcon_fields {
#define RCON_NOTICE_FIELDS(family, sub, name, sendClass, ...) inline constexpr RconField k##name[] = {__VA_ARGS__};
RCON_NOTICES(RCON_NOTICE_FIELDS)
#undef RCON_NOTICE_FIELDS
} // namespace rcon_fields

// In the order of RconNotice.
inline constexpr RconNoticeRow g_RconNotices[] = {
#define RCON_NOTICE_ROW(family, sub, name, sendClass, ...)                        \
	{RconNotice::name, ID_RCON_##family, sub, #name, sendClass, rcon_fields::k##name, \
	 std::size(rcon_fields::k##name)},
	RCON_NOTICES(RCON_NOTICE_ROW)
#undef RCON_NOTICE_ROW
};

// One row for a family and sub-id, and one field for a name within a notice (the
// rcon program finds its fields by name).
constexpr bool RconNoticesAreDistinct()
{
	for (const RconNoticeRow& row : g_RconNotices) {
		for (const RconNoticeRow& other : g_RconNotices)
			if (&other != &row && other.ucFamily == row.ucFamily && other.ucSubID == row.ucSubID)
				return false;
		for (const RconField& field : row)
			for (const RconField& other : row)
				if (&other != &field && std::string_view(other.szName) == field.szName)
					return false;
	}
	return true;
}
static_assert(RconNoticesAreDistinct());

constexpr const RconNoticeRow& RconNoticeOf(RconNotice notice)
{
	return g_RconNotices[static_cast<size_t>(notice)];
}

// The row of a received family and sub-id; null for none.
constexpr const RconNoticeRow* FindRconNotice(uint8_t ucFamily, uint8_t ucSubID)
{
	for (const RconNoticeRow& row : g_RconNotices)
		if (row.ucFamily == ucFamily && row.ucSubID == ucSubID)
			return &row;
	return nullptr;
}
