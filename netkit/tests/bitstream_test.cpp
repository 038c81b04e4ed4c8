// Bit streams: plain fields at any bit offset, failed reads, the compressed
// integers' exact bits, the vector, and Huffman strings with their bound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "netkit/bitstream.h"

namespace {

using netkit::BitStream;

// Renders exactly the used bits as '0' and '1' characters, bit i taken from byte i/8 at position 7
// - i%8, so each byte reads most significant bit first and the padding after the last used bit
// never shows.
std::string Bits(const BitStream& s) {
    std::string out;
    for (std::size_t i = 0; i < s.GetNumberOfBitsUsed(); ++i)
        out += (s.GetData()[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return out;
}

TEST(BitStream, PlainFieldsAreLittleEndianAndPackedWithoutGaps) {
    BitStream s;
    // A bool takes a single bit, so the 16-bit value starts at bit 1 and straddles three bytes
    // with no alignment.
    s.Write(true);
    s.Write(std::uint16_t{0x1234});
    EXPECT_EQ(Bits(s), "1" "00110100" "00010010");  // low byte first, each byte MSB first

    BitStream t;
    // Only the three requested bits are counted, so Bits returns three characters, not a whole
    // byte.
    t.WriteBits(0b101, 3);
    EXPECT_EQ(Bits(t), "101");
}

TEST(BitStream, RoundTripsEveryFieldAtEveryBitOffset) {
    // Offsets 0 to 7 shift every later field across byte boundaries in each possible way; at
    // offset 0 WriteBits writes nothing and ReadBits below reads nothing, and both must still
    // succeed.
    for (unsigned offset = 0; offset < 8; ++offset) {
        BitStream s;
        s.WriteBits(0x55, offset);
        s.Write(std::uint8_t{0xA5});
        s.Write(std::uint16_t{0xBEEF});
        s.Write(std::int16_t{-12345});
        s.Write(std::uint32_t{0xDEADBEEF});
        s.Write(std::int32_t{-2000000000});
        s.Write(-1.5f);
        s.Write(false);
        s.Write('x');
        s.Write("raw", 3);

        std::uint32_t skip = 0;
        std::uint8_t u8 = 0;
        std::uint16_t u16 = 0;
        std::int16_t i16 = 0;
        std::uint32_t u32 = 0;
        std::int32_t i32 = 0;
        float f = 0;
        bool b = true;
        char c = 0;
        char raw[3] = {};
        // Consumes the filler so the reads start where the writes did.
        ASSERT_TRUE(s.ReadBits(skip, offset));
        ASSERT_TRUE(s.Read(u8) && s.Read(u16) && s.Read(i16) && s.Read(u32) && s.Read(i32) && s.Read(f) &&
                    s.Read(b) && s.Read(c) && s.Read(raw, 3));
        EXPECT_EQ(u8, 0xA5);
        EXPECT_EQ(u16, 0xBEEF);
        EXPECT_EQ(i16, -12345);
        EXPECT_EQ(u32, 0xDEADBEEFu);
        EXPECT_EQ(i32, -2000000000);
        EXPECT_EQ(f, -1.5f);
        EXPECT_FALSE(b);
        EXPECT_EQ(c, 'x');
        EXPECT_EQ(std::string(raw, 3), "raw");
        // No unread bits left shows that each read took exactly as many bits as its write
        // produced.
        EXPECT_EQ(s.GetNumberOfUnreadBits(), 0u) << "offset " << offset;
    }
}

TEST(BitStream, ReadPastTheEndFailsAndChangesNothing) {
    const unsigned char bytes[3] = {1, 2, 3};
    // Three bytes give 24 readable bits, too few for the 32-bit and 4-byte reads below.
    BitStream s(bytes, 3);
    std::uint32_t u32 = 77;
    EXPECT_FALSE(s.Read(u32));
    EXPECT_EQ(u32, 77u);
    // A failed read leaves both the target and the read offset as they were, so a caller can try
    // another field from the same place.
    EXPECT_EQ(s.GetReadOffset(), 0u);

    std::uint32_t big = 0;
    EXPECT_FALSE(s.ReadCompressed(big));  // 0 then 4 whole bytes: too few
    // The leading flag bit was readable, yet the failed compressed read still leaves the offset at
    // 0.
    EXPECT_EQ(s.GetReadOffset(), 0u);

    char raw[4] = {'a', 'b', 'c', 'd'};
    EXPECT_FALSE(s.Read(raw, 4));
    EXPECT_EQ(std::string(raw, 4), "abcd");

    std::uint16_t u16 = 0;
    // The failed reads consumed nothing, so this still starts at byte 0: bytes 1 and 2, low byte
    // first, give 0x0201.
    EXPECT_TRUE(s.Read(u16));
    EXPECT_EQ(u16, 0x0201);
    std::uint8_t u8 = 0;
    EXPECT_TRUE(s.Read(u8));
    bool bit = true;
    // After the 8-bit read all 24 bits are consumed; the single-bit read fails and leaves bit at
    // true, and skipping one bit fails as well.
    EXPECT_FALSE(s.Read(bit));
    EXPECT_TRUE(bit);
    EXPECT_FALSE(s.IgnoreBits(1));
}

TEST(BitStream, ZeroByteReadsAndWritesOnAnEmptyStream) {
    BitStream empty;
    char text[1] = {'x'};
    EXPECT_TRUE(empty.Read(text, 0));  // a zero-length text field on an empty payload
    EXPECT_EQ(text[0], 'x');
    // Writing zero bytes adds no bits.
    empty.Write(text, 0);
    EXPECT_EQ(empty.GetNumberOfBitsUsed(), 0u);
}

TEST(BitStream, FromBitsKeepsTheExactLength) {
    const unsigned char bytes[2] = {0xFF, 0xFF};
    // Two bytes are given but the stream is limited to 9 bits, so the last 7 bits of the second
    // byte are never readable: after an 8-bit and a 1-bit read the next bit fails.
    BitStream s = BitStream::FromBits(bytes, 9);
    EXPECT_EQ(s.GetNumberOfBitsUsed(), 9u);
    EXPECT_EQ(Bits(s), "111111111");
    std::uint8_t u8 = 0;
    bool bit = false;
    EXPECT_TRUE(s.Read(u8) && s.Read(bit));
    EXPECT_FALSE(s.Read(bit));
}

// The cases show the rule: each all-zero byte from the top costs a '1'; the first nonzero byte
// brings a '0' followed by it and every lower byte whole, low byte first; if only the lowest byte
// is left, it takes '1' plus its low 4 bits when its high nibble is zero, else '0' plus 8 bits.
// For uint32 300 (0x0000012C), two zero bytes give "11", then "0", then 0x2C and 0x01; int32 -1
// follows the same path, "0" and 32 ones.
TEST(BitStream, CompressedIntegersTakeTheirGoldenBits) {
    struct Case {
        const char* name;
        void (*write)(BitStream&);
        std::string bits;
    } cases[] = {
        {"uint8 5", [](BitStream& s) { s.WriteCompressed(std::uint8_t{5}); }, "1" "0101"},
        {"uint8 200", [](BitStream& s) { s.WriteCompressed(std::uint8_t{200}); }, "0" "11001000"},
        {"uint8 0", [](BitStream& s) { s.WriteCompressed(std::uint8_t{0}); }, "1" "0000"},
        {"uint16 5", [](BitStream& s) { s.WriteCompressed(std::uint16_t{5}); }, "1" "1" "0101"},
        {"uint16 0x1234", [](BitStream& s) { s.WriteCompressed(std::uint16_t{0x1234}); },
         "0" "00110100" "00010010"},
        {"uint32 5", [](BitStream& s) { s.WriteCompressed(std::uint32_t{5}); }, "1111" "0101"},
        {"uint32 300", [](BitStream& s) { s.WriteCompressed(std::uint32_t{300}); },
         "110" "00101100" "00000001"},
        {"int32 -1", [](BitStream& s) { s.WriteCompressed(std::int32_t{-1}); }, "0" + std::string(32, '1')},
        {"int32 16", [](BitStream& s) { s.WriteCompressed(std::int32_t{16}); }, "111" "0" "00010000"},
    };
    // Each case writes into a fresh stream, so Bits shows that value's encoding alone.
    for (const auto& c : cases) {
        BitStream s;
        c.write(s);
        EXPECT_EQ(Bits(s), c.bits) << c.name;
    }
}

TEST(BitStream, CompressedIntegersRoundTrip) {
    BitStream s;
    // The values sit on the edges of the byte rule: 15 and 16 cross the 4-bit form, 255, 256,
    // 0xFFFF and 0x10000 add a byte, and 0x00FF0000 has zero bytes below a nonzero one.
    const std::uint32_t u32s[] = {0, 1, 15, 16, 255, 256, 300, 0xFFFF, 0x10000, 0x00FF0000, 0xFFFFFFFF};
    const std::int32_t i32s[] = {0, -1, -300, 300, std::numeric_limits<std::int32_t>::min()};
    s.WriteBits(1, 3);  // misaligned on purpose
    for (auto v : u32s) s.WriteCompressed(v);
    for (auto v : i32s) s.WriteCompressed(v);
    // v runs 0, 17, ..., 255, sixteen values; only 0 has a zero high nibble and takes the 4-bit
    // form.
    for (unsigned v = 0; v < 256; v += 17) s.WriteCompressed(static_cast<std::uint8_t>(v));
    s.WriteCompressed(std::uint16_t{0xF00F});
    // Skips the three filler bits so the reads line up with the writes.
    ASSERT_TRUE(s.IgnoreBits(3));
    for (auto v : u32s) {
        // Starting at 1234 means a read that left r alone cannot pass for a written value.
        std::uint32_t r = 1234;
        ASSERT_TRUE(s.ReadCompressed(r));
        EXPECT_EQ(r, v);
    }
    for (auto v : i32s) {
        std::int32_t r = 1234;
        ASSERT_TRUE(s.ReadCompressed(r));
        EXPECT_EQ(r, v);
    }
    for (unsigned v = 0; v < 256; v += 17) {
        std::uint8_t r = 0;
        ASSERT_TRUE(s.ReadCompressed(r));
        EXPECT_EQ(r, v);
    }
    std::uint16_t r16 = 0;
    ASSERT_TRUE(s.ReadCompressed(r16));
    EXPECT_EQ(r16, 0xF00F);
    EXPECT_EQ(s.GetNumberOfUnreadBits(), 0u);
}

TEST(BitStream, VectorRoundTripsAndNonFiniteBecomesZero) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, y, z;
        // 80 bits is the 32-bit float magnitude plus three 16-bit components; 32 is the float
        // alone, used for the zero vector and for any non-finite input, which reads back as (0, 0,
        // 0).
        std::size_t bits;
        float ex, ey, ez;
    } cases[] = {
        {3, 4, 0, 80, 3, 4, 0},
        {-10, 0.5f, 200, 80, -10, 0.5f, 200},
        {0, 0, 0, 32, 0, 0, 0},
        {inf, 1, 1, 32, 0, 0, 0},
        {1, -inf, 1, 32, 0, 0, 0},
        {nan, 1, 1, 32, 0, 0, 0},
        {3e38f, 3e38f, 0, 32, 0, 0, 0},  // the squares overflow
    };
    for (const auto& c : cases) {
        BitStream s;
        s.WriteVector(c.x, c.y, c.z);
        EXPECT_EQ(s.GetNumberOfBitsUsed(), c.bits) << c.x << "," << c.y << "," << c.z;
        s.Write(std::uint8_t{0x5A});  // the next field stays in place
        // Starting at 9 shows the reader set each component, zeros included.
        float x = 9, y = 9, z = 9;
        std::uint8_t after = 0;
        ASSERT_TRUE(s.ReadVector(x, y, z) && s.Read(after));
        // Each component is quantized to 16 bits of the magnitude m, so the tolerance grows with
        // m: for (-10, 0.5, 200) m is about 200.25 and the tolerance about 0.0067; for the zeroed
        // cases only the 1e-6 floor remains.
        float tolerance = std::sqrt(c.ex * c.ex + c.ey * c.ey + c.ez * c.ez) / 30000.0f + 1e-6f;
        EXPECT_NEAR(x, c.ex, tolerance);
        EXPECT_NEAR(y, c.ey, tolerance);
        EXPECT_NEAR(z, c.ez, tolerance);
        EXPECT_EQ(after, 0x5A);
    }
}

TEST(BitStream, VectorComponentsUseTheDocumentedScale) {
    BitStream s;
    s.WriteVector(0, 0, 2);  // m = 2, components (0, 0, 1)
    float m = 0;
    std::uint16_t u[3];
    // Reading the fields by hand fixes the layout: the magnitude as a float, then three 16-bit
    // values.
    ASSERT_TRUE(s.Read(m) && s.Read(u[0]) && s.Read(u[1]) && s.Read(u[2]));
    EXPECT_EQ(m, 2.0f);
    EXPECT_EQ(u[0], 32767);  // (0 + 1) * 32767.5, cut
    // (1 + 1) * 32767.5 = 65535, the top of the 16-bit range.
    EXPECT_EQ(u[2], 65535);
}

// Encodes with writer bound writeN, adds a 0xC3 sentinel byte, then decodes into a buffer of readN
// characters followed by four '#' guards; the sentinel must come next and the guards must survive.
// bits, when given, counts the encoding alone, without the sentinel. The result stops at the first
// NUL in the buffer.
std::string RoundTrip(const std::string& text, std::size_t writeN, std::size_t readN, std::size_t* bits = nullptr) {
    BitStream s;
    netkit::EncodeString(text.c_str(), writeN, s);
    s.Write(std::uint8_t{0xC3});
    if (bits) *bits = s.GetNumberOfBitsUsed() - 8;
    std::string buffer(readN + 4, '#');
    EXPECT_TRUE(netkit::DecodeString(buffer.data(), readN, s));
    std::uint8_t after = 0;
    EXPECT_TRUE(s.Read(after));
    EXPECT_EQ(after, 0xC3) << "the field after the text moved";
    EXPECT_EQ(buffer.substr(readN), "####") << "wrote past the buffer";
    return std::string(buffer.c_str());
}

TEST(StringCompressor, RoundTripsTexts) {
    // Covers the empty text, bytes above 0x7F, and a 200-character run.
    const std::string texts[] = {"", "a", "Player", "127.0.0.1", "Hello, World! 0123456789",
                                 "\x01\x7f\x80\xff tail", std::string(200, 'e')};
    for (const auto& t : texts) EXPECT_EQ(RoundTrip(t, 256, 256), t);
}

TEST(StringCompressor, BoundsTheTextOnBothSides) {
    EXPECT_EQ(RoundTrip("abcdefgh", 4, 256), "abc");     // the writer keeps N - 1
    EXPECT_EQ(RoundTrip("abcdefgh", 256, 4), "abc");     // the reader too, and skips the rest
    // A bound of 1 leaves room only for the terminator, and a bound of 0 keeps nothing either.
    EXPECT_EQ(RoundTrip("abcdefgh", 1, 256), "");
    EXPECT_EQ(RoundTrip("abcdefgh", 0, 256), "");
    // 17 characters plus the terminator fit within 24 on both sides.
    EXPECT_EQ(RoundTrip("seventeen chars!!", 24, 24), "seventeen chars!!");
}

// A reader that must not act on a cut text learns how long the text was.
TEST(StringCompressor, TellsHowManyCharactersWereSent) {
    // sent is the length the writer sent, 8 for "abcdefgh", even when the reader keeps only 3; a
    // readN of 9 holds all eight plus the terminator.
    const struct {
        const char* text;
        std::size_t readN;
        const char* read;
        std::size_t sent;
    } cases[] = {{"abcdefgh", 4, "abc", 8}, {"abcdefgh", 9, "abcdefgh", 8}, {"", 16, "", 0}};
    for (const auto& c : cases) {
        BitStream s;
        netkit::EncodeString(c.text, 256, s);
        char buffer[16];
        // Starting at 99 shows DecodeString writes 0 for the empty text.
        std::size_t sent = 99;
        ASSERT_TRUE(netkit::DecodeString(buffer, c.readN, s, &sent));
        EXPECT_STREQ(buffer, c.read);
        EXPECT_EQ(sent, c.sent) << c.text;
    }
}

TEST(StringCompressor, PadsToWholeBytesAndFrequentLettersAreShort) {
    for (const char* t : {"a", "ab", "abc", "Player", "z", "127.0.0.1"}) {
        BitStream s;
        netkit::EncodeString(t, 256, s);
        // The encoding begins with a compressed 16-bit count of the bits that follow.
        std::uint16_t bits = 0;
        ASSERT_TRUE(s.ReadCompressed(bits));
        // The count is a multiple of 8 and covers every remaining bit, so the coded letters are
        // padded to whole bytes.
        EXPECT_EQ(bits % 8, 0) << t;
        EXPECT_EQ(s.GetNumberOfUnreadBits(), bits) << t;
    }
    std::size_t common = 0, rare = 0;
    // Eight 'e' against eight 'Q'; the bit counts exclude RoundTrip's sentinel byte.
    RoundTrip("eeeeeeee", 256, 256, &common);
    RoundTrip("QQQQQQQQ", 256, 256, &rare);
    EXPECT_LT(common, rare);
}

// These bytes freeze the frequency table and the tree built from it: a client
// in another language checks itself against the same vectors.
TEST(StringCompressor, GoldenEncodings) {
    struct Case {
        const char* text;
        std::size_t bits;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"e", 14, {0xE2, 0xDC}},
        {"a b", 26, {0x84, 0x06, 0x3F, 0x40}},
        {"Player", 50, {0x8A, 0x1C, 0x6C, 0x12, 0x2F, 0x0E, 0x00}},
        {"127.0.0.1", 66, {0x8E, 0x0E, 0xCF, 0xB1, 0xD2, 0xDD, 0x2D, 0xD3, 0x80}},
    };
    for (const auto& c : cases) {
        BitStream s;
        netkit::EncodeString(c.text, 256, s);
        EXPECT_EQ(s.GetNumberOfBitsUsed(), c.bits) << c.text;
        // Compares every byte up to the used count, so the bits after the last used one in the
        // final byte are fixed as well.
        EXPECT_EQ(std::vector<unsigned char>(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed()), c.bytes) << c.text;
    }
}

TEST(StringCompressor, TruncatedStreamFailsAndChangesNothing) {
    BitStream full;
    netkit::EncodeString("a longer chat line", 256, full);
    // Drops the last byte, so the header promises more bits than remain.
    BitStream cut(full.GetData(), full.GetNumberOfBytesUsed() - 1);
    char buffer[32] = "untouched";
    // The decode fails without writing the buffer or moving the read offset.
    EXPECT_FALSE(netkit::DecodeString(buffer, sizeof buffer, cut));
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(cut.GetReadOffset(), 0u);
}

// Whatever a peer sends, the readers stay inside the stream.
TEST(BitStream, HostileBytesNeverReadPastTheEnd) {
    // A fixed-seed 64-bit linear congruential generator whose top byte is taken, so every run sees
    // the same byte sequence.
    std::uint64_t state = 12345;
    auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned char>(state >> 56);
    };
    for (int round = 0; round < 3000; ++round) {
        // Streams of 0 to 23 bytes.
        std::vector<unsigned char> bytes(next() % 24);
        for (auto& b : bytes) b = next();
        // Drops 0 to 7 trailing bits (none for an empty stream), so lengths are seldom whole
        // bytes.
        BitStream s = BitStream::FromBits(bytes.data(), bytes.size() * 8 - (bytes.empty() ? 0 : next() % 8));
        char text[24];
        std::uint32_t u32 = 0;
        float x, y, z;
        // Each turn picks a reader at random; a success must move the offset forward and a failure
        // must leave it, after which one bit is skipped so the loop always progresses and stops
        // once even that fails.
        while (s.GetNumberOfUnreadBits() > 0) {
            std::size_t before = s.GetReadOffset();
            bool any = false;
            switch (next() % 4) {
            case 0: any = s.ReadCompressed(u32); break;
            case 1: any = s.ReadVector(x, y, z); break;
            case 2:
                any = netkit::DecodeString(text, sizeof text, s);
                if (any) {
                    EXPECT_LT(strnlen(text, sizeof text), sizeof text);  // always terminated
                }
                break;
            case 3: any = s.Read(u32); break;
            }
            if (any) {
                EXPECT_GT(s.GetReadOffset(), before);
            } else {
                EXPECT_EQ(s.GetReadOffset(), before);
                if (!s.IgnoreBits(1)) break;
            }
            // The offset never passes the number of bits used.
            EXPECT_LE(s.GetReadOffset(), s.GetNumberOfBitsUsed());
        }
    }
}

}  // namespace
