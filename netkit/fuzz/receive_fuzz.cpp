// Fuzzes what netkit reads from a peer before any handler runs: the connect test of
// raw datagrams, the handshake messages, message classification and RPC decoding
// (every header shape, checked against a fresh encoding), and payload reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "endpoint.h"
#include "handshake.h"
#include "netkit/bitstream.h"
#include "rpc_table.h"

namespace {

void Check(bool ok)
{
	if (!ok)
		abort();
}

// An RPC decoded from the input must be the one its own fields encode to.
void RoundTripRpc(const unsigned char* data, std::size_t size)
{
	netkit::RpcView view;
	if (!netkit::DecodeRpc(data, size, view))
		return;
	Check(!view.name.empty() && view.name.size() <= 255);
	std::size_t wire = netkit::RpcWireSize(view.name.size(), view.bitLength);
	Check(wire == size);
	std::vector<unsigned char> again(wire);
	netkit::EncodeRpc(again.data(), view.name, view.payload, view.bitLength);
	// Bits past the payload's length in its last byte need not survive.
	std::size_t whole = 6 + view.name.size() + view.bitLength / 8;
	Check(std::memcmp(again.data(), data, whole) == 0);
	netkit::Classify(data, size);
}

// The fields a handler reads, of every width, from the payload until it runs out.
void ReadPayload(const unsigned char* data, std::size_t size)
{
	netkit::BitStream in(data, size);
	for (std::size_t i = 0; i < size; ++i) {
		std::uint8_t u8 = 0;
		std::uint16_t u16 = 0;
		std::uint32_t u32 = 0;
		float f = 0;
		char text[64];
		bool ok = true;
		switch (data[i] % 6) {
		case 0: ok = in.Read(u8); break;
		case 1: ok = in.ReadCompressed(u16); break;
		case 2: ok = in.ReadCompressed(u32); break;
		case 3: ok = in.Read(f); break;
		case 4: ok = netkit::DecodeString(text, sizeof(text), in); break;
		case 5: ok = in.Read(u32); break;
		}
		if (!ok)
			break;
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	netkit::IsEnetConnect(data, size);
	netkit::Classify(data, size);
	RoundTripRpc(data, size);
	// The same bytes behind every header shape: an RPC id, a time stamp, a short name.
	std::vector<unsigned char> framed = {netkit::ID_RPC, static_cast<unsigned char>(size % 256)};
	framed.insert(framed.end(), data, data + size);
	RoundTripRpc(framed.data(), framed.size());

	if (auto challenge = netkit::handshake::DecodeChallenge(data, size)) {
		unsigned char again[netkit::handshake::kChallengeSize];
		netkit::handshake::EncodeChallenge(*challenge, again);
		Check(size == sizeof(again) && std::memcmp(again + 2, data + 2, netkit::handshake::kNonceSize) == 0);
	}
	static const unsigned char nonce[netkit::handshake::kNonceSize] = {7};
	netkit::handshake::ResponseMatches(data, size, "password", nonce);
	netkit::handshake::ResponseMatches(data, size, "", nonce);
	netkit::handshake::DecodeAccepted(data, size);
	ReadPayload(data, size);
	return 0;
}
