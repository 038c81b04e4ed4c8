// The password guard: per address, the times of its latest wrong passwords and its
// hold, in a bounded table whose idle records go as the network clock passes.
#include "netkit/password_guard.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "netkit/netkit.h"

namespace netkit {
namespace {

// Idle records are looked for at most this often, on an attempt.
constexpr std::uint32_t kSweepEveryMs = 1000;

struct Record {
    // A ring of the latest wrong passwords' times; once full, `next` is the oldest.
    std::array<std::uint32_t, PasswordGuard::kMaxTries> failures{};
    unsigned count = 0;
    unsigned next = 0;
    std::uint32_t lastFailure = 0;
    std::uint32_t holdStart = 0;
    std::uint32_t holdLength = 0;  // 0: not held since the record began
};

GuardRule Clamped(GuardRule r) {
    r.tries = std::min(r.tries, PasswordGuard::kMaxTries);
    r.windowMs = std::min(r.windowMs, PasswordGuard::kMaxSpanMs);
    r.holdMs = std::min(r.holdMs, PasswordGuard::kMaxSpanMs);
    r.holdMaxMs = std::max(std::min(r.holdMaxMs, PasswordGuard::kMaxSpanMs), r.holdMs);
    return r;
}

}  // namespace

struct PasswordGuard::Impl {
    mutable std::mutex mutex;
    GuardRule rule;
    std::size_t capacity = 0;
    std::unordered_map<std::uint32_t, Record> records;
    std::uint32_t lastSweep = 0;

    bool Off() const { return rule.tries == 0 || rule.windowMs == 0 || rule.holdMs == 0; }

    static bool Held(const Record& r, std::uint32_t now) {
        return r.holdLength != 0 && now - r.holdStart < r.holdLength;
    }
    // Held, or within holdMaxMs after the end of its last hold. Spans stay below
    // a day, so the unsigned differences never wrap.
    bool InRun(const Record& r, std::uint32_t now) const {
        std::uint32_t since = now - r.holdStart;
        return r.holdLength != 0 && (since < r.holdLength || since - r.holdLength < rule.holdMaxMs);
    }
    bool Idle(const Record& r, std::uint32_t now) const {
        return !InRun(r, now) && (r.count == 0 || now - r.lastFailure >= rule.windowMs);
    }

    void Sweep(std::uint32_t now) {
        lastSweep = now;
        std::erase_if(records, [&](const auto& entry) { return Idle(entry.second, now); });
    }

    // The record least at stake: one not held, with the oldest wrong password;
    // else the hold that ends first.
    void Evict(std::uint32_t now) {
        auto stake = [&](const Record& r) {
            bool held = Held(r, now);
            std::uint32_t key = held ? r.holdLength - (now - r.holdStart) : now - r.lastFailure;
            return std::make_tuple(held, held ? key : ~key);
        };
        auto victim = std::min_element(records.begin(), records.end(), [&](const auto& a, const auto& b) {
            return stake(a.second) < stake(b.second);
        });
        if (victim != records.end()) records.erase(victim);
    }

    Record* Insert(std::uint32_t address, std::uint32_t now) {
        if (capacity == 0) return nullptr;
        if (records.size() >= capacity) {
            Sweep(now);
            if (records.size() >= capacity) Evict(now);
        }
        return &records[address];
    }

    static std::uint32_t StartHold(Record& r, std::uint32_t now, std::uint32_t length) {
        r.holdStart = now;
        r.holdLength = length;
        r.count = 0;
        r.next = 0;
        return length;
    }

    // A wrong password from an address that is not held; the length of the hold it starts, or 0.
    std::uint32_t Wrong(Record& r, std::uint32_t now) {
        if (InRun(r, now)) {
            r.lastFailure = now;
            return StartHold(r, now, static_cast<std::uint32_t>(
                                         std::min<std::uint64_t>(2ull * r.holdLength, rule.holdMaxMs)));
        }
        if (r.holdLength != 0) r = Record{};  // quiet long enough: the doubling starts over
        r.lastFailure = now;
        r.failures[r.next] = now;
        r.next = (r.next + 1) % rule.tries;
        r.count = std::min(r.count + 1, rule.tries);
        if (r.count == rule.tries && now - r.failures[r.next] < rule.windowMs) return StartHold(r, now, rule.holdMs);
        return 0;
    }
};

PasswordGuard::PasswordGuard(const GuardRule& rule, std::size_t capacity) : impl_(std::make_unique<Impl>()) {
    impl_->rule = Clamped(rule);
    impl_->capacity = capacity;
}

PasswordGuard::~PasswordGuard() = default;

void PasswordGuard::SetRule(const GuardRule& rule) {
    std::lock_guard lock(impl_->mutex);
    impl_->rule = Clamped(rule);
    impl_->records.clear();
}

GuardRule PasswordGuard::Rule() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->rule;
}

PasswordGuard::Outcome PasswordGuard::Attempt(std::uint32_t address, const std::function<bool()>& check) {
    std::lock_guard lock(impl_->mutex);
    if (impl_->Off()) return {check(), 0};
    std::uint32_t now = GetTime();
    if (now - impl_->lastSweep >= kSweepEveryMs) impl_->Sweep(now);
    auto it = impl_->records.find(address);
    if (it != impl_->records.end() && Impl::Held(it->second, now)) return {};
    if (check()) {
        if (it != impl_->records.end()) impl_->records.erase(it);
        return {true, 0};
    }
    Record* r = it != impl_->records.end() ? &it->second : impl_->Insert(address, now);
    if (r == nullptr) return {};
    return {false, impl_->Wrong(*r, now)};
}

bool PasswordGuard::IsHeld(std::uint32_t address) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->records.find(address);
    return it != impl_->records.end() && Impl::Held(it->second, GetTime());
}

std::size_t PasswordGuard::Tracked() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->records.size();
}

}  // namespace netkit
