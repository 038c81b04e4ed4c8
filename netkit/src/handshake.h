// The connection handshake on ENet channel 0: challenge, response, acceptance,
// and the codes a server gives when it ends or refuses a connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace netkit::handshake {

// Carried in ENet's connect request; anything else is another protocol.
inline constexpr std::uint32_t kProtocolMagic = 0x4E4B0001;  // "NK", version 1

inline constexpr std::size_t kNonceSize = 32;
inline constexpr std::size_t kMacSize = 32;

enum Step : unsigned char { kChallenge = 1, kResponse = 2, kAccepted = 3 };

// The data of ENet's disconnect; 0 is what ENet reports for a timeout.
enum Code : std::uint32_t {
    kNotice = 1,          // the client left
    kShutdown = 2,        // the server stops
    kClosed = 3,          // the server closed this connection
    kWrongPassword = 4,
    kServerFull = 5,
    kProtocolMismatch = 6,
    kHandshakeTimeout = 7,
};

struct Challenge {
    bool passwordRequired = false;
    unsigned char nonce[kNonceSize] = {};
};

// A fresh nonce from the system's random source.
Challenge NewChallenge(bool passwordRequired);

// Message layouts: {1, flags, nonce[32]}, {2, mac[32]}, {3, index u16 LE}.
inline constexpr std::size_t kChallengeSize = 2 + kNonceSize;
inline constexpr std::size_t kResponseSize = 1 + kMacSize;
inline constexpr std::size_t kAcceptedSize = 3;

void EncodeChallenge(const Challenge& c, unsigned char out[kChallengeSize]);
std::optional<Challenge> DecodeChallenge(const unsigned char* data, std::size_t length);

// HMAC-SHA-256 keyed with the password over a fixed label and the nonce.
void ComputeMac(const std::string& password, const unsigned char nonce[kNonceSize], unsigned char mac[kMacSize]);
void EncodeResponse(const unsigned char mac[kMacSize], unsigned char out[kResponseSize]);
// Whether a response message carries the MAC that password gives for nonce;
// compared in constant time.
bool ResponseMatches(const unsigned char* data, std::size_t length, const std::string& password,
                     const unsigned char nonce[kNonceSize]);

void EncodeAccepted(std::uint16_t index, unsigned char out[kAcceptedSize]);
std::optional<std::uint16_t> DecodeAccepted(const unsigned char* data, std::size_t length);

}  // namespace netkit::handshake
