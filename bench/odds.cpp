// SPDX-License-Identifier: GPL-3.0-or-later
// The odds of this game: plays deals dealt from consecutive seeds through the
// rules, and prints for a random player, a sensible and an expert player
// (neither looks into the stock) and the exact solver, which sees the stock's
// order, the share of deals won with its 95% confidence interval, the mean
// score and the distribution of scores.
//
//   odds [DEALS] [FIRST-SEED] [BUDGET]
//   odds [--deals N] [--first-seed S] [--budget B] [--retry-budget R] [--out FILE]
//        [--plot FILE.svg]
//   odds --merge FILE... [--plot FILE.svg]
//   odds --no-solver ...   (the players only, to be merged with a solver's run)
//
// Two threads share the solver's work, taking the next deal in turn; every
// win it claims is replayed through the rules. Its row covers the deals it
// settled within BUDGET positions a search (25,000,000 unless given), or
// within R when searched again, one at a time once the rest are done,
// because the budget left them open or their best score a range (R is
// 100,000,000 when neither budget is given, none when only BUDGET is); one
// still open then is searched for a win alone with 2R, which rules a win out
// (its best score left a range) in far fewer positions. The others are
// counted apart. --out writes one JSON object a line per deal
// (seed, columns, stock, outcome, best, line, positions, the random, sensible
// and expert players' scores, and the solver's seconds on one core); --merge
// prints the table of any number of such files, a seed met again taking the
// later file's figures; --plot draws the players' best-score distributions as
// an SVG chart.
// While it works, a line on standard error tells how far it has got: rewritten
// in place on a terminal, else printed every ten seconds (--progress-every).

#include "cards.h"
#include "game.h"
#include "players.h"
#include "solver.h"

#include <QColor>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// One deal and what each player made of it.
struct Deal {
    unsigned seed = 0;
    std::vector<int> columns, stock;           // the four first cards; the stock in dealing order
    int random = 0, sensible = 0, expert = -1; // -1: not played
    Verdict verdict;
    double seconds = -1; // the solver's time on one core, -1 when not known
    bool solved = true;  // false: the players only (--no-solver)
};

struct Interval {
    double low, high;
};

// Wilson's interval for a share of `n`.
Interval wilson(double wins, double n)
{
    if (n <= 0)
        return {0, 1};
    const double p = wins / n, z = 1.96;
    const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
    const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

struct Tally {
    const char *player;
    std::vector<int> scores;

    double won() const
    {
        return double(std::count(scores.begin(), scores.end(), 48)) / double(scores.size());
    }

    void print() const
    {
        const double n = double(scores.size());
        double sum = 0;
        int buckets[7] = {};
        for (int s : scores) {
            sum += s;
            ++buckets[s == 48 ? 6 : s / 8];
        }
        const Interval i = wilson(won() * n, n);
        std::printf("%-9s %7.3f%%  [%6.3f%%, %6.3f%%]  %6.2f  ", player, 100 * won(), 100 * i.low,
                    100 * i.high, sum / n);
        for (int b : buckets)
            std::printf(" %6.2f%%", 100.0 * b / n);
        std::printf("\n");
    }
};

const char *outcomeName(Verdict::Outcome o)
{
    return o == Verdict::Won ? "won" : o == Verdict::Lost ? "lost" : "unsettled";
}

QJsonArray codes(const std::vector<int> &cards)
{
    QJsonArray out;
    for (int c : cards)
        out.append(c);
    return out;
}

std::vector<int> codesFrom(const QJsonValue &value)
{
    std::vector<int> out;
    for (const QJsonValue &c : value.toArray())
        out.push_back(c.toInt());
    return out;
}

QByteArray toJson(const Deal &d)
{
    QJsonObject o;
    o.insert("seed", qint64(d.seed));
    o.insert("columns", codes(d.columns));
    o.insert("stock", codes(d.stock));
    if (d.solved) {
        o.insert("outcome", outcomeName(d.verdict.outcome));
        o.insert("best", d.verdict.lowest);
        if (d.verdict.lowest != d.verdict.highest)
            o.insert("highest", d.verdict.highest);
        o.insert("line", QString::fromStdString(LineText(d.verdict.winningLine)));
        o.insert("positions", qint64(d.verdict.states));
    }
    o.insert("random", d.random);
    o.insert("sensible", d.sensible);
    if (d.expert >= 0)
        o.insert("expert", d.expert);
    if (d.seconds >= 0)
        o.insert("seconds", std::round(d.seconds * 1e4) / 1e4);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool fromJson(const QByteArray &text, Deal *d)
{
    const QJsonObject o = QJsonDocument::fromJson(text).object();
    if (!o.contains("seed") || !o.contains("stock"))
        return false;
    d->solved = o.contains("outcome");
    d->seed = unsigned(o.value("seed").toInteger());
    d->columns = codesFrom(o.value("columns"));
    d->stock = codesFrom(o.value("stock"));
    const QString outcome = o.value("outcome").toString();
    d->verdict.outcome = outcome == u"won"    ? Verdict::Won
                         : outcome == u"lost" ? Verdict::Lost
                                              : Verdict::Unsettled;
    d->verdict.lowest = o.value("best").toInt();
    d->verdict.highest = o.value("highest").toInt(d->verdict.lowest);
    d->verdict.winningLine = LineFromText(o.value("line").toString().toStdString());
    d->verdict.states = std::uint64_t(o.value("positions").toInteger());
    d->random = o.value("random").toInt();
    d->sensible = o.value("sensible").toInt();
    d->expert = o.value("expert").toInt(-1);
    d->seconds = o.value("seconds").toDouble(-1);
    return true;
}

// How far the work has got, on standard error.
class Progress
{
public:
    Progress(int total, double every) : m_total(total), m_every(every)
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
        const double rate = m_done / std::max(seconds, 1e-9);
        const int left = int(std::lround((m_total - m_done) / std::max(rate, 1e-9)));
        const Interval i = wilson(m_won, m_done);
        std::fprintf(stderr,
                     "%sodds: %d/%d deals, %.2f deals/s, %d:%02d:%02d left, won %.1f%% [%.1f%%, "
                     "%.1f%%]%s",
                     m_terminal ? "\r\033[K" : "", m_done, m_total, rate, left / 3600,
                     left / 60 % 60, left % 60, 100.0 * m_won / m_done, 100 * i.low, 100 * i.high,
                     m_terminal && m_done < m_total ? "" : "\n");
        std::fflush(stderr);
    }

    std::mutex m_mutex;
    int m_total, m_done = 0, m_won = 0;
    double m_every;
    bool m_terminal;
    std::chrono::steady_clock::time_point m_start, m_last;
};

// The best-score distribution of each player: score 0..48 along the bottom,
// the share of deals up the side, one line a player, its won share in the
// legend.
bool plot(const QString &file, const std::vector<Tally> &tallies, int deals)
{
    const QSize size(900, 560);
    const QRectF area(80, 40, 780, 440);
    QSvgGenerator svg;
    svg.setFileName(file);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(), size));
    svg.setTitle(QStringLiteral("Tarvik: best score per deal"));
    svg.setDescription(QStringLiteral("%1 deals").arg(deals));

    std::vector<std::array<double, 49>> shares;
    double top = 0;
    for (const Tally &t : tallies) {
        std::array<double, 49> s{};
        for (int score : t.scores)
            s[std::size_t(score)] += 1.0 / double(t.scores.size());
        for (double v : s)
            top = std::max(top, v);
        shares.push_back(s);
    }
    const double step = top > 0.4 ? 0.1 : top > 0.2 ? 0.05 : 0.02;
    top = std::max(step, std::ceil(top / step) * step);

    QPainter p;
    if (!p.begin(&svg))
        return false;
    p.fillRect(QRect(QPoint(), size), Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(area.bottomLeft(), area.bottomRight());
    p.drawLine(area.bottomLeft(), area.topLeft());
    auto x = [&](int score) { return area.left() + area.width() * score / 48.0; };
    auto y = [&](double share) { return area.bottom() - area.height() * share / top; };
    for (int score = 0; score <= 48; score += 8) {
        p.drawLine(QPointF(x(score), area.bottom()), QPointF(x(score), area.bottom() + 5));
        p.drawText(QRectF(x(score) - 20, area.bottom() + 8, 40, 18), Qt::AlignCenter,
                   QString::number(score));
    }
    for (double share = 0; share <= top + 1e-9; share += step) {
        p.drawLine(QPointF(area.left() - 5, y(share)), QPointF(area.left(), y(share)));
        p.drawText(QRectF(0, y(share) - 9, area.left() - 8, 18), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1 %").arg(100 * share, 0, 'f', 0));
    }
    p.drawText(QRectF(area.left(), area.bottom() + 28, area.width(), 20), Qt::AlignCenter,
               QStringLiteral("best score of the deal (48: won)"));
    p.drawText(QRectF(area.left(), 8, area.width(), 24), Qt::AlignCenter,
               QStringLiteral("Share of %1 deals by best score").arg(deals));

    const QColor colours[] = {QColor(150, 150, 150), QColor(30, 110, 200), QColor(220, 120, 0),
                              QColor(20, 150, 60)};
    for (std::size_t i = 0; i < tallies.size(); ++i) {
        QPolygonF line;
        for (int score = 0; score <= 48; ++score)
            line << QPointF(x(score), y(shares[i][std::size_t(score)]));
        p.setPen(QPen(colours[i % 4], 2));
        p.drawPolyline(line);
        const double ly = area.top() + 10 + 22 * double(i);
        p.drawLine(QPointF(area.left() + 20, ly), QPointF(area.left() + 50, ly));
        p.setPen(Qt::black);
        const QString legend = QStringLiteral("%1: %2 % won of %3 deals")
                                   .arg(QLatin1String(tallies[i].player))
                                   .arg(100 * tallies[i].won(), 0, 'f', 1)
                                   .arg(tallies[i].scores.size());
        p.drawText(QPointF(area.left() + 58, ly + 5), legend);
    }
    return p.end();
}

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
        if (d.expert >= 0)
            expert.scores.push_back(d.expert);
        if (d.seconds >= 0)
            times.push_back(d.seconds);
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
        if (v.outcome != Verdict::Unsettled)
            solver.scores.push_back(v.lowest);
    }
    const int n = int(deals.size());
    std::printf("%d deals from seed %u\n", n, n ? deals.front().seed : 0);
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
        if (budget && retryBudget > budget)
            std::printf(" (%llu for a deal searched again)",
                        static_cast<unsigned long long>(retryBudget));
        std::printf("; best score exact for %d deals, mean best score between %.2f and %.2f "
                    "(the row above takes the lower figure)\n",
                    exact, lowSum / solved, highSum / solved);
    }
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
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
        if (!plot(plotFile, series, n)) {
            std::fprintf(stderr, "odds: cannot write %s\n", qPrintable(plotFile));
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The chart's text needs fonts; nothing is shown.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    int deals = 1000;
    unsigned firstSeed = 1;
    std::uint64_t budget = 25'000'000;
    std::uint64_t retryBudget = 0;
    bool budgetGiven = false, retryGiven = false;
    double every = 10;
    bool solve = true;
    QString outFile, plotFile;
    QStringList merge;
    std::vector<std::string> positional;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&] { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == u"--deals")
            deals = value().toInt();
        else if (a == u"--first-seed")
            firstSeed = value().toUInt();
        else if (a == u"--budget") {
            budget = value().toULongLong();
            budgetGiven = true;
        } else if (a == u"--retry-budget") {
            retryBudget = value().toULongLong();
            retryGiven = true;
        }
        else if (a == u"--out")
            outFile = value();
        else if (a == u"--plot")
            plotFile = value();
        else if (a == u"--progress-every")
            every = value().toDouble();
        else if (a == u"--no-solver")
            solve = false;
        else if (a == u"--merge") {
            while (i + 1 < args.size() && !args[i + 1].startsWith(u"--"))
                merge << args[++i];
        } else if (!a.startsWith(u"--"))
            positional.push_back(a.toStdString());
        else {
            std::fprintf(stderr, "odds: unknown option %s\n", qPrintable(a));
            return 2;
        }
    }
    if (positional.size() > 0)
        deals = std::atoi(positional[0].c_str());
    if (positional.size() > 1)
        firstSeed = unsigned(std::atol(positional[1].c_str()));
    if (positional.size() > 2) {
        budget = std::uint64_t(std::atoll(positional[2].c_str()));
        budgetGiven = true;
    }
    // A budget given is the whole of it, unless a budget to search again with
    // is given too.
    if (!budgetGiven && !retryGiven)
        retryBudget = 100'000'000;

    if (!merge.isEmpty()) {
        // A seed met again takes the later file's solver verdict, when it has
        // one, and its players' scores.
        std::map<unsigned, Deal> bySeed;
        for (const QString &name : merge) {
            QFile f(name);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "odds: cannot read %s\n", qPrintable(name));
                return 1;
            }
            while (!f.atEnd()) {
                const QByteArray line = f.readLine().trimmed();
                Deal d;
                if (!line.isEmpty() && !fromJson(line, &d)) {
                    std::fprintf(stderr, "odds: not a deal in %s: %s\n", qPrintable(name),
                                 line.left(80).constData());
                    return 1;
                }
                if (line.isEmpty())
                    continue;
                const auto [at, fresh] = bySeed.try_emplace(d.seed, d);
                Deal &kept = at->second;
                if (fresh)
                    continue;
                if (d.solved) {
                    kept.solved = true;
                    kept.verdict = d.verdict;
                    kept.seconds = d.seconds;
                }
                kept.random = d.random;
                kept.sensible = d.sensible;
                if (d.expert >= 0)
                    kept.expert = d.expert;
            }
        }
        std::vector<Deal> all;
        for (auto &[seed, d] : bySeed)
            all.push_back(std::move(d));
        return report(all, 0, 0, plotFile);
    }

    std::vector<Deal> results(static_cast<std::size_t>(deals));
    std::vector<Game> games(static_cast<std::size_t>(deals));
    for (int i = 0; i < deals; ++i) {
        Deal &d = results[std::size_t(i)];
        d.seed = firstSeed + unsigned(i);
        SeedRandom(d.seed);
        Game &g = games[std::size_t(i)];
        g.NewGame();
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

    QFile out(outFile);
    if (!outFile.isEmpty() && !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "odds: cannot write %s\n", qPrintable(outFile));
        return 1;
    }
    Progress progress(deals, every);
    std::atomic<int> next{0};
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
        const double earlier = again ? d.seconds : 0;
        const auto began = std::chrono::steady_clock::now();
        d.verdict = solver(games[i], positions, {});
        d.verdict.states += before.states;
        if (d.verdict.outcome != Verdict::Won && before.lowest > d.verdict.lowest) {
            d.verdict.lowest = before.lowest;
            d.verdict.bestLine = before.bestLine;
        }
        d.seconds = earlier +
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (d.verdict.outcome == Verdict::Won)
            wrong = wrong || ScoreAfter(games[i], d.verdict.winningLine) != 48;
    };
    auto work = [&] {
        for (int i; (i = next++) < deals;) {
            Deal &d = results[std::size_t(i)];
            d.solved = solve;
            if (solve)
                search(std::size_t(i), budget, false, Solve);
            Game played = games[std::size_t(i)];
            std::mt19937 rng(d.seed);
            PlayExpert(played, rng);
            d.expert = played.Score;
            progress.done(d.verdict.outcome == Verdict::Won);
        }
    };
    std::thread helper(work);
    work();
    helper.join();
    // A deal the budget left open, or lost with its best score still a range,
    // is searched again once the rest are done, alone, with the larger budget:
    // one search at a time keeps the memory to that one search's.
    for (std::size_t i = 0; solve && retryBudget > budget && i < results.size(); ++i) {
        const Verdict &v = results[i].verdict;
        if (v.lowest == v.highest)
            continue;
        search(i, retryBudget, true, Solve);
        std::fprintf(stderr, "seed %u searched again: %s\n", results[i].seed,
                     outcomeName(results[i].verdict.outcome));
        // Still open: ruling a win out alone is much quicker than settling
        // the best score, which is then left a range.
        if (results[i].verdict.outcome == Verdict::Unsettled) {
            search(i, 2 * retryBudget, true, SolveForAWin);
            std::fprintf(stderr, "seed %u searched for a win alone: %s\n", results[i].seed,
                         outcomeName(results[i].verdict.outcome));
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (wrong) {
        std::fprintf(stderr, "a win the solver claimed does not replay through the rules\n");
        return 1;
    }
    if (out.isOpen()) {
        for (const Deal &d : results)
            out.write(toJson(d) + '\n');
        if (!out.flush()) {
            std::fprintf(stderr, "odds: cannot write %s\n", qPrintable(outFile));
            return 1;
        }
    }

    const int status = report(results, budget, retryBudget, plotFile);
    double states = 0;
    for (const Deal &d : results)
        states += double(d.verdict.states);
    if (solve)
        std::printf("solver: %.1f deals/s on 2 threads (%.1f s, %.0f positions a deal)\n",
                    deals / seconds, seconds, states / deals);
    return status;
}
