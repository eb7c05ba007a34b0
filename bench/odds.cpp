// SPDX-License-Identifier: GPL-3.0-or-later
// odds [DEALS] [FIRST-SEED] [BUDGET]: plays DEALS deals, dealt from the seeds
// FIRST-SEED, FIRST-SEED + 1, ..., through the rules, and prints for a random
// player, a sensible player and an exact solver that sees the stock's order
// the share of deals won with its 95% confidence interval, the mean score and
// the distribution of scores. Two threads share the solver's work, taking the
// next unsolved deal in turn; every win it claims is replayed through the
// rules. Its row covers the deals it settled within BUDGET positions a search
// (3,000,000 unless given); the others are counted apart.

#include "cards.h"
#include "game.h"
#include "players.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Tally {
    std::vector<int> scores;

    void print(const char *player) const
    {
        const double n = double(scores.size());
        int wins = 0;
        double sum = 0;
        int buckets[7] = {};
        for (int s : scores) {
            wins += s == 48 ? 1 : 0;
            sum += s;
            ++buckets[s == 48 ? 6 : s / 8];
        }
        // Wilson's interval for a share.
        const double p = wins / n, z = 1.96;
        const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
        const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
        std::printf("%-9s %7.3f%%  [%6.3f%%, %6.3f%%]  %6.2f  ", player, 100 * p,
                    100 * std::max(0.0, centre - half), 100 * std::min(1.0, centre + half),
                    sum / n);
        for (int b : buckets)
            std::printf(" %6.2f%%", 100.0 * b / n);
        std::printf("\n");
    }
};

} // namespace

int main(int argc, char *argv[])
{
    const int deals = argc > 1 ? std::atoi(argv[1]) : 1000;
    const unsigned firstSeed = argc > 2 ? unsigned(std::atol(argv[2])) : 1;
    const std::uint64_t budget = argc > 3 ? std::uint64_t(std::atoll(argv[3])) : 3'000'000;

    std::vector<Game> games(static_cast<std::size_t>(deals));
    for (int i = 0; i < deals; ++i) {
        SeedRandom(firstSeed + unsigned(i));
        games[std::size_t(i)].NewGame();
    }

    Tally random, sensible, solver;
    for (int i = 0; i < deals; ++i) {
        Game g = games[std::size_t(i)];
        std::mt19937 rng(firstSeed + unsigned(i));
        PlayRandom(g, rng);
        random.scores.push_back(g.Score);
        g = games[std::size_t(i)];
        PlaySensible(g);
        sensible.scores.push_back(g.Score);
    }

    std::vector<Verdict> verdicts(static_cast<std::size_t>(deals));
    std::atomic<int> next{0};
    std::atomic<bool> wrong{false};
    const auto start = std::chrono::steady_clock::now();
    auto work = [&] {
        for (int i; (i = next++) < deals;) {
            Verdict &v = verdicts[std::size_t(i)];
            v = Solve(games[std::size_t(i)], budget);
            if (v.outcome == Verdict::Won)
                wrong = wrong || ScoreAfter(games[std::size_t(i)], v.winningLine) != 48;
        }
    };
    std::thread helper(work);
    work();
    helper.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (wrong) {
        std::fprintf(stderr, "a win the solver claimed does not replay through the rules\n");
        return 1;
    }

    int won = 0, lost = 0, open = 0, exact = 0;
    double lowSum = 0, highSum = 0, states = 0;
    for (const Verdict &v : verdicts) {
        won += v.outcome == Verdict::Won ? 1 : 0;
        lost += v.outcome == Verdict::Lost ? 1 : 0;
        open += v.outcome == Verdict::Unsettled ? 1 : 0;
        exact += v.lowest == v.highest ? 1 : 0;
        lowSum += v.lowest;
        highSum += v.highest;
        states += double(v.states);
        if (v.outcome != Verdict::Unsettled)
            solver.scores.push_back(v.lowest);
    }

    std::printf("%d deals from seed %u\n", deals, firstSeed);
    std::printf("player       won     95%% interval     mean   "
                "  0-7    8-15   16-23   24-31   32-39   40-47      48\n");
    random.print("random");
    sensible.print("sensible");
    if (!solver.scores.empty())
        solver.print("solver");
    std::printf("solver: %d won, %d lost, %d not settled within %llu positions a search; "
                "best score exact for %d deals, mean best score between %.2f and %.2f "
                "(the row above takes the lower figure)\n",
                won, lost, open, static_cast<unsigned long long>(budget), exact, lowSum / deals,
                highSum / deals);
    std::printf("solver: %.1f deals/s on 2 threads (%.1f s, %.0f positions a deal)\n",
                deals / seconds, seconds, states / deals);
    return 0;
}
