// PasswordGuard: slows password guessing. Wrong passwords are counted per IPv4
// address; an address that gives too many in a short time is held back, its
// further attempts refused unchecked, for a time that doubles while it goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace netkit {

// Times are milliseconds of the network clock (GetTime), so tests can drive them.
struct GuardRule {
    // This many wrong passwords from one address within windowMs start a hold.
    // 0 (or a window or hold of 0) never holds; above kMaxTries counts as kMaxTries.
    unsigned tries = 5;
    std::uint32_t windowMs = 60'000;
    // The first hold, and the longest one (a maximum below holdMs counts as holdMs).
    std::uint32_t holdMs = 60'000;
    std::uint32_t holdMaxMs = 900'000;
};

// The rule, with "it goes on" made precise:
// - A hold starts at the tries-th wrong password within windowMs (a sliding
//   window) and lasts holdMs. Every attempt during it fails without being
//   checked and leaves its end where it is.
// - After a hold the address stays on record for holdMaxMs: its first wrong
//   password in that time starts the next hold at once, twice as long as the
//   last, at most holdMaxMs.
// - A right password, or holdMaxMs after a hold without a wrong one, clears the
//   record: the next hold is holdMs again.
// At most `capacity` addresses are on record. Idle records are dropped as time
// passes; when the table is still full, a new address takes the place of the
// record least at stake (not held, oldest wrong password; else the hold that
// ends first). Safe from any thread.
class PasswordGuard {
public:
    static constexpr unsigned kMaxTries = 32;
    // Longer windows and holds count as one day.
    static constexpr std::uint32_t kMaxSpanMs = 86'400'000;
    static constexpr std::size_t kDefaultCapacity = 4096;

    struct Outcome {
        bool right = false;              // checked, and the password was right
        std::uint32_t holdStartedMs = 0;  // this attempt started a hold this long
    };

    explicit PasswordGuard(const GuardRule& rule = {}, std::size_t capacity = kDefaultCapacity);
    ~PasswordGuard();
    PasswordGuard(const PasswordGuard&) = delete;
    PasswordGuard& operator=(const PasswordGuard&) = delete;

    // A new rule; every record is dropped.
    void SetRule(const GuardRule& rule);
    GuardRule Rule() const;

    // One password attempt from address (IPv4 in network byte order, as in
    // PlayerID). A held address fails without check being called; otherwise
    // check says whether the password is right. check runs with the guard
    // locked and must not call it.
    Outcome Attempt(std::uint32_t address, const std::function<bool()>& check);

    bool IsHeld(std::uint32_t address) const;
    // Addresses on record now.
    std::size_t Tracked() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace netkit
