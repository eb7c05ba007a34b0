// SPDX-License-Identifier: GPL-3.0-or-later
#include "cards.h"

#include <chrono>

std::array<std::uint8_t, 52> CardUsed{};

namespace {
// PCG32 (O'Neill's permuted congruential generator): small, fast and of good
// statistical quality; nothing in the game depends on the formula.
struct Pcg32 {
    std::uint64_t state = 0x853c49e6748fea9bULL;

    void seed(std::uint32_t s)
    {
        state = 0;
        next();
        state += 0x853c49e6748fea9bULL ^ s;
        next();
    }

    std::uint32_t next()
    {
        const std::uint64_t old = state;
        state = old * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
    }
};

Pcg32 &generator()
{
    static Pcg32 gen;
    return gen;
}

// A uniform integer in 0 .. range - 1: the few raw values that would make the
// low residues more likely are drawn again. Inline, so that a constant range
// divides by a constant.
inline int uniformBelow(Pcg32 &gen, std::uint32_t range)
{
    const std::uint32_t threshold = (0u - range) % range; // 2^32 mod range
    std::uint32_t raw;
    do {
        raw = gen.next();
    } while (raw < threshold);
    return static_cast<int>(raw % range);
}

inline int uniformBelow(std::uint32_t range)
{
    return uniformBelow(generator(), range);
}
} // namespace

int MakeCard(int value, int suit)
{
    return (value & 0xFF) * 4 + (suit & 0xFF);
}

std::uint16_t SplitCard(int code)
{
    // The rank index is the one i with 4i <= code <= 4i + 3; no i fits a code
    // outside the pack, which splits into 0.
    if (!Between(code, 0, 51))
        return 0;
    return static_cast<std::uint16_t>(((code / 4) << 8) | (code % 4));
}

bool Between(int v, int lo, int hi)
{
    return lo <= v && v <= hi;
}

bool DeckExhausted()
{
    for (std::uint8_t used : CardUsed) {
        if (!used)
            return false;
    }
    return true;
}

int DealCard()
{
    if (DeckExhausted())
        CardUsed.fill(0);
    int code;
    do {
        code = uniformBelow(52);
    } while (CardUsed[static_cast<std::size_t>(code)]);
    CardUsed[static_cast<std::size_t>(code)] = 1;
    return code;
}

void SeedRandom(std::uint32_t seed)
{
    generator().seed(seed);
}

std::uint32_t SeedRandomFromClock()
{
    using namespace std::chrono;
    const auto sinceMidnight = system_clock::now().time_since_epoch() % days(1);
    const auto seed =
        static_cast<std::uint32_t>(duration_cast<milliseconds>(sinceMidnight).count());
    SeedRandom(seed);
    return seed;
}

std::uint32_t RandomNumber()
{
    return generator().next();
}

SeededPack PackOf(std::uint32_t seed)
{
    // DealCard's steps on a fresh pack, with a generator and flags of its own.
    Pcg32 gen;
    gen.seed(seed);
    std::array<bool, 52> used{};
    SeededPack pack;
    for (int &card : pack.cards) {
        do {
            card = uniformBelow(gen, 52);
        } while (used[static_cast<std::size_t>(card)]);
        used[static_cast<std::size_t>(card)] = true;
    }
    pack.next = gen.next();
    return pack;
}

int Random(int m)
{
    return uniformBelow(static_cast<std::uint32_t>(m));
}
