// SPDX-License-Identifier: GPL-3.0-or-later
// The game's answer to "could this deal have been won?", deal by deal: the
// search within the memory cap the game gives it, from the first position of
// each seed, on one core. One line a deal (seed, outcome, lowest and highest
// best score, positions, seconds), then the share answered exactly, the
// median, 99th percentile and slowest time, and the process's peak memory.
//
//   bench_answer FIRST LAST [MIB] [--today]
//
// --today runs the count-bounded search the game used before (2,000,000
// positions and 1,000,000 more for a win alone) beside it on each deal.
// Several jobs over parts of a range can be merged from their lines alone.

#include "cards.h"
#include "game.h"
#include "solver.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Figures {
    std::vector<double> seconds;
    int exact = 0, decided = 0;

    void add(const Verdict &v, double s)
    {
        seconds.push_back(s);
        decided += v.outcome != Verdict::Unsettled;
        exact += v.outcome == Verdict::Won || (v.outcome == Verdict::Lost && v.lowest == v.highest);
    }

    void print(const char *name)
    {
        std::sort(seconds.begin(), seconds.end());
        const std::size_t n = seconds.size();
        if (n == 0)
            return;
        double all = 0;
        for (double s : seconds)
            all += s;
        std::printf("%s: %zu deals, %d won or lost (%.2f %%), %d exact (%.2f %%); median %.3f s, "
                    "99th percentile %.2f s, slowest %.2f s, %.0f s in all\n",
                    name, n, decided, 100.0 * decided / double(n), exact, 100.0 * exact / double(n),
                    seconds[n / 2], seconds[(n * 99) / 100], seconds.back(), all);
    }
};

const char *outcome(const Verdict &v)
{
    return v.outcome == Verdict::Won ? "won" : v.outcome == Verdict::Lost ? "lost" : "open";
}

template <typename F> double timed(F f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_answer FIRST LAST [MIB] [--today]\n");
        return 2;
    }
    const unsigned first = unsigned(std::strtoul(argv[1], nullptr, 10));
    const unsigned last = unsigned(std::strtoul(argv[2], nullptr, 10));
    std::uint64_t mib = 256;
    bool today = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--today") == 0)
            today = true;
        else
            mib = std::strtoull(argv[i], nullptr, 10);
    }
    Figures capped, before;
    for (unsigned seed = first; seed <= last; ++seed) {
        SeedRandom(seed);
        Game game;
        game.NewGame();
        game.setView(nullptr);
        Verdict v;
        const double s = timed([&] { v = SolveWithin(game, mib << 20); });
        capped.add(v, s);
        std::printf("%u %s %d %d %llu %.4f", seed, outcome(v), v.lowest, v.highest,
                    static_cast<unsigned long long>(v.positions), s);
        if (today) {
            Verdict t;
            const double ts = timed([&] { t = Solve(game, 2'000'000); });
            before.add(t, ts);
            std::printf(" today %s %d %d %llu %.4f", outcome(t), t.lowest, t.highest,
                        static_cast<unsigned long long>(t.positions), ts);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("targets: every deal exact; median and 99th percentile under 1 s, slowest under "
                "30 s\n");
    capped.print("within the cap");
    if (today)
        before.print("2,000,000 positions");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory %.0f MiB\n", double(usage.ru_maxrss) / 1024.0);
    return 0;
}
