// The ban list of a server endpoint: address patterns with '*', under a lock
// of its own so any thread may change it while the endpoint receives. Adding,
// removing and matching cost the same however many entries there are.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace netkit {

// Whether a ban entry matches an address text: equal, or '*' in the entry at
// the first position where both still have a character and they differ.
bool BanEntryMatches(const std::string& entry, const char* address);

class BanList {
public:
    // Ignores an empty address, one above 15 characters, or one already listed.
    void Add(const char* address);
    // Removes the entry whose whole text equals address.
    void Remove(const char* address);
    void Clear();
    // The list becomes these entries (under the rules of Add). The new list is
    // built first and swapped in, so matching never waits for the building.
    void Replace(const std::vector<std::string>& entries);
    bool Matches(const char* address) const;
    // Cheap test taken for every datagram before the address is formatted.
    bool Empty() const { return count_.load(std::memory_order_acquire) == 0; }

private:
    // Every entry by its whole text, and the starred ones also under the text
    // before their first '*': an address is tested against the entries whose
    // prefix it starts with, at most 15 lookups.
    struct Table {
        std::unordered_set<std::string> entries;
        std::unordered_map<std::string, std::vector<std::string>> starred;
        bool Add(const char* address);
    };

    mutable std::mutex mutex_;
    Table table_;
    std::atomic<std::size_t> count_{0};
};

}  // namespace netkit
