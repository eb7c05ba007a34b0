// odds [DEALS] [FIRST-SEED] [BUDGET]: plays DEALS deals, dealt from the seeds
// FIRST-SEED, FIRST-SEED + 1, ..., through the rules, and prints for a random
// player, a sensible player and an exact solver that sees the stock's order
// the share of deals won with its 95% confidence interval, the mean score and
// the distribution of scores. The solver's search is shared between two
// threads; every win it claims is replayed through the rules. Its figures
// cover the deals it settled within BUDGET positions each (odds DEALS SEED
// BUDGET); the others are counted apart.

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
    const std::uint64_t budget = argc > 3 ? std::uint64_t(std::atoll(argv[3])) : 200000;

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

    solver.scores.assign(std::size_t(deals), 0);
    std::atomic<int> next{0};
    std::atomic<std::uint64_t> states{0};
    std::atomic<bool> wrong{false};
    const auto start = std::chrono::steady_clock::now();
    auto work = [&] {
        for (int i; (i = next++) < deals;) {
            std::vector<Action> line;
            std::uint64_t searched = 0;
            const int best = SolveBest(games[std::size_t(i)], budget, &line, &searched);
            states += searched;
            solver.scores[std::size_t(i)] = best;
            if (best == 48) {
                Game replay = games[std::size_t(i)];
                for (const Action &a : line)
                    Apply(replay, a);
                if (replay.Score != 48)
                    wrong = true;
            }
        }
    };
    std::thread helper(work);
    work();
    helper.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int unsettled = 0;
    Tally settled;
    for (int score : solver.scores) {
        if (score < 0)
            ++unsettled;
        else
            settled.scores.push_back(score);
    }
    if (wrong) {
        std::fprintf(stderr, "a win the solver claimed does not replay through the rules\n");
        return 1;
    }

    std::printf("%d deals from seed %u\n", deals, firstSeed);
    std::printf("player       won     95%% interval     mean   "
                "  0-7    8-15   16-23   24-31   32-39   40-47      48\n");
    random.print("random");
    sensible.print("sensible");
    if (!settled.scores.empty())
        settled.print("solver*"); // over the settled deals only
    int solverWins = 0;
    for (int score : settled.scores)
        solverWins += score == 48 ? 1 : 0;
    std::printf("solver*: over the %d of %d deals it settled; all deals: %.2f%% proven won, "
                "%.2f%% proven lost, %.2f%% not settled\n",
                int(settled.scores.size()), deals, 100.0 * solverWins / deals,
                100.0 * (int(settled.scores.size()) - solverWins) / deals,
                100.0 * unsettled / deals);
    std::printf("solver: %.1f deals/s on 2 threads (%.1f s, %.0f positions a deal); "
                "%d deals not settled within %llu positions each\n",
                deals / seconds, seconds, double(states) / deals, unsettled,
                static_cast<unsigned long long>(budget));
    return 0;
}
