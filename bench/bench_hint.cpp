// SPDX-License-Identifier: GPL-3.0-or-later
// Hint: the time of a hint at every position of games of the sensible
// player, beside the expert player's own time for a choice at the same
// positions while the stock lasts. Run it on one core (bench/run.sh pins it):
//     bench_hint [GAMES]

#include "cards.h"
#include "expert.h"
#include "game.h"
#include "hint.h"
#include "players.h"
#include "smallsearch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void report(const char *what, std::vector<double> times)
{
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    auto at = [&](double q) { return times[std::size_t(q * double(times.size() - 1) + 0.5)]; };
    std::printf("%-28s %6zu positions: median %7.2f ms, 99th percentile %7.2f ms, slowest "
                "%7.2f ms\n",
                what, times.size(), 1e3 * at(0.5), 1e3 * at(0.99), 1e3 * times.back());
}

} // namespace

int main(int argc, char *argv[])
{
    const int games = argc > 1 ? std::atoi(argv[1]) : 200;
    std::vector<double> hint, hintStock, hintOut, expert;
    int nothing = 0;
    const auto start = Clock::now();
    for (int g = 1; g <= games; ++g) {
        SeedRandom(std::uint32_t(g));
        Game game;
        game.NewGame();
        for (;;) {
            auto t = Clock::now();
            const std::optional<Action> h = HintFor(game);
            const double s = secondsSince(t);
            hint.push_back(s);
            (game.Stock.empty() ? hintOut : hintStock).push_back(s);
            nothing += !h;
            if (!game.Stock.empty()) {
                std::mt19937 rng{std::uint32_t(g)}; // as PlayExpert would be given
                t = Clock::now();
                ExpertChoice(game, rng);
                expert.push_back(secondsSince(t));
            }
            const std::optional<Action> next = SensibleAction(game);
            if (!next)
                break;
            Apply(game, *next);
        }
    }
    std::printf("hint: %d games of the sensible player, every position, %.1f s in all\n", games,
                secondsSince(start));
    report("hint, every position", hint);
    report("hint, cards in the stock", hintStock);
    report("hint, the stock out", hintOut);
    report("expert's choice, same", expert);
    // Just after the last deal, played to there by throwing out whatever can
    // be thrown out and otherwise moving or dealing at random (the solver
    // tests' positions): more left to do once the stock is out than the
    // sensible player leaves.
    std::vector<double> lastDeal;
    for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
        const Game game = midGame(seed, 0);
        const auto t = Clock::now();
        HintFor(game);
        lastDeal.push_back(secondsSince(t));
    }
    report("hint, after a last deal", lastDeal);
    std::printf("%d positions with nothing left worth doing\n", nothing);
    std::sort(hint.begin(), hint.end());
    const double p99 = hint[std::size_t(0.99 * double(hint.size() - 1) + 0.5)];
    std::printf("hint: 99th percentile %.3f s, target 0.3 s: %s\n", p99,
                p99 <= 0.3 ? "met" : "MISSED");
    return p99 <= 0.3 ? 0 : 1;
}
