// SPDX-License-Identifier: GPL-3.0-or-later
// The table of the odds: the players' rows, then what the solver settled and
// how long a deal took it.

#include "report.h"

#include "chart.h"
#include "tally.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace odds {

// Fills one Tally per player from every deal, with the solver's own counts over solved deals only,
// then prints the rules line, the rows, the solver's summary and the timings; returns 1 only when
// the chart cannot be written, else 0.
int report(const std::vector<Deal> &deals, std::uint64_t budget, std::uint64_t retryBudget,
           const QString &plotFile)
{
    Tally random{"random", {}}, sensible{"sensible", {}}, expert{"expert", {}},
        solver{"solver", {}};
    std::vector<double> times;
    int won = 0, lost = 0, open = 0, exact = 0, solved = 0;
    double lowSum = 0, highSum = 0;
    for (const Deal &d : deals) {
        random.scores.push_back(d.random);
        sensible.scores.push_back(d.sensible);
        // A negative expert score or time means none was recorded, so that deal is left out of
        // that row or of the timings.
        if (d.expert >= 0)
            expert.scores.push_back(d.expert);
        if (d.seconds >= 0)
            times.push_back(d.seconds);
        // Deals not searched (a run without the solver) count in the players' rows only.
        if (!d.solved)
            continue;
        ++solved;
        const Verdict &v = d.verdict;
        won += v.outcome == Verdict::Won ? 1 : 0;
        lost += v.outcome == Verdict::Lost ? 1 : 0;
        open += v.outcome == Verdict::Unsettled ? 1 : 0;
        exact += v.lowest == v.highest ? 1 : 0;
        lowSum += v.lowest;
        highSum += v.highest;
        // An unsettled deal's lower score is only a bound, so it stays out of the solver's row; a
        // lost deal goes in with its lower figure.
        if (v.outcome != Verdict::Unsettled)
            solver.scores.push_back(v.lowest);
    }
    const int n = int(deals.size());
    // With no deals at all, the seed shown is 0.
    std::printf("%d deals from seed %u\n", n, n ? deals.front().seed : 0);
    if (solved) {
        // Cannot miss, as solved is above zero; the rules line is taken from this first solved
        // deal.
        const auto first =
            std::find_if(deals.begin(), deals.end(), [](const Deal &d) { return d.solved; });
        if (first->rules) {
            const Rules &r = *first->rules;
            std::string but;
            for (const auto &[freedom, text] :
                 {std::pair{r.keepBeaten, "a beaten card may stay"},
                  {r.dealAnyTime, "a deal at any time"},
                  {r.moveOnlyCard, "a column's only card may move"}}) {
                // With keepBeaten and moveOnlyCard set, `but` becomes "; but a beaten card may
                // stay, a column's only card may move".
                if (freedom)
                    but += (but.empty() ? "; but " : ", ") + std::string(text);
            }
            std::printf("rules: %s: every beaten card out at once, a deal only when nothing "
                        "more can be done, no column's only card moved%s; the players play "
                        "this game's own\n",
                        RulesName(r).c_str(), but.c_str());
        } else {
            std::printf("rules: this game's own\n");
        }
    }
    std::printf("player       won     95%% interval     mean   "
                "  0-7    8-15   16-23   24-31   32-39   40-47      48\n");
    random.print();
    sensible.print();
    if (!expert.scores.empty())
        expert.print();
    if (!solver.scores.empty())
        solver.print();
    if (solved) {
        std::printf("solver: %d won, %d lost, %d not settled", won, lost, open);
        if (budget)
            std::printf(" within %llu positions a search", static_cast<unsigned long long>(budget));
        // The retry budget is named only when it is larger, the same test that lets a deal be
        // searched again.
        if (budget && retryBudget > budget)
            std::printf(" (%llu for a deal searched again)",
                        static_cast<unsigned long long>(retryBudget));
        std::printf("; best score exact for %d deals, mean best score between %.2f and %.2f "
                    "(the row above takes the lower figure)\n",
                    exact, lowSum / solved, highSum / solved);
    }
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        // The index is rounded down: with 5 times, the median is times[2] and the 99th percentile
        // times[int(3.96)], times[3].
        auto at = [&](double q) { return times[std::size_t(q * double(times.size() - 1))]; };
        std::printf("one deal on one core: median %.3f s, 99th percentile %.3f s, "
                    "slowest %.2f s\n",
                    at(0.5), at(0.99), times.back());
    }
    if (!plotFile.isEmpty()) {
        std::vector<Tally> series{random, sensible};
        if (!expert.scores.empty())
            series.push_back(expert);
        if (!solver.scores.empty())
            series.push_back(solver);
        // The chart is given the count of all deals, not just those in each series.
        if (!plot(plotFile, series, n)) {
            std::fprintf(stderr, "odds: cannot write %s\n", qPrintable(plotFile));
            return 1;
        }
    }
    return 0;
}

} // namespace odds
