// SPDX-License-Identifier: GPL-3.0-or-later
// A job of the odds tool: the players and the solver on each deal, two
// threads taking the next deal in turn, each deal's line written as soon as
// it is settled, the deals left open searched again at the end.

#include "run.h"

#include "deal.h"
#include "expert.h"
#include "jsonlines.h"
#include "players.h"
#include "report.h"
#include "solver.h"
#include "tally.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include <unistd.h>

namespace odds {

namespace {

// How far the work has got, on standard error.
class Progress
{
public:
    Progress(std::size_t total, double every) : m_total(total), m_every(every)
    {
        m_terminal = isatty(STDERR_FILENO) != 0;
        m_start = std::chrono::steady_clock::now();
        m_last = m_start;
    }

    void done(bool won)
    {
        std::lock_guard lock(m_mutex);
        ++m_done;
        m_won += won ? 1 : 0;
        const auto now = std::chrono::steady_clock::now();
        const double since = std::chrono::duration<double>(now - m_last).count();
        if (m_done == m_total || since >= (m_terminal ? 0.25 : m_every)) {
            m_last = now;
            print(now);
        }
    }

private:
    void print(std::chrono::steady_clock::time_point now)
    {
        const double seconds = std::chrono::duration<double>(now - m_start).count();
        const double rate = double(m_done) / std::max(seconds, 1e-9);
        const long long left = std::llround(double(m_total - m_done) / std::max(rate, 1e-9));
        const Interval i = wilson(double(m_won), double(m_done));
        std::fprintf(
            stderr,
            "%sodds: %zu/%zu deals, %.2f deals/s, %lld:%02lld:%02lld left, won %.1f%% [%.1f%%, "
            "%.1f%%]%s",
            m_terminal ? "\r\033[K" : "", m_done, m_total, rate, left / 3600, left / 60 % 60,
            left % 60, 100.0 * double(m_won) / double(m_done), 100 * i.low, 100 * i.high,
            m_terminal && m_done < m_total ? "" : "\n");
        std::fflush(stderr);
    }

    std::mutex m_mutex;
    std::size_t m_total, m_done = 0, m_won = 0;
    double m_every;
    bool m_terminal;
    std::chrono::steady_clock::time_point m_start, m_last;
};

} // namespace

int mergeFiles(const Options &o)
{
    QStringList preferred;
    for (const QString &f : o.prefer)
        preferred << QFileInfo(f).absoluteFilePath();
    Table table;
    for (const QString &name : o.merge) {
        if (!readFile(name, table, preferred.contains(QFileInfo(name).absoluteFilePath())))
            return 1;
    }
    printDisagreements(table);
    if (table.open > 0) {
        std::fprintf(stderr, "odds: %d %s; --prefer FILE takes that file's records where they do\n",
                     table.open, table.open == 1 ? "seed disagrees" : "seeds disagree");
        return 1;
    }
    const std::vector<Deal> all = table.deals();
    if (all.empty()) {
        std::fprintf(stderr, "odds: no deals in the files merged\n");
        return 1;
    }
    return report(all, 0, 0, o.plotFile);
}

int runJob(const Options &o)
{
    // Resuming: the deals an earlier run of the job left in its file.
    Table earlier;
    qint64 keep = 0;
    const bool resuming = o.resume && QFileInfo::exists(o.outFile);
    if (resuming) {
        if (!readFile(o.outFile, earlier, false, &keep)) {
            std::fprintf(stderr, "odds: %s left as it is, not resumed\n", qPrintable(o.outFile));
            return 1;
        }
        if (earlier.rulesFrom.line > 0 && earlier.rules != o.rules) {
            std::fprintf(stderr,
                         "odds: %s holds deals searched under the rules %s, not %s: left as it "
                         "is, not resumed\n",
                         qPrintable(o.outFile), rulesText(earlier.rules).c_str(),
                         rulesText(o.rules).c_str());
            return 1;
        }
        if (!earlier.disagreements.empty()) {
            printDisagreements(earlier);
            std::fprintf(stderr, "odds: %s left as it is, not resumed\n", qPrintable(o.outFile));
            return 1;
        }
    }

    std::vector<Deal> results;
    std::vector<Game> games;
    try {
        results.reserve(std::size_t(o.deals));
        for (std::uint64_t k = 0; k < o.deals; ++k) {
            const unsigned seed = unsigned(o.firstSeed + k);
            const Deal *known = earlier.find(seed);
            if (!known || (o.solve && !known->solved))
                results.emplace_back().seed = seed;
        }
        games.resize(results.size());
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "odds: not enough memory for %llu deals\n",
                     static_cast<unsigned long long>(o.deals));
        return 1;
    }
    const std::size_t n = results.size();
    if (resuming)
        std::fprintf(stderr, "odds: %s holds %llu of the %llu deals; searching the other %zu\n",
                     qPrintable(o.outFile), static_cast<unsigned long long>(o.deals - n),
                     static_cast<unsigned long long>(o.deals), n);

    Output output;
    if (!o.outFile.isEmpty() && n > 0 && !output.open(o.outFile, resuming ? keep : 0))
        return 1;

    for (std::size_t i = 0; i < n; ++i) {
        Deal &d = results[i];
        Game &g = games[i];
        g = dealOf(d.seed);
        for (int k = 1; k <= 4; ++k)
            d.columns.push_back(g.column(k).front());
        d.stock.assign(g.Stock.begin(), g.Stock.end());
        Game played = g;
        std::mt19937 rng(d.seed);
        PlayRandom(played, rng);
        d.random = played.Score;
        played = g;
        PlaySensible(played);
        d.sensible = played.Score;
    }

    Progress progress(n, o.every);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> wrong{false};
    const auto start = std::chrono::steady_clock::now();
    // Searches deal i within `positions` with `solver` (Solve, or
    // SolveForAWin); a search again adds its positions and time to those of
    // the first, and keeps the higher score a line of the first reached.
    // Every win claimed is replayed.
    using Solver = Verdict (*)(const Game &, std::uint64_t, const std::function<bool()> &);
    auto search = [&](std::size_t i, std::uint64_t positions, bool again, Solver solver) {
        Deal &d = results[i];
        const Verdict before = again ? d.verdict : Verdict{};
        const double earlierSeconds = again ? d.seconds : 0;
        const auto began = std::chrono::steady_clock::now();
        d.verdict =
            o.rules ? SolveByRules(games[i], *o.rules, positions) : solver(games[i], positions, {});
        d.rules = o.rules;
        d.verdict.positions += before.positions;
        if (d.verdict.outcome != Verdict::Won && before.lowest > d.verdict.lowest) {
            d.verdict.lowest = before.lowest;
            d.verdict.bestLine = before.bestLine;
        }
        d.seconds = earlierSeconds +
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        d.wrong =
            d.verdict.outcome == Verdict::Won && ScoreAfter(games[i], d.verdict.winningLine) != 48;
        if (d.wrong) {
            wrong = true;
            std::fprintf(stderr,
                         "odds: seed %u: a win the solver claimed does not replay "
                         "through the rules\n",
                         d.seed);
        }
    };
    // A deal the budget left open, or lost with its best score still a range,
    // is searched again once the rest are done, alone, with the larger budget:
    // one search at a time keeps the memory to that one search's.
    auto searchAgain = [&](const Deal &d) {
        return d.solved && o.retryBudget > o.budget && d.verdict.lowest != d.verdict.highest;
    };
    // The lines go in in seed order: each once it and every deal before it
    // are settled, a deal to be searched again left for after that search.
    enum : unsigned char { Working, Settled, ToSearchAgain };
    std::vector<unsigned char> state(n, Working);
    std::size_t written = 0;
    std::mutex writing;
    auto settle = [&](std::size_t i) {
        std::lock_guard lock(writing);
        state[i] = searchAgain(results[i]) ? ToSearchAgain : Settled;
        for (; written < n && state[written] != Working; ++written) {
            if (state[written] == Settled && !results[written].wrong)
                output.write(results[written]);
        }
    };
    auto work = [&] {
        for (std::size_t i; !output.failed() && (i = next++) < n;) {
            Deal &d = results[i];
            d.solved = o.solve;
            if (o.solve)
                search(i, o.budget, false, Solve);
            // The expert plays this game's own rules, and takes its time:
            // left out beside the book's.
            if (!o.rules) {
                Game played = games[i];
                std::mt19937 rng(d.seed);
                PlayExpert(played, rng);
                d.expert = played.Score;
            }
            settle(i);
            progress.done(d.verdict.outcome == Verdict::Won);
        }
    };
    std::thread helper(work);
    work();
    helper.join();
    for (std::size_t i = 0; i < n && !output.failed(); ++i) {
        if (state[i] != ToSearchAgain)
            continue;
        search(i, o.retryBudget, true, Solve);
        std::fprintf(stderr, "seed %u searched again: %s\n", results[i].seed,
                     outcomeName(results[i].verdict.outcome));
        // Still open: ruling a win out alone is much quicker than settling
        // the best score, which is then left a range.
        if (results[i].verdict.outcome == Verdict::Unsettled) {
            search(i, 2 * o.retryBudget, true, SolveForAWin);
            std::fprintf(stderr, "seed %u searched for a win alone: %s\n", results[i].seed,
                         outcomeName(results[i].verdict.outcome));
        }
        if (!results[i].wrong)
            output.write(results[i]);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (output.failed())
        return 1;
    if (wrong) {
        std::fprintf(stderr, "a win the solver claimed does not replay through the rules\n");
        return 1;
    }

    // The table covers the whole job, the deals found in the file included.
    double positions = 0;
    for (const Deal &d : results)
        positions += double(d.verdict.positions);
    std::vector<Deal> all;
    all.reserve(std::size_t(o.deals));
    std::size_t r = 0;
    for (std::uint64_t k = 0; k < o.deals; ++k) {
        const unsigned seed = unsigned(o.firstSeed + k);
        if (r < n && results[r].seed == seed)
            all.push_back(std::move(results[r++]));
        else
            all.push_back(*earlier.find(seed));
    }
    const int status = report(all, o.budget, o.retryBudget, o.plotFile);
    if (o.solve && n > 0)
        std::printf("solver: %.1f deals/s on 2 threads (%.1f s, %.0f positions a deal)\n",
                    double(n) / seconds, seconds, positions / double(n));
    return status;
}

} // namespace odds
