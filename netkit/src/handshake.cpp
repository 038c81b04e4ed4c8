// Challenge and response by HMAC-SHA-256 (libsodium): the password itself
// never travels, and each connection answers a nonce of its own.
#include "handshake.h"

#include <sodium.h>

#include <cstring>

namespace netkit::handshake {
namespace {

// The label is hashed without its closing zero (sizeof minus 1), so both sides must hash exactly
// these bytes; changing the text makes every response from a peer using the old text fail to
// match.
constexpr char kLabel[] = "netkit login v1";

}  // namespace

Challenge NewChallenge(bool passwordRequired) {
    Challenge c;
    c.passwordRequired = passwordRequired;
    randombytes_buf(c.nonce, sizeof c.nonce);
    return c;
}

// The layout is {kChallenge, flags, nonce}, 2 + 32 = 34 bytes; only bit 0 of the flags byte
// carries meaning.
void EncodeChallenge(const Challenge& c, unsigned char out[kChallengeSize]) {
    out[0] = kChallenge;
    out[1] = c.passwordRequired ? 1 : 0;
    std::memcpy(out + 2, c.nonce, kNonceSize);
}

std::optional<Challenge> DecodeChallenge(const unsigned char* data, std::size_t length) {
    // Any length other than kChallengeSize, or a wrong step byte, yields nullopt; flag bits other
    // than bit 0 are ignored.
    if (length != kChallengeSize || data[0] != kChallenge) return std::nullopt;
    Challenge c;
    c.passwordRequired = (data[1] & 1) != 0;
    std::memcpy(c.nonce, data + 2, kNonceSize);
    return c;
}

// The password bytes are the HMAC key, an empty password included; the message is the label
// followed by the nonce, so a MAC answers one nonce only.
void ComputeMac(const std::string& password, const unsigned char nonce[kNonceSize], unsigned char mac[kMacSize]) {
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(password.data()), password.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(kLabel), sizeof kLabel - 1);
    crypto_auth_hmacsha256_update(&st, nonce, kNonceSize);
    crypto_auth_hmacsha256_final(&st, mac);
    // The state holds key-derived material, so it is wiped before it leaves the stack.
    sodium_memzero(&st, sizeof st);
}

void EncodeResponse(const unsigned char mac[kMacSize], unsigned char out[kResponseSize]) {
    out[0] = kResponse;
    std::memcpy(out + 1, mac, kMacSize);
}

bool ResponseMatches(const unsigned char* data, std::size_t length, const std::string& password,
                     const unsigned char nonce[kNonceSize]) {
    if (length != kResponseSize || data[0] != kResponse) return false;
    unsigned char expected[kMacSize];
    ComputeMac(password, nonce, expected);
    // sodium_memcmp takes the same time wherever the bytes differ; the expected MAC is wiped
    // either way.
    bool same = sodium_memcmp(expected, data + 1, kMacSize) == 0;
    sodium_memzero(expected, sizeof expected);
    return same;
}

void EncodeAccepted(std::uint16_t index, unsigned char out[kAcceptedSize]) {
    out[0] = kAccepted;
    // The index goes little-endian: 0x0102 is sent as {3, 0x02, 0x01}, and DecodeAccepted puts it
    // back as data[1] | data[2] << 8.
    out[1] = static_cast<unsigned char>(index & 0xFF);
    out[2] = static_cast<unsigned char>(index >> 8);
}

std::optional<std::uint16_t> DecodeAccepted(const unsigned char* data, std::size_t length) {
    if (length != kAcceptedSize || data[0] != kAccepted) return std::nullopt;
    return static_cast<std::uint16_t>(data[1] | (data[2] << 8));
}

}  // namespace netkit::handshake
