// SPDX-License-Identifier: GPL-3.0-or-later
// "Nowa gra do wygrania": the time to find a deal the solver proves won,
// over successive requests as a player makes them (each from the number
// after the deal the one before found), beside one call of the solver: a
// try's search for a win, and the end of game's full search of a deal.

#include "cards.h"
#include "solver.h"
#include "winnabledeal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Spread {
    double median, p90, slowest;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[v.size() * 9 / 10], v.back()};
}

} // namespace

int main(int argc, char *argv[])
{
    const int requests = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int fullSolves = argc > 2 ? std::atoi(argv[2]) : 50;
    // Another budget a try, to compare with the game's.
    const std::uint64_t budget =
        argc > 3 ? std::strtoull(argv[3], nullptr, 10) : WinnableDeal::Budget;
    // Every try's search, timed one by one, for the solver call beside.
    std::vector<double> tryTimes;
    const WinSearch timedSearch = [&](const Game &game, std::uint64_t budget,
                                      const std::function<bool()> &keepGoing) {
        const auto t0 = Clock::now();
        Verdict v = SolveForAWin(game, budget, keepGoing);
        tryTimes.push_back(ms(Clock::now() - t0));
        return v;
    };

    std::vector<double> times;
    std::vector<int> tries;
    int none = 0;
    std::uint32_t next = NumberAfter(43200000); // the "Nowa gra" after the deal of noon
    for (int r = 0; r < requests; ++r) {
        const auto t0 = Clock::now();
        const auto found = FindWinnableDeal(next, timedSearch, budget, WinnableDeal::Limit);
        times.push_back(ms(Clock::now() - t0));
        if (!found) {
            ++none;
            next = NumberAfter(next);
            continue;
        }
        tries.push_back(found->tries);
        next = NumberAfter(found->number);
    }
    const Spread t = spread(times);
    const Spread one = spread(tryTimes);
    std::sort(tries.begin(), tries.end());
    double meanTries = 0;
    for (int n : tries)
        meanTries += n;
    meanTries /= double(std::max<std::size_t>(1, tries.size()));
    std::printf("deal to win, %d requests (budget %llu positions a try): median %.1f ms, "
                "90th percentile %.1f ms, slowest %.1f ms; %.2f tries a request (most %d); "
                "%d found none\n",
                requests, static_cast<unsigned long long>(budget), t.median, t.p90, t.slowest,
                meanTries, tries.empty() ? 0 : tries.back(), none);
    std::printf("one try's search for a win, %zu tries: median %.2f ms, slowest %.1f ms\n",
                tryTimes.size(), one.median, one.slowest);

    // The end of a game asks Solve for the best score of the whole deal.
    std::vector<double> solveTimes;
    std::uint32_t number = 1;
    for (int d = 0; d < fullSolves; ++d, number = NumberAfter(number)) {
        const Game deal = DealOfNumber(number);
        const auto t0 = Clock::now();
        Solve(deal, 2'000'000);
        solveTimes.push_back(ms(Clock::now() - t0));
    }
    if (!solveTimes.empty()) {
        const Spread s = spread(solveTimes);
        std::printf("one full Solve of a deal (the end of game's analysis), %d deals: median "
                    "%.1f ms, slowest %.1f ms\n",
                    fullSolves, s.median, s.slowest);
    }
    return 0;
}
