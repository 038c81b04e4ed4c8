// Ban list entries and the rule by which an entry matches an address.
#include "banlist.h"

#include <algorithm>
#include <cstring>

namespace netkit {

bool BanEntryMatches(const std::string& entry, const char* address) {
    std::size_t i = 0;
    while (i < entry.size() && address[i] != '\0') {
        if (entry[i] != address[i]) return entry[i] == '*';
        ++i;
    }
    // One text ended: only equal texts match (a star past the end of the
    // address does not).
    return i == entry.size() && address[i] == '\0';
}

void BanList::Add(const char* address) {
    if (address == nullptr) return;
    std::size_t n = std::strlen(address);
    if (n == 0 || n > 15) return;
    std::lock_guard lock(mutex_);
    if (std::find(entries_.begin(), entries_.end(), address) != entries_.end()) return;
    entries_.emplace_back(address, n);
    count_.store(entries_.size(), std::memory_order_release);
}

void BanList::Remove(const char* address) {
    if (address == nullptr) return;
    std::lock_guard lock(mutex_);
    std::erase(entries_, std::string(address));
    count_.store(entries_.size(), std::memory_order_release);
}

void BanList::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    count_.store(0, std::memory_order_release);
}

bool BanList::Matches(const char* address) const {
    if (address == nullptr) return false;
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const std::string& e) { return BanEntryMatches(e, address); });
}

}  // namespace netkit
