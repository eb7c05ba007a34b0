// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Card codes, dealing from one pack, and the program's random generator.
//
// A card code is rank index * 4 + suit index: rank 0 is the ace, 1 the two ...
// 12 the king; suits are clubs, diamonds, hearts, spades. The code is also the
// face number of the card-image library.

#include <array>
#include <cstdint>

// One flag per card code: nonzero once the card has been dealt from the pack.
extern std::array<std::uint8_t, 52> CardUsed;

// value * 4 + suit, each operand taken as its low 8 bits.
int MakeCard(int value, int suit);

// The number the rules compare: the rank index, but 14 for an ace (the
// highest card of its suit). Two is 1, the king 12.
constexpr int CardValue(int code)
{
    return code / 4 == 0 ? 14 : code / 4;
}

// Low byte: suit index; high byte: rank index (0 for the ace). Codes outside
// 0..51 give 0.
std::uint16_t SplitCard(int code);

// lo <= v <= hi.
bool Between(int v, int lo, int hi);

// True when every card of the pack has been dealt.
bool DeckExhausted();

// A card not dealt since CardUsed was last cleared; starts a fresh pack when
// the current one is used up.
int DealCard();

// The generator behind DealCard and every other random choice of the game.
// The program seeds it from the time of day, in milliseconds, which it
// returns; every later deal is seeded with a number drawn from it.
void SeedRandom(std::uint32_t seed);
std::uint32_t SeedRandomFromClock();

// A uniform number in 0 .. 4294967295, the next raw value of the generator.
std::uint32_t RandomNumber();

// The pack a fresh deal takes from `seed`: the 52 codes in the order DealCard
// gives them after SeedRandom(seed) and a cleared CardUsed, and the
// RandomNumber() drawn after them. Works on a generator of its own, so any
// thread may call it.
struct SeededPack {
    std::array<int, 52> cards{};
    std::uint32_t next = 0;
};
SeededPack PackOf(std::uint32_t seed);

// A uniform integer in 0 .. m - 1 (m >= 1), free of modulo bias.
int Random(int m);
