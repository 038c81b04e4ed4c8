// Peer address (IPv4 << 16 | port) to a connection index, in one flat table
// with linear probing: every target of every send is looked up here, so a
// lookup is a multiply and a probe or two over contiguous memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace netkit {

class AddressIndex {
public:
    // Room for at most `entries` entries; empties the table.
    void Reserve(std::size_t entries) {
        std::size_t capacity = 16;
        while (capacity < 2 * entries) capacity *= 2;
        cells_.assign(capacity, Cell{});
        shift_ = 64;
        for (std::size_t c = capacity; c > 1; c /= 2) --shift_;
    }
    void Clear() { cells_.assign(cells_.size(), Cell{}); }

    // The index stored for key, or -1.
    int Find(std::uint64_t key) const {
        if (cells_.empty()) return -1;
        for (std::size_t i = Home(key);; i = Next(i)) {
            const Cell& c = cells_[i];
            if (c.index < 0) return -1;
            if (c.key == key) return c.index;
        }
    }

    // Stores or replaces; the table never holds more than Reserve's count.
    void Set(std::uint64_t key, int index) {
        std::size_t i = Home(key);
        while (cells_[i].index >= 0 && cells_[i].key != key) i = Next(i);
        cells_[i] = Cell{key, index};
    }

    void Erase(std::uint64_t key) {
        if (cells_.empty()) return;
        std::size_t i = Home(key);
        while (cells_[i].key != key || cells_[i].index < 0) {
            if (cells_[i].index < 0) return;
            i = Next(i);
        }
        // Pull later members of the probe run back, so no lookup stops early.
        for (std::size_t j = Next(i);; j = Next(j)) {
            if (cells_[j].index < 0) break;
            std::size_t home = Home(cells_[j].key);
            bool movable = i <= j ? (home <= i || home > j) : (home <= i && home > j);
            if (movable) {
                cells_[i] = cells_[j];
                i = j;
            }
        }
        cells_[i] = Cell{};
    }

private:
    struct Cell {
        std::uint64_t key = 0;
        int index = -1;
    };
    std::size_t Home(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    std::size_t Next(std::size_t i) const { return (i + 1) & (cells_.size() - 1); }

    std::vector<Cell> cells_;
    unsigned shift_ = 64;
};

}  // namespace netkit
