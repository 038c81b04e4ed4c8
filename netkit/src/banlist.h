// The ban list of a server endpoint: address patterns with '*', under a lock
// of its own so any thread may change it while the endpoint receives.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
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
    bool Matches(const char* address) const;
    // Cheap test taken for every datagram before the address is formatted.
    bool Empty() const { return count_.load(std::memory_order_acquire) == 0; }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
    std::atomic<std::size_t> count_{0};
};

}  // namespace netkit
