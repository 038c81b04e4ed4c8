// What the game client and the server agree on beyond the message layouts: the two
// join words that identify a compatible client build.
#pragma once

#include <cstdint>

constexpr uint32_t JOIN_WORD_1 = 0x4753564Du;
constexpr uint32_t JOIN_WORD_2 = 0x00010004u;

// "ConnectionRejected" reasons.
constexpr uint8_t REJECT_JOIN_WORDS = 1;
constexpr uint8_t REJECT_NICK = 2;

// Vehicle entry kind of a driver.
constexpr uint8_t ENTRY_DRIVER = 18;
