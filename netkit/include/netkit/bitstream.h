// netkit bit streams: bit-packed little-endian fields, the compressed integer and
// vector forms, and Huffman-coded strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace netkit {

// A growable run of bits that is written at its end and read from a read offset.
// Bits fill each byte from its most significant bit; a whole-byte field is
// written byte by byte in little-endian order. There is no alignment anywhere.
// Every Read returns false when the stream holds too few unread bits, and then
// leaves both its target and the read offset as they were.
class BitStream {
public:
    // An empty stream, ready for writing.
    BitStream() = default;
    // A stream holding a copy of lengthBytes bytes, read from the start.
    BitStream(const unsigned char* data, std::size_t lengthBytes);
    // A stream holding a copy of exactly bitLength bits of data (a trailing
    // partial byte keeps only its leading bits).
    static BitStream FromBits(const unsigned char* data, std::size_t bitLength);

    // Plain fields. A char or int8 is one byte; int is int32.
    void Write(bool value);
    void Write(char value) { Write(static_cast<std::uint8_t>(value)); }
    void Write(std::int8_t value) { Write(static_cast<std::uint8_t>(value)); }
    void Write(std::uint8_t value);
    void Write(std::uint16_t value);
    void Write(std::int16_t value);
    void Write(std::uint32_t value);
    void Write(std::int32_t value);
    void Write(float value);
    // A pointer alone would silently become one bit.
    template <typename T>
    void Write(T*) = delete;
    // Raw bytes, as they are.
    void Write(const char* bytes, std::size_t count);
    void WriteBytes(const unsigned char* bytes, std::size_t count);
    // The low bitCount bits (at most 32) of value, the most significant first.
    void WriteBits(std::uint32_t value, unsigned bitCount);
    // Every bit of another stream (its whole written length).
    void WriteStream(const BitStream& other);

    bool Read(bool& value);
    bool Read(char& value);
    bool Read(std::int8_t& value);
    bool Read(std::uint8_t& value);
    bool Read(std::uint16_t& value);
    bool Read(std::int16_t& value);
    bool Read(std::uint32_t& value);
    bool Read(std::int32_t& value);
    bool Read(float& value);
    // Reads count raw bytes; nothing is written to bytes on failure.
    bool Read(char* bytes, std::size_t count);
    bool ReadBytes(unsigned char* bytes, std::size_t count);
    // Reads bitCount bits (at most 32) into the low bits of value.
    bool ReadBits(std::uint32_t& value, unsigned bitCount);

    // Compressed integers: leading zero bytes cost one bit each, and a last
    // byte below 16 costs five bits. int32 uses the unsigned form.
    void WriteCompressed(std::uint8_t value);
    void WriteCompressed(std::uint16_t value);
    void WriteCompressed(std::uint32_t value);
    void WriteCompressed(std::int32_t value);
    bool ReadCompressed(std::uint8_t& value);
    bool ReadCompressed(std::uint16_t& value);
    bool ReadCompressed(std::uint32_t& value);
    bool ReadCompressed(std::int32_t& value);

    // A vector as its float magnitude and, when that is above zero, three
    // 16-bit normalised components. A magnitude that is not finite or not above
    // zero is written as the zero vector (32 bits).
    void WriteVector(float x, float y, float z);
    bool ReadVector(float& x, float& y, float& z);

    // Skips bitCount unread bits; false (and nothing skipped) when too few remain.
    bool IgnoreBits(std::size_t bitCount);
    void ResetReadPointer() { readOffset_ = 0; }
    // Moves the read offset (clamped to the written length).
    void SetReadOffset(std::size_t bitOffset) { readOffset_ = bitOffset < bitsUsed_ ? bitOffset : bitsUsed_; }
    // Empties the stream for writing again.
    void Reset();

    const unsigned char* GetData() const { return bytes_.data(); }
    std::size_t GetNumberOfBitsUsed() const { return bitsUsed_; }
    std::size_t GetNumberOfBytesUsed() const { return (bitsUsed_ + 7) / 8; }
    std::size_t GetReadOffset() const { return readOffset_; }
    std::size_t GetNumberOfUnreadBits() const { return bitsUsed_ - readOffset_; }

private:
    void WriteWholeBytes(const unsigned char* bytes, std::size_t count);
    void ReadWholeBytes(unsigned char* bytes, std::size_t count);  // caller checked room
    template <typename T> void WriteCompressedUnsigned(T value);
    template <typename T> bool ReadCompressedUnsigned(T& value);

    std::vector<unsigned char> bytes_;
    std::size_t bitsUsed_ = 0;
    std::size_t readOffset_ = 0;
};

// Huffman-coded text of at most maxLength - 1 characters (maxLength is the
// size of the reader's buffer, terminator included). Written as a compressed
// uint16 bit count, then the code padded to whole bytes. A maxLength of 0
// writes an empty text.
void EncodeString(const char* text, std::size_t maxLength, BitStream& out);
// Decodes into buffer (maxLength bytes, zeroed first, always terminated);
// false when the stream ends early, leaving buffer and read offset as they
// were. Extra characters beyond maxLength - 1 are read and dropped so later
// fields stay in place. sentLength, when given, receives how many characters
// the text held, dropped ones and zero bytes included: a caller that must not
// act on a cut text compares it with strlen(buffer).
bool DecodeString(char* buffer, std::size_t maxLength, BitStream& in, std::size_t* sentLength = nullptr);

}  // namespace netkit
