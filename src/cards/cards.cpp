#include "cards.h"

#include <chrono>
#include <random>

std::array<std::uint8_t, 52> CardUsed{};

namespace {
std::mt19937 &generator()
{
    static std::mt19937 gen{0};
    return gen;
}
} // namespace

int MakeCard(int value, int suit)
{
    return (value & 0xFF) * 4 + (suit & 0xFF);
}

std::uint16_t SplitCard(int code)
{
    std::uint16_t result = 0;
    for (int i = 0; i <= 12; ++i) {
        if (Between(code, 4 * i, 4 * i + 3))
            result = static_cast<std::uint16_t>((i << 8) | (code % 4));
    }
    return result;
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
        code = Random(52);
    } while (CardUsed[static_cast<std::size_t>(code)]);
    CardUsed[static_cast<std::size_t>(code)] = 1;
    return code;
}

void SeedRandom(std::uint32_t seed)
{
    generator().seed(seed);
}

void SeedRandomFromClock()
{
    using namespace std::chrono;
    const auto sinceMidnight = system_clock::now().time_since_epoch() % days(1);
    SeedRandom(static_cast<std::uint32_t>(duration_cast<milliseconds>(sinceMidnight).count()));
}

int Random(int m)
{
    // Reject the few raw values that would make the low residues more likely.
    const auto range = static_cast<std::uint32_t>(m);
    const std::uint32_t threshold = (0u - range) % range; // 2^32 mod range
    std::uint32_t raw;
    do {
        raw = static_cast<std::uint32_t>(generator()());
    } while (raw < threshold);
    return static_cast<int>(raw % range);
}
