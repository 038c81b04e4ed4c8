// Bit-level writer and reader: plain fields, compressed integers and vectors.
#include "netkit/bitstream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace netkit {

// Copies lengthBytes bytes and counts every one of them as written, so a stream built over a
// received buffer can be read to its end.
BitStream::BitStream(const unsigned char* data, std::size_t lengthBytes)
    : bytes_(data, data + lengthBytes), bitsUsed_(lengthBytes * 8) {}

BitStream BitStream::FromBits(const unsigned char* data, std::size_t bitLength) {
    // Rounds up to whole bytes: a bitLength of 13 copies 2 bytes, then bitsUsed_ is trimmed back
    // to 13.
    BitStream s(data, (bitLength + 7) / 8);
    s.bitsUsed_ = bitLength;
    // For bitLength 13 the last byte holds 5 used bits; 0xFF00 >> 5 is 0x7F8, which narrows to
    // 0xF8 and keeps only those high 5 bits.
    if (bitLength % 8 != 0)  // keep the unused tail zero, as a writer leaves it
        s.bytes_.back() &= static_cast<unsigned char>(0xFF00u >> (bitLength % 8));
    return s;
}

// Empties the buffer and both cursors, so the same object can be written and read again from bit
// zero.
void BitStream::Reset() {
    bytes_.clear();
    bitsUsed_ = 0;
    readOffset_ = 0;
}

// Writes the low bitCount bits of value, most significant first, filling each byte from its top
// bit. A zero byte is appended at each byte boundary, so bits not yet written stay zero. Writing
// value 5 with 3 bits into an empty stream gives the byte 0xA0 and bitsUsed_ 3.
void BitStream::WriteBits(std::uint32_t value, unsigned bitCount) {
    for (unsigned i = bitCount; i-- > 0;) {
        if (bitsUsed_ % 8 == 0) bytes_.push_back(0);
        if ((value >> i) & 1u) bytes_.back() |= static_cast<unsigned char>(0x80u >> (bitsUsed_ % 8));
        ++bitsUsed_;
    }
}

// Fails without moving readOffset_ when more than 32 bits, or more than remain, are asked for.
// Otherwise it rebuilds the value in the order WriteBits used: 3 bits read from 0xA0 give 5.
bool BitStream::ReadBits(std::uint32_t& value, unsigned bitCount) {
    if (bitCount > 32 || GetNumberOfUnreadBits() < bitCount) return false;
    std::uint32_t v = 0;
    for (unsigned i = 0; i < bitCount; ++i, ++readOffset_)
        v = (v << 1) | ((bytes_[readOffset_ / 8] >> (7 - readOffset_ % 8)) & 1u);
    value = v;
    return true;
}

void BitStream::WriteWholeBytes(const unsigned char* bytes, std::size_t count) {
    if (count == 0) return;
    // When aligned, the bytes are appended in one insert; otherwise each byte goes through
    // WriteBits and straddles two buffer bytes.
    if (bitsUsed_ % 8 == 0) {  // aligned: the common case for game messages
        bytes_.insert(bytes_.end(), bytes, bytes + count);
        bitsUsed_ += count * 8;
        return;
    }
    for (std::size_t i = 0; i < count; ++i) WriteBits(bytes[i], 8);
}

// No bounds check here: count bytes must still be unread, which the typed Read and ReadBytes check
// before they call it.
void BitStream::ReadWholeBytes(unsigned char* bytes, std::size_t count) {
    if (count == 0) return;  // an empty stream has no buffer to copy from
    if (readOffset_ % 8 == 0) {
        std::memcpy(bytes, bytes_.data() + readOffset_ / 8, count);
        readOffset_ += count * 8;
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t b = 0;
        ReadBits(b, 8);
        bytes[i] = static_cast<unsigned char>(b);
    }
}

void BitStream::WriteStream(const BitStream& other) {
    // Appends all of other's written bits: its whole bytes first, then the partial last byte.
    std::size_t whole = other.bitsUsed_ / 8;
    WriteWholeBytes(other.bytes_.data(), whole);
    unsigned rest = other.bitsUsed_ % 8;
    // For 13 bits in other, rest is 5, and shifting the second byte right by 3 moves its 5 used
    // high bits down so WriteBits can take them as a 5-bit value.
    if (rest != 0) WriteBits(other.bytes_[whole] >> (8 - rest), rest);
}

// Fixed-width fields travel in little-endian order, which is this machine's.
static_assert(std::endian::native == std::endian::little);

// Each field is written as its raw object bytes, in the little-endian order the static_assert pins
// down. Read checks the remaining length first, so a short stream fails without consuming
// anything.
#define NETKIT_PLAIN_FIELD(T)                                                      \
    void BitStream::Write(T value) {                                               \
        unsigned char b[sizeof(T)];                                                \
        std::memcpy(b, &value, sizeof(T));                                         \
        WriteWholeBytes(b, sizeof(T));                                             \
    }                                                                              \
    bool BitStream::Read(T& value) {                                               \
        if (GetNumberOfUnreadBits() < sizeof(T) * 8) return false;                 \
        unsigned char b[sizeof(T)];                                                \
        ReadWholeBytes(b, sizeof(T));                                              \
        std::memcpy(&value, b, sizeof(T));                                         \
        return true;                                                               \
    }
NETKIT_PLAIN_FIELD(std::uint8_t)
NETKIT_PLAIN_FIELD(std::uint16_t)
NETKIT_PLAIN_FIELD(std::int16_t)
NETKIT_PLAIN_FIELD(std::uint32_t)
NETKIT_PLAIN_FIELD(std::int32_t)
NETKIT_PLAIN_FIELD(float)
#undef NETKIT_PLAIN_FIELD

void BitStream::Write(bool value) { WriteBits(value ? 1u : 0u, 1); }

bool BitStream::Read(bool& value) {
    std::uint32_t b = 0;
    if (!ReadBits(b, 1)) return false;
    value = b != 0;
    return true;
}

// Reads one whole byte and reinterprets it as char.
bool BitStream::Read(char& value) {
    std::uint8_t b = 0;
    if (!Read(b)) return false;
    value = static_cast<char>(b);
    return true;
}

bool BitStream::Read(std::int8_t& value) {
    std::uint8_t b = 0;
    if (!Read(b)) return false;
    value = static_cast<std::int8_t>(b);
    return true;
}

void BitStream::Write(const char* bytes, std::size_t count) {
    WriteWholeBytes(reinterpret_cast<const unsigned char*>(bytes), count);
}

void BitStream::WriteBytes(const unsigned char* bytes, std::size_t count) { WriteWholeBytes(bytes, count); }

bool BitStream::Read(char* bytes, std::size_t count) {
    return ReadBytes(reinterpret_cast<unsigned char*>(bytes), count);
}

bool BitStream::ReadBytes(unsigned char* bytes, std::size_t count) {
    // Dividing by 8 rounds down, so a partial byte at the tail does not count; on failure nothing
    // is consumed.
    if (count > GetNumberOfUnreadBits() / 8) return false;
    ReadWholeBytes(bytes, count);
    return true;
}

bool BitStream::IgnoreBits(std::size_t bitCount) {
    if (GetNumberOfUnreadBits() < bitCount) return false;
    readOffset_ += bitCount;
    return true;
}

// Bytes are taken from the most significant down: a zero byte above the least
// significant is one 1 bit; the first non-zero one ends the scan with a 0 bit
// and the bytes from the least significant up to it. The least significant
// byte itself is a 1 bit and its low nibble when its high nibble is zero.
template <typename T>
void BitStream::WriteCompressedUnsigned(T value) {
    // With little-endian bytes, 0x123 as uint32 is {0x23,0x01,0,0}. Bytes 3 and 2 give 1 bit each,
    // byte 1 ends the scan with a 0 bit, then 0x23 and 0x01 follow: 19 bits in all. The value 5
    // gives 1,1,1, then 1 and 0101: 8 bits. For uint8 the loop never runs.
    unsigned char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    for (std::size_t i = sizeof(T) - 1; i > 0; --i) {
        if (b[i] == 0) {
            WriteBits(1, 1);
            continue;
        }
        WriteBits(0, 1);
        WriteWholeBytes(b, i + 1);
        return;
    }
    if ((b[0] & 0xF0) == 0) {
        WriteBits(1, 1);
        WriteBits(b[0], 4);
    } else {
        WriteBits(0, 1);
        WriteWholeBytes(b, 1);
    }
}

template <typename T>
bool BitStream::ReadCompressedUnsigned(T& value) {
    // A failure at any step rewinds to start, so a partly read value consumes nothing.
    const std::size_t start = readOffset_;
    unsigned char b[sizeof(T)] = {};
    auto fail = [&] {
        readOffset_ = start;
        return false;
    };
    std::uint32_t bit = 0;
    // Mirrors the writer's scan. A 1 bit leaves that high byte zero, as b was zero-initialised,
    // and value is only assigned on success.
    for (std::size_t i = sizeof(T) - 1; i > 0; --i) {
        if (!ReadBits(bit, 1)) return fail();
        if (bit == 1) continue;  // that byte is zero
        if (!ReadBytes(b, i + 1)) return fail();
        std::memcpy(&value, b, sizeof(T));
        return true;
    }
    if (!ReadBits(bit, 1)) return fail();
    std::uint32_t low = 0;
    // The final flag chooses between the 4-bit low nibble and a whole low byte.
    if (!ReadBits(low, bit == 1 ? 4 : 8)) return fail();
    b[0] = static_cast<unsigned char>(low);
    std::memcpy(&value, b, sizeof(T));
    return true;
}

void BitStream::WriteCompressed(std::uint8_t value) { WriteCompressedUnsigned(value); }
void BitStream::WriteCompressed(std::uint16_t value) { WriteCompressedUnsigned(value); }
void BitStream::WriteCompressed(std::uint32_t value) { WriteCompressedUnsigned(value); }
// The int32 goes out as its unsigned bit pattern, so -1 (0xFFFFFFFF) ends the scan at the top byte
// and takes 33 bits.
void BitStream::WriteCompressed(std::int32_t value) { WriteCompressedUnsigned(static_cast<std::uint32_t>(value)); }
bool BitStream::ReadCompressed(std::uint8_t& value) { return ReadCompressedUnsigned(value); }
bool BitStream::ReadCompressed(std::uint16_t& value) { return ReadCompressedUnsigned(value); }
bool BitStream::ReadCompressed(std::uint32_t& value) { return ReadCompressedUnsigned(value); }

bool BitStream::ReadCompressed(std::int32_t& value) {
    std::uint32_t u = 0;
    if (!ReadCompressedUnsigned(u)) return false;
    value = static_cast<std::int32_t>(u);
    return true;
}

// Writes the magnitude as a float, then each component divided by it and mapped from [-1,1] onto
// 0..65535 as uint16. A component of 0 becomes 32767 and 1 becomes 65535. A zero or non-finite
// vector costs 32 bits instead of 80.
void BitStream::WriteVector(float x, float y, float z) {
    float m = std::sqrt(x * x + y * y + z * z);
    // NaN and infinite parts would make the components meaningless; both sides
    // then agree on the zero vector rather than on garbage.
    if (!std::isfinite(m) || !(m > 0.0f)) {
        Write(0.0f);
        return;
    }
    Write(m);
    for (float c : {x, y, z}) {
        // Rounding can make c/m slightly larger than 1 in size; the clamp keeps (n + 1) * 32767.5
        // inside the uint16 range.
        float n = std::clamp(c / m, -1.0f, 1.0f);
        Write(static_cast<std::uint16_t>((n + 1.0f) * 32767.5f));
    }
}

// A zero magnitude means the zero vector, as the writer emits it. Otherwise the mapping is
// inverted, so a written 0 component, stored as 32767, returns as about -0.0000153 times m rather
// than exactly 0.
bool BitStream::ReadVector(float& x, float& y, float& z) {
    const std::size_t start = readOffset_;
    float m = 0.0f;
    if (!Read(m)) return false;
    if (m == 0.0f) {
        x = y = z = 0.0f;
        return true;
    }
    std::uint16_t u[3];
    for (auto& c : u) {
        if (!Read(c)) {
            // Rewinds to before the magnitude, so a truncated vector leaves the read position
            // where it was.
            readOffset_ = start;
            return false;
        }
    }
    x = (u[0] / 32767.5f - 1.0f) * m;
    y = (u[1] / 32767.5f - 1.0f) * m;
    z = (u[2] / 32767.5f - 1.0f) * m;
    return true;
}

}  // namespace netkit
