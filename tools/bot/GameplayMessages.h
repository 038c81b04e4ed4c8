// The gameplay messages a bot speaks: encoders for the client calls of classes,
// spawns, deaths, chat, commands, vehicles, pickups and shops, and decoders for
// what the server answers or relays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <netkit/netkit.h>

#include "Messages.h"

namespace bot {

// ---- client calls
netkit::BitStream EncodeRequestClass(uint8_t classID);
netkit::BitStream EncodeSpawn();
netkit::BitStream EncodeDeath(uint8_t reason, uint8_t killer, uint8_t bodyPart);
netkit::BitStream EncodeSpec(uint8_t target);
netkit::BitStream EncodeUpdateScoreAndPing();
netkit::BitStream EncodeDoAnim(uint8_t anim);
netkit::BitStream EncodePlayerDied(uint8_t a, uint8_t b);
netkit::BitStream EncodePlayerFell(int32_t v, uint8_t a, uint8_t b);
netkit::BitStream EncodeSendSpikeStrip(uint8_t a);
netkit::BitStream EncodeCrashDump(uint32_t code);
// "Chat", "ME" and "Commanda" carry only the text.
netkit::BitStream EncodeText(const std::string& text);
// "Admin": the password after a 32-bit length.
netkit::BitStream EncodeAdmin(const std::string& password);
netkit::BitStream EncodeMsgChat(uint8_t target, const std::string& text);
netkit::BitStream EncodeTeamChat(uint8_t team, const std::string& text);
netkit::BitStream EncodeEnterVehicle(uint8_t vehicle, uint8_t entry);
netkit::BitStream EncodeExitVehicle(uint8_t x);
netkit::BitStream EncodePickedUp(uint32_t pickup);
netkit::BitStream EncodeRequestAmmu(uint8_t shop);
netkit::BitStream EncodeRequestWep(uint8_t shop, uint32_t slot);

// ---- server messages
struct ClassReply {
	uint8_t found, team, skin;
	float pos[3], angle;
	uint32_t weapons[3], ammo[3];
};
// "Death" and "OwnDeath".
struct DeathNotice {
	uint8_t victim, reason, killer, kind;
	std::optional<uint8_t> bodyPart; // kinds 1, 2 and 255 of a kill
};
struct ScoreEntry {
	uint8_t id;
	int32_t score, ping;
	uint32_t address;
};
// "Chat" and "ME".
struct ChatLine {
	uint8_t from;
	std::string text;
};
struct PrivateMessage {
	uint8_t from, target;
	std::string text;
};
struct TeamLine {
	uint8_t team, from;
	std::string text;
};
struct ClientText {
	uint32_t colour;
	std::string text;
};
struct Relay3 {
	uint8_t id, a, b; // "DoAnim" (id, anim), "PlayerDead", "SendSpikeStrip" (id, a), "ExitVehicle" (id, x)
};
struct Fallen {
	uint8_t id;
	int32_t v;
	uint8_t a, b;
};
struct VehicleEntry {
	uint8_t id, vehicle, entry;
};
struct Spike {
	uint8_t id;
	bool spikes;
};
struct ShopReply {
	uint8_t one, shop;
	float pos[3], cameraAngle[3], camera[3];
};
struct WeaponReply {
	uint8_t offered;
	uint32_t slot;
	uint8_t shop;
	float pos[3];
	uint32_t weapon, price;
};

std::optional<ClassReply> DecodeRequestClass(const Message& m);
std::optional<DeathNotice> DecodeDeath(const Message& m); // either name
std::optional<std::vector<ScoreEntry>> DecodeUpdateScPing(const Message& m);
std::optional<uint8_t> DecodeIsAdmin(const Message& m);
std::optional<uint8_t> DecodeNotAdmin(const Message& m);
std::optional<ChatLine> DecodeChat(const Message& m); // "Chat" or "ME"
std::optional<PrivateMessage> DecodeMsgChat(const Message& m);
std::optional<TeamLine> DecodeTeamChat(const Message& m);
std::optional<std::string> DecodeAdminChat(const Message& m);
std::optional<ClientText> DecodeClientMessage(const Message& m);
std::optional<Relay3> DecodeRelay(const Message& m); // "DoAnim", "PlayerDead", "SendSpikeStrip", "ExitVehicle"
std::optional<Fallen> DecodePlayerFallen(const Message& m);
std::optional<VehicleEntry> DecodeEnterVehicle(const Message& m);
std::optional<uint8_t> DecodeDeleteVehicle(const Message& m);
std::optional<uint32_t> DecodePickedUp(const Message& m);
std::optional<Spike> DecodeSetSpike(const Message& m);
std::optional<Relay3> DecodeSetWepDam(const Message& m); // id = weapon, a = damage
std::optional<ShopReply> DecodeRequestAmmu(const Message& m);
std::optional<WeaponReply> DecodeRequestWep(const Message& m);

} // namespace bot
