// Huffman-coded strings: our character-frequency table, the tree built from it,
// and the string encoder and decoder.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "netkit/bitstream.h"

namespace netkit {
namespace {

// Weights per byte value, tuned for nicks, chat lines and dotted addresses.
// Every byte keeps a weight of at least 1 so any text can be coded; the tree
// and so the code depend on these numbers, so changing one changes the wire.
constexpr std::array<std::uint32_t, 256> MakeFrequencies() {
    std::array<std::uint32_t, 256> f{};
    for (auto& w : f) w = 1;
    constexpr std::pair<char, std::uint32_t> lower[] = {
        {'a', 600}, {'b', 110}, {'c', 220}, {'d', 320}, {'e', 900}, {'f', 160}, {'g', 160},
        {'h', 420}, {'i', 540}, {'j', 15},  {'k', 70},  {'l', 330}, {'m', 200}, {'n', 530},
        {'o', 580}, {'p', 140}, {'q', 10},  {'r', 450}, {'s', 500}, {'t', 650}, {'u', 220},
        {'v', 80},  {'w', 160}, {'x', 15},  {'y', 150}, {'z', 10}};
    for (auto [c, w] : lower) {
        f[static_cast<unsigned char>(c)] = w;
        f[static_cast<unsigned char>(c - 'a' + 'A')] = w / 6 + 4;
    }
    for (char d = '0'; d <= '9'; ++d) f[static_cast<unsigned char>(d)] = 120;
    f['0'] = f['1'] = 160;
    constexpr std::pair<char, std::uint32_t> other[] = {
        {' ', 1500}, {'.', 200}, {',', 80}, {'!', 40}, {'?', 40}, {'\'', 30}, {'-', 30},
        {'_', 30},   {':', 30},  {'/', 20}, {'[', 15}, {']', 15}, {'(', 10},  {')', 10},
        {'*', 10},   {'"', 10},  {'=', 10}, {'+', 10}, {'#', 10}, {'@', 10},  {'%', 5},
        {'&', 5}};
    for (auto [c, w] : other) f[static_cast<unsigned char>(c)] = w;
    return f;
}

struct Code {
    std::uint32_t bits = 0;  // the code, right-aligned, first bit most significant
    unsigned length = 0;
};

// Nodes 0-255 are the leaves in byte order, 256-510 the joins in the order made.
struct Tree {
    std::array<std::array<int, 2>, 511> child{};  // for joins only
    std::array<Code, 256> code{};
    int root = 0;

    Tree() {
        constexpr auto freq = MakeFrequencies();
        std::array<std::uint64_t, 511> weight{};
        std::array<bool, 511> open{};
        for (int i = 0; i < 256; ++i) {
            weight[i] = freq[i];
            open[i] = true;
        }
        // Join the two lightest open nodes, lower node number first on ties;
        // the first taken becomes the 0 branch.
        auto takeLightest = [&](int count) {
            int best = -1;
            for (int i = 0; i < count; ++i)
                if (open[i] && (best < 0 || weight[i] < weight[best])) best = i;
            open[best] = false;
            return best;
        };
        for (int next = 256; next < 511; ++next) {
            int a = takeLightest(next);
            int b = takeLightest(next);
            child[next] = {a, b};
            weight[next] = weight[a] + weight[b];
            open[next] = true;
        }
        root = 510;
        Assign(root, 0, 0);
    }

    void Assign(int node, std::uint32_t bits, unsigned length) {
        if (node < 256) {
            if (length > 32) std::abort();  // cannot happen with the table above
            code[node] = {bits, length};
            return;
        }
        Assign(child[node][0], bits << 1, length + 1);
        Assign(child[node][1], (bits << 1) | 1u, length + 1);
    }
};

const Tree& TheTree() {
    static const Tree tree;
    return tree;
}

}  // namespace

void EncodeString(const char* text, std::size_t maxLength, BitStream& out) {
    const Tree& tree = TheTree();
    BitStream code;
    for (std::size_t i = 0; text && maxLength > 0 && i < maxLength - 1 && text[i] != '\0'; ++i) {
        const Code& c = tree.code[static_cast<unsigned char>(text[i])];
        if (code.GetNumberOfBitsUsed() + c.length + 7 > 0xFFFF) break;  // the count is 16 bits
        code.WriteBits(c.bits, c.length);
    }
    // Pad with the head of a longer code: the reader walks into the tree and
    // runs out of bits before reaching a character, so nothing extra appears.
    unsigned gap = static_cast<unsigned>((8 - code.GetNumberOfBitsUsed() % 8) % 8);
    if (gap != 0) {
        for (const Code& c : tree.code) {
            if (c.length > gap) {
                code.WriteBits(c.bits >> (c.length - gap), gap);
                break;
            }
        }
    }
    out.WriteCompressed(static_cast<std::uint16_t>(code.GetNumberOfBitsUsed()));
    out.WriteStream(code);
}

bool DecodeString(char* buffer, std::size_t maxLength, BitStream& in, std::size_t* sentLength) {
    const std::size_t start = in.GetReadOffset();
    std::uint16_t bitCount = 0;
    if (!in.ReadCompressed(bitCount)) return false;
    if (in.GetNumberOfUnreadBits() < bitCount) {
        in.SetReadOffset(start);
        return false;
    }
    const Tree& tree = TheTree();
    std::string text;
    std::size_t sent = 0;
    int node = tree.root;
    for (std::uint16_t i = 0; i < bitCount; ++i) {
        std::uint32_t bit = 0;
        in.ReadBits(bit, 1);
        node = tree.child[node][bit];
        if (node < 256) {
            ++sent;
            if (maxLength > 0 && text.size() < maxLength - 1) text.push_back(static_cast<char>(node));
            node = tree.root;
        }
    }
    if (sentLength) *sentLength = sent;
    if (maxLength == 0) return true;
    std::fill(buffer, buffer + maxLength, '\0');
    std::copy(text.begin(), text.end(), buffer);
    return true;
}

}  // namespace netkit
