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

bool BanList::Table::Add(const char* address) {
    if (address == nullptr) return false;
    std::size_t n = std::strlen(address);
    if (n == 0 || n > 15) return false;
    auto [it, added] = entries.emplace(address, n);
    if (!added) return false;
    std::size_t star = it->find('*');
    if (star != std::string::npos) starred[it->substr(0, star)].push_back(*it);
    return true;
}

void BanList::Add(const char* address) {
    std::lock_guard lock(mutex_);
    if (table_.Add(address)) count_.store(table_.entries.size(), std::memory_order_release);
}

void BanList::Remove(const char* address) {
    if (address == nullptr) return;
    std::lock_guard lock(mutex_);
    auto it = table_.entries.find(address);
    if (it == table_.entries.end()) return;
    std::size_t star = it->find('*');
    if (star != std::string::npos) {
        auto bucket = table_.starred.find(it->substr(0, star));
        std::erase(bucket->second, *it);
        if (bucket->second.empty()) table_.starred.erase(bucket);
    }
    table_.entries.erase(it);
    count_.store(table_.entries.size(), std::memory_order_release);
}

void BanList::Clear() {
    Table empty;
    std::lock_guard lock(mutex_);
    std::swap(table_, empty);
    count_.store(0, std::memory_order_release);
}

void BanList::Replace(const std::vector<std::string>& entries) {
    Table table;
    table.entries.reserve(entries.size());
    for (const std::string& e : entries) table.Add(e.c_str());
    {
        std::lock_guard lock(mutex_);
        std::swap(table_, table);
        count_.store(table_.entries.size(), std::memory_order_release);
    }
    // The old table is freed here, outside the lock.
}

bool BanList::Matches(const char* address) const {
    if (address == nullptr) return false;
    std::lock_guard lock(mutex_);
    if (table_.entries.empty()) return false;
    if (table_.entries.contains(address)) return true;
    if (table_.starred.empty()) return false;
    // An entry whose first '*' stands at k can match only an address longer
    // than k that starts with the entry's first k characters.
    std::size_t length = strnlen(address, 16);
    std::string prefix;
    for (std::size_t k = 0; k < length; ++k) {
        auto bucket = table_.starred.find(prefix);
        if (bucket != table_.starred.end() &&
            std::any_of(bucket->second.begin(), bucket->second.end(),
                        [&](const std::string& e) { return BanEntryMatches(e, address); }))
            return true;
        prefix += address[k];
    }
    return false;
}

}  // namespace netkit
