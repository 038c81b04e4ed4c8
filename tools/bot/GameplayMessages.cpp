// Encoders and decoders of the bot's gameplay messages.
#include "GameplayMessages.h"

#include "MessageReader.h"

namespace bot {

namespace {

// Writes the arguments in order, each with its own type's Write, so the argument types set the
// field widths: uint8_t{0} is one byte, 0u a full unsigned int.
template <class... T>
netkit::BitStream Fields(T... fields)
{
	netkit::BitStream bs;
	(bs.Write(fields), ...);
	return bs;
}

void WriteText8(netkit::BitStream& bs, const std::string& text)
{
	// The length is capped to fit its byte: a 300-character text writes length 255 and only the
	// first 255 bytes, with no terminator.
	size_t length = text.size() > 255 ? 255 : text.size();
	bs.Write(static_cast<uint8_t>(length));
	bs.Write(text.data(), length);
}

std::string Text8(Reader& in)
{
	// Reads a length byte and then that many bytes; if fewer bytes remain, the reader fails.
	return in.Text(in.Get<uint8_t>());
}

} // namespace

netkit::BitStream EncodeRequestClass(uint8_t classID)
{
	return Fields(classID);
}
netkit::BitStream EncodeSpawn()
{
	// The kit sends no empty message: one unused byte.
	return Fields(uint8_t{0});
}
netkit::BitStream EncodeDeath(uint8_t reason, uint8_t killer, uint8_t bodyPart)
{
	return Fields(reason, killer, bodyPart);
}
netkit::BitStream EncodeSpec(uint8_t target)
{
	return Fields(target);
}
netkit::BitStream EncodeUpdateScoreAndPing()
{
	return Fields(uint8_t{0});
}
netkit::BitStream EncodeDoAnim(uint8_t anim)
{
	return Fields(anim);
}
netkit::BitStream EncodePlayerDied(uint8_t a, uint8_t b)
{
	return Fields(a, b);
}
netkit::BitStream EncodePlayerFell(int32_t v, uint8_t a, uint8_t b)
{
	return Fields(v, a, b);
}
netkit::BitStream EncodeSendSpikeStrip(uint8_t a)
{
	return Fields(a);
}
netkit::BitStream EncodeCrashDump(uint32_t code)
{
	// A zero unsigned int goes before the code.
	return Fields(0u, code);
}
netkit::BitStream EncodeText(const std::string& text)
{
	netkit::BitStream bs;
	WriteText8(bs, text);
	return bs;
}
netkit::BitStream EncodeAdmin(const std::string& password)
{
	netkit::BitStream bs;
	// Unlike WriteText8, this is a 32-bit length with no cap, and the whole password follows it.
	bs.Write(static_cast<int32_t>(password.size()));
	bs.Write(password.data(), password.size());
	return bs;
}
netkit::BitStream EncodeMsgChat(uint8_t target, const std::string& text)
{
	// The target byte comes first, then the length-prefixed text.
	netkit::BitStream bs = Fields(target);
	WriteText8(bs, text);
	return bs;
}
netkit::BitStream EncodeTeamChat(uint8_t team, const std::string& text)
{
	netkit::BitStream bs = Fields(team);
	WriteText8(bs, text);
	return bs;
}
netkit::BitStream EncodeEnterVehicle(uint8_t vehicle, uint8_t entry)
{
	return Fields(vehicle, entry);
}
netkit::BitStream EncodeExitVehicle(uint8_t x)
{
	return Fields(x);
}
netkit::BitStream EncodePickedUp(uint32_t pickup)
{
	return Fields(pickup);
}
netkit::BitStream EncodeRequestAmmu(uint8_t shop)
{
	return Fields(shop);
}
netkit::BitStream EncodeRequestWep(uint8_t shop, uint32_t slot)
{
	return Fields(shop, slot);
}

std::optional<ClassReply> DecodeRequestClass(const Message& m)
{
	// Layout: three bytes, four floats (pos then angle), then three weapon and ammo pairs written
	// alternately; any short field empties the result.
	Reader in(m, "RequestClass");
	ClassReply r{};
	r.found = in.Get<uint8_t>();
	r.team = in.Get<uint8_t>();
	r.skin = in.Get<uint8_t>();
	for (float& f : r.pos)
		f = in.Get<float>();
	r.angle = in.Get<float>();
	for (int i = 0; i < 3; ++i) {
		r.weapons[i] = in.Get<uint32_t>();
		r.ammo[i] = in.Get<uint32_t>();
	}
	return in.Result(r);
}

std::optional<DeathNotice> DecodeDeath(const Message& m)
{
	// Takes either name; any other name fails the Reader and the result is nullopt.
	Reader in(m, m.name == "OwnDeath" ? "OwnDeath" : "Death");
	DeathNotice d{};
	d.victim = in.Get<uint8_t>();
	d.reason = in.Get<uint8_t>();
	d.killer = in.Get<uint8_t>();
	d.kind = in.Get<uint8_t>();
	std::optional<DeathNotice> result = in.Result(d);
	// A body part follows for kills; a hidden kind (255) may be either.
	if (result && m.bytes.size() > 4)
		result->bodyPart = m.bytes[4];
	return result;
}

std::optional<std::vector<ScoreEntry>> DecodeUpdateScPing(const Message& m)
{
	// Each entry is 13 bytes (1 + 4 + 4 + 4): 26 bytes give two entries, 27 are rejected before
	// any read, and an empty message gives an empty list.
	if (m.name != "UpdateScPing" || m.bytes.size() % 13 != 0)
		return std::nullopt;
	Reader in(m, "UpdateScPing");
	std::vector<ScoreEntry> entries(m.bytes.size() / 13);
	for (ScoreEntry& e : entries) {
		e.id = in.Get<uint8_t>();
		e.score = in.Get<int32_t>();
		e.ping = in.Get<int32_t>();
		e.address = in.Get<uint32_t>();
	}
	return in.Result(entries);
}

std::optional<uint8_t> DecodeIsAdmin(const Message& m)
{
	return DecodeByte(m, "IsAdmin");
}
std::optional<uint8_t> DecodeNotAdmin(const Message& m)
{
	return DecodeByte(m, "NotAdmin");
}

std::optional<ChatLine> DecodeChat(const Message& m)
{
	// Takes "ME" or "Chat"; both share one layout.
	Reader in(m, m.name == "ME" ? "ME" : "Chat");
	ChatLine c;
	c.from = in.Get<uint8_t>();
	c.text = Text8(in);
	return in.Result(c);
}

std::optional<PrivateMessage> DecodeMsgChat(const Message& m)
{
	Reader in(m, "MsgChat");
	PrivateMessage p;
	p.from = in.Get<uint8_t>();
	p.target = in.Get<uint8_t>();
	p.text = Text8(in);
	return in.Result(p);
}

std::optional<TeamLine> DecodeTeamChat(const Message& m)
{
	Reader in(m, "TeamChat");
	TeamLine t;
	t.team = in.Get<uint8_t>();
	t.from = in.Get<uint8_t>();
	t.text = Text8(in);
	return in.Result(t);
}

std::optional<std::string> DecodeAdminChat(const Message& m)
{
	Reader in(m, "AdminChat");
	std::string text = Text8(in);
	return in.Result(text);
}

std::optional<ClientText> DecodeClientMessage(const Message& m)
{
	Reader in(m, "ClientMessage");
	ClientText c;
	c.colour = in.Get<uint32_t>();
	uint32_t length = in.Get<uint32_t>();
	// A declared length larger than the whole message reads no text: length 1000 in a 20-byte
	// message gives empty text and a result, while a length that fits the message but runs past
	// the remaining bytes fails.
	c.text = in.Text(length <= m.bytes.size() ? length : 0);
	return in.Result(c);
}

std::optional<Relay3> DecodeRelay(const Message& m)
{
	// Only these four names decode; any other returns nullopt without a Reader.
	const char* names[] = {"DoAnim", "PlayerDead", "SendSpikeStrip", "ExitVehicle"};
	for (const char* name : names) {
		if (m.name != name)
			continue;
		Reader in(m, name);
		Relay3 r{};
		r.id = in.Get<uint8_t>();
		r.a = in.Get<uint8_t>();
		// Only PlayerDead carries a third byte; for the others b stays 0 from r{}.
		if (m.name == "PlayerDead")
			r.b = in.Get<uint8_t>();
		return in.Result(r);
	}
	return std::nullopt;
}

std::optional<Fallen> DecodePlayerFallen(const Message& m)
{
	Reader in(m, "PlayerFallen");
	Fallen f;
	f.id = in.Get<uint8_t>();
	// The order is byte, 32-bit int, byte, byte, and it must match the sender.
	f.v = in.Get<int32_t>();
	f.a = in.Get<uint8_t>();
	f.b = in.Get<uint8_t>();
	return in.Result(f);
}

std::optional<VehicleEntry> DecodeEnterVehicle(const Message& m)
{
	Reader in(m, "EnterVehicle");
	VehicleEntry e;
	e.id = in.Get<uint8_t>();
	e.vehicle = in.Get<uint8_t>();
	e.entry = in.Get<uint8_t>();
	return in.Result(e);
}

std::optional<uint8_t> DecodeDeleteVehicle(const Message& m)
{
	return DecodeByte(m, "DeleteVehicle");
}

std::optional<uint32_t> DecodePickedUp(const Message& m)
{
	Reader in(m, "PickedUp");
	uint32_t id = in.Get<uint32_t>();
	return in.Result(id);
}

std::optional<Spike> DecodeSetSpike(const Message& m)
{
	Reader in(m, "SetSpike");
	Spike s;
	s.id = in.Get<uint8_t>();
	s.spikes = in.Get<bool>();
	return in.Result(s);
}

std::optional<Relay3> DecodeSetWepDam(const Message& m)
{
	Reader in(m, "SetWepDam");
	Relay3 r{};
	// Only two bytes are read; b stays 0.
	r.id = in.Get<uint8_t>();
	r.a = in.Get<uint8_t>();
	return in.Result(r);
}

std::optional<ShopReply> DecodeRequestAmmu(const Message& m)
{
	Reader in(m, "RequestAmmu");
	ShopReply s{};
	s.one = in.Get<uint8_t>();
	s.shop = in.Get<uint8_t>();
	// Looping over pointers to the three arrays fills pos, cameraAngle and camera in that order:
	// nine floats after the two bytes.
	for (float* v : {s.pos, s.cameraAngle, s.camera})
		for (int i = 0; i < 3; ++i)
			v[i] = in.Get<float>();
	return in.Result(s);
}

std::optional<WeaponReply> DecodeRequestWep(const Message& m)
{
	Reader in(m, "RequestWep");
	WeaponReply w{};
	w.offered = in.Get<uint8_t>();
	// slot is 32 bits and sits between two one-byte fields.
	w.slot = in.Get<uint32_t>();
	w.shop = in.Get<uint8_t>();
	for (float& f : w.pos)
		f = in.Get<float>();
	w.weapon = in.Get<uint32_t>();
	w.price = in.Get<uint32_t>();
	return in.Result(w);
}

} // namespace bot
