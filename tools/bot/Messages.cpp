// Encoders and decoders of the bot's game messages.
#include "Messages.h"

#include <cstring>

namespace bot {

// The names the Bot constructor registers; each call that arrives under one of them becomes a
// queued Message with that name.
const char* const kServerRPCs[] = {
	"ConnectionRejected", "InitGame", "GameSettings", "ServerJoin", "ServerQuit", "Spawn", "VehicleSpawn",
	"PickupSpawn", "Passenger", "Set", "SetWeather", "SetHour", "SetMinute", "Kicked", "Banned", "IsAdmin",
	"NotAdmin",
};
// Counted from the array's size, 17 with these names, and it follows any edit to the list.
const size_t kServerRPCCount = sizeof(kServerRPCs) / sizeof(kServerRPCs[0]);

namespace {

template <class T>
void WriteRecord(netkit::BitStream& bs, const T& record)
{
	// Copies the record's raw memory, padding and host byte order included, so the receiver must
	// share the same struct layout; Reader::Record reads it back the same way.
	bs.WriteBytes(reinterpret_cast<const unsigned char*>(&record), sizeof(record));
}

// A reader over a message of one name; every read fails once the bytes run out.
class Reader {
public:
	// Starts ok only when the name matches; after the first failure the && short-circuits, so no
	// later read touches the stream and each returns a zero value.
	Reader(const Message& m, const char* name) : m_bOk(m.name == name), m_Stream(m.bytes.data(), m.bytes.size()) {}
	template <class T>
	T Get()
	{
		T value{};
		m_bOk = m_bOk && m_Stream.Read(value);
		return value;
	}
	template <class T>
	T Record()
	{
		T value;
		// Zeroing the whole record, padding included, gives a failed read a defined all-zero
		// result.
		memset(&value, 0, sizeof(value));
		m_bOk = m_bOk && m_Stream.ReadBytes(reinterpret_cast<unsigned char*>(&value), sizeof(value));
		return value;
	}
	std::string Text(size_t n)
	{
		std::string s(n, '\0');
		m_bOk = m_bOk && m_Stream.Read(s.data(), n);
		return s;
	}
	template <class T>
	std::optional<T> Result(const T& value) const
	{
		// One flag covers every read, so a single short field empties the whole result.
		return m_bOk ? std::optional<T>(value) : std::nullopt;
	}

private:
	bool m_bOk;
	netkit::BitStream m_Stream;
};

std::optional<uint8_t> DecodeByte(const Message& m, const char* name)
{
	Reader in(m, name);
	uint8_t value = in.Get<uint8_t>();
	return in.Result(value);
}

} // namespace

netkit::BitStream EncodeClientJoin(const std::string& nick, uint32_t word1, uint32_t word2)
{
	// Announces the nick's size in one byte: a 300-byte nick announces 44 (300 mod 256), yet all
	// 300 bytes are written.
	return EncodeClientJoin(nick, static_cast<uint8_t>(nick.size()), word1, word2);
}

// Two 32-bit words, then the announced length, then the nick bytes with no terminator; this
// overload lets the announced byte differ from what follows.
netkit::BitStream EncodeClientJoin(const std::string& nick, uint8_t announced, uint32_t word1, uint32_t word2)
{
	netkit::BitStream bs;
	bs.Write(word1);
	bs.Write(word2);
	bs.Write(announced);
	bs.Write(nick.data(), nick.size());
	return bs;
}

netkit::BitStream EncodeQuit()
{
	netkit::BitStream bs;
	bs.Write(uint8_t{0});
	return bs;
}

netkit::BitStream EncodeClientJoinPatch(uint8_t version)
{
	netkit::BitStream bs;
	bs.Write(version);
	return bs;
}

netkit::BitStream EncodeQuitA()
{
	// The kit sends no empty message: one unused byte.
	netkit::BitStream bs;
	bs.Write(uint8_t{0});
	return bs;
}

netkit::BitStream EncodePlayerSync(const _ONFOOT_SYNC_DATA& onFoot)
{
	netkit::BitStream bs;
	// Lead byte 82 is the id that EventName names "PlayerSync"; the raw record follows.
	bs.Write(uint8_t{82});
	WriteRecord(bs, onFoot);
	return bs;
}

netkit::BitStream EncodeAimSync(const _ONFOOT_SYNC_DATA& onFoot, const _AIM_SYNC_DATA& aim)
{
	netkit::BitStream bs;
	// Lead byte 87 matches "AimSync" in EventName; the onFoot record comes before the aim record.
	bs.Write(uint8_t{87});
	WriteRecord(bs, onFoot);
	WriteRecord(bs, aim);
	return bs;
}

netkit::BitStream EncodeVehicleSync(uint8_t vehicle, const _INCAR_SYNC_DATA& inCar)
{
	netkit::BitStream bs;
	// Lead byte 84 matches "VehicleSync"; the vehicle byte comes before the record.
	bs.Write(uint8_t{84});
	bs.Write(vehicle);
	WriteRecord(bs, inCar);
	return bs;
}

netkit::BitStream EncodePassengerSync(uint8_t vehicle, uint32_t seat, float x, float y, float z)
{
	netkit::BitStream bs;
	// The lead byte, then vehicle, a 32-bit seat and three floats in that order.
	bs.Write(uint8_t{86});
	bs.Write(vehicle);
	bs.Write(seat);
	bs.Write(x);
	bs.Write(y);
	bs.Write(z);
	return bs;
}

std::optional<ConnectionRejected> DecodeConnectionRejected(const Message& m)
{
	Reader in(m, "ConnectionRejected");
	ConnectionRejected r{in.Get<uint8_t>()};
	return in.Result(r);
}

std::optional<InitGame> DecodeInitGame(const Message& m)
{
	Reader in(m, "InitGame");
	InitGame g{};
	// Nine floats fill playerPos, cameraPos and cameraLook through pointers to each array, then
	// worldBounds follows.
	for (float* v : {g.playerPos, g.cameraPos, g.cameraLook})
		for (int i = 0; i < 3; ++i)
			v[i] = in.Get<float>();
	for (float& f : g.worldBounds)
		f = in.Get<float>();
	g.classes = in.Get<int32_t>();
	g.friendlyFire = in.Get<uint8_t>();
	g.showOnRadar = in.Get<uint8_t>();
	g.ownID = in.Get<uint8_t>();
	g.shops = in.Get<uint8_t>();
	// Three trailing bytes are read and thrown away, but they must be present for a result.
	for (int i = 0; i < 3; ++i)
		in.Get<uint8_t>();
	return in.Result(g);
}

std::optional<std::vector<unsigned char>> DecodeGameSettings(const Message& m)
{
	// Keeps the first 21 raw bytes and ignores the rest; a shorter message gives nullopt.
	if (m.name != "GameSettings" || m.bytes.size() < 21)
		return std::nullopt;
	return std::vector<unsigned char>(m.bytes.begin(), m.bytes.begin() + 21);
}

std::optional<ServerJoin> DecodeServerJoin(const Message& m)
{
	Reader in(m, "ServerJoin");
	ServerJoin j;
	j.id = in.Get<uint8_t>();
	uint32_t length = in.Get<uint32_t>();
	// A length over 255 reads no text, so nick is empty and the result still stands if id and
	// length decoded.
	j.nick = in.Text(length > 255 ? 0 : length);
	return in.Result(j);
}

std::optional<ServerQuit> DecodeServerQuit(const Message& m)
{
	Reader in(m, "ServerQuit");
	ServerQuit q;
	q.id = in.Get<uint8_t>();
	q.reason = in.Get<uint8_t>();
	return in.Result(q);
}

std::optional<Spawn> DecodeSpawn(const Message& m)
{
	Reader in(m, "Spawn");
	Spawn s{};
	s.id = in.Get<uint8_t>();
	s.team = in.Get<uint8_t>();
	s.skin = in.Get<uint8_t>();
	for (float& f : s.pos)
		f = in.Get<float>();
	s.angle = in.Get<float>();
	for (int i = 0; i < 3; ++i) {
		s.weapons[i] = in.Get<uint32_t>();
		s.ammo[i] = in.Get<uint32_t>();
	}
	return in.Result(s);
}

std::optional<_VEHICLE_DATA> DecodeVehicleSpawn(const Message& m)
{
	Reader in(m, "VehicleSpawn");
	_VEHICLE_DATA v = in.Record<_VEHICLE_DATA>();
	return in.Result(v);
}

std::optional<_PICKUP_DATA> DecodePickupSpawn(const Message& m)
{
	Reader in(m, "PickupSpawn");
	_PICKUP_DATA p = in.Record<_PICKUP_DATA>();
	return in.Result(p);
}

std::optional<Passenger> DecodePassenger(const Message& m)
{
	Reader in(m, "Passenger");
	Passenger p;
	p.id = in.Get<uint8_t>();
	p.vehicle = in.Get<uint8_t>();
	p.seat = in.Get<uint32_t>();
	return in.Result(p);
}

std::optional<std::string> DecodeSet(const Message& m)
{
	Reader in(m, "Set");
	// The length is one byte, so the text is at most 255 bytes.
	uint8_t length = in.Get<uint8_t>();
	std::string text = in.Text(length);
	return in.Result(text);
}

std::optional<uint8_t> DecodeSetWeather(const Message& m)
{
	return DecodeByte(m, "SetWeather");
}
std::optional<uint8_t> DecodeSetHour(const Message& m)
{
	return DecodeByte(m, "SetHour");
}
std::optional<uint8_t> DecodeSetMinute(const Message& m)
{
	return DecodeByte(m, "SetMinute");
}

std::optional<PlayerSyncRelay> DecodePlayerSync(const Message& m)
{
	Reader in(m, "PlayerSync");
	// Skips the lead id byte before reading the player id and the raw record.
	in.Get<uint8_t>();
	PlayerSyncRelay r;
	r.id = in.Get<uint8_t>();
	r.onFoot = in.Record<_ONFOOT_SYNC_DATA>();
	return in.Result(r);
}

std::optional<AimSyncRelay> DecodeAimSync(const Message& m)
{
	Reader in(m, "AimSync");
	in.Get<uint8_t>();
	AimSyncRelay r;
	r.id = in.Get<uint8_t>();
	r.onFoot = in.Record<_ONFOOT_SYNC_DATA>();
	r.aim = in.Record<_AIM_SYNC_DATA>();
	return in.Result(r);
}

std::optional<VehicleSyncRelay> DecodeVehicleSync(const Message& m)
{
	Reader in(m, "VehicleSync");
	in.Get<uint8_t>();
	VehicleSyncRelay r;
	r.id = in.Get<uint8_t>();
	r.vehicle = in.Get<uint8_t>();
	r.inCar = in.Record<_INCAR_SYNC_DATA>();
	return in.Result(r);
}

_ONFOOT_SYNC_DATA OnFootAt(float x, float y, float z)
{
	_ONFOOT_SYNC_DATA d;
	// Zeroes every field and padding, then sets only the position and health 100.
	memset(&d, 0, sizeof(d));
	d.vecPos[0] = x;
	d.vecPos[1] = y;
	d.vecPos[2] = z;
	d.byteHealth = 100;
	return d;
}

} // namespace bot
