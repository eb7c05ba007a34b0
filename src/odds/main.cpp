// SPDX-License-Identifier: GPL-3.0-or-later
// The odds of this game: plays deals dealt from consecutive seeds through the
// rules, and prints for a random player, a sensible and an expert player
// (neither looks into the stock) and the exact solver, which sees the stock's
// order, the share of deals won with its 95% confidence interval, the mean
// score and the distribution of scores.
//
//   odds [DEALS] [FIRST-SEED] [BUDGET]
//   odds [--deals N] [--first-seed S] [--budget B] [--retry-budget R]
//        [--out FILE [--resume]] [--plot FILE.svg]
//   odds --merge FILE... [--prefer FILE]... [--plot FILE.svg]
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
// counted apart.
//
// --out writes one JSON object a line per deal (seed, columns, stock,
// outcome, best, line, positions, the random, sensible and expert players'
// scores, and the solver's seconds on one core), each as soon as the deal is
// settled, in seed order, those searched again after their search; an
// earlier file is cut only when the first line goes in. --resume reads the
// file first, leaves out a last line cut off when a job was stopped, and
// searches only the seeds it lacks, adding their lines to it. --merge prints
// the table of any number of such files, once it has checked every line;
// two files that disagree on a seed stop it unless --prefer names the one
// to take. --plot draws the players' best-score distributions as an SVG
// chart. Arguments are checked before anything is read or written: a wrong
// one is named on one line, exit status 2.
// While it works, a line on standard error tells how far it has got: rewritten
// in place on a terminal, else printed every ten seconds (--progress-every).
// Everything it prints is the same in every locale.

#include "cards.h"
#include "expert.h"
#include "game.h"
#include "players.h"
#include "solver.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <new>
#include <optional>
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
    bool wrong = false;  // a win claimed that does not replay through the rules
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
        o.insert("positions", qint64(d.verdict.positions));
    }
    o.insert("random", d.random);
    o.insert("sensible", d.sensible);
    if (d.expert >= 0)
        o.insert("expert", d.expert);
    if (d.seconds >= 0)
        o.insert("seconds", std::round(d.seconds * 1e4) / 1e4);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The deal the game deals from `seed`.
Game dealOf(unsigned seed)
{
    SeedRandom(seed);
    Game game;
    game.NewGame();
    return game;
}

// The whole number `value` holds within lo..hi (lo >= 0), else -1.
double wholeIn(const QJsonValue &value, double lo, double hi)
{
    if (!value.isDouble())
        return -1;
    const double v = value.toDouble();
    return v >= lo && v <= hi && v == std::floor(v) ? v : -1;
}

// Reads one line of a file of the tool's into `d`, and checks that it could
// have come from it: the seed's own pack, scores in range, an outcome its
// best score agrees with, a won line that wins the deal through the rules.
// Returns what is wrong in words of its own, never the line's bytes; empty
// when nothing is.
std::string readRecord(const QByteArray &text, Deal *d)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return "not JSON (" + error.errorString().toStdString() + " at byte " +
               std::to_string(error.offset + 1) + ")";
    if (!doc.isObject())
        return "not a JSON object";
    const QJsonObject o = doc.object();
    const double seed = wholeIn(o.value("seed"), 0, 4294967295.0);
    if (seed < 0)
        return "no seed from 0 to 4294967295";
    d->seed = unsigned(seed);
    auto cards = [&](const char *key, qsizetype count, std::vector<int> *out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isArray() || v.toArray().size() != count)
            return false;
        out->clear();
        for (const QJsonValue &c : v.toArray()) {
            const double code = wholeIn(c, 0, 51);
            if (code < 0)
                return false;
            out->push_back(int(code));
        }
        return true;
    };
    if (!cards("columns", 4, &d->columns))
        return "no columns of 4 card codes";
    if (!cards("stock", 48, &d->stock))
        return "no stock of 48 card codes";
    std::array<bool, 52> seen{};
    for (const std::vector<int> *pile : {&d->columns, &d->stock}) {
        for (int c : *pile) {
            if (seen[std::size_t(c)])
                return "not one pack: a card comes twice";
            seen[std::size_t(c)] = true;
        }
    }
    const Game deal = dealOf(d->seed);
    for (int k = 1; k <= 4; ++k) {
        if (deal.column(k).front() != d->columns[std::size_t(k - 1)])
            return "not the deal of seed " + std::to_string(d->seed);
    }
    if (!std::equal(deal.Stock.begin(), deal.Stock.end(), d->stock.begin()))
        return "not the deal of seed " + std::to_string(d->seed);

    // A score 0..48 under `key`; false when present and not one, or missing
    // and needed.
    auto score = [&](const char *key, int *out, bool needed) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return !needed;
        const double s = wholeIn(v, 0, 48);
        *out = int(s);
        return s >= 0;
    };
    d->expert = -1;
    if (!score("random", &d->random, true) || !score("sensible", &d->sensible, true) ||
        !score("expert", &d->expert, false))
        return "a player's score not from 0 to 48";
    d->seconds = -1;
    if (o.contains("seconds")) {
        const double s = o.value("seconds").toDouble(-1);
        if (!(s >= 0 && std::isfinite(s)))
            return "seconds not a time";
        d->seconds = s;
    }
    d->solved = o.contains("outcome");
    if (!d->solved) {
        for (const char *key : {"best", "highest", "line", "positions"}) {
            if (o.contains(QLatin1String(key)))
                return std::string(key) + " without an outcome";
        }
        return {};
    }

    Verdict &v = d->verdict;
    v = Verdict{};
    const QString outcome = o.value("outcome").toString();
    if (outcome == u"won")
        v.outcome = Verdict::Won;
    else if (outcome == u"lost")
        v.outcome = Verdict::Lost;
    else if (outcome != u"unsettled")
        return "outcome not won, lost or unsettled";
    if (!score("best", &v.lowest, true))
        return "no best score from 0 to 48";
    v.highest = v.lowest;
    if (!score("highest", &v.highest, false) || v.highest < v.lowest)
        return "highest not from the best score to 48";
    if (o.contains("positions")) {
        const double positions = wholeIn(o.value("positions"), 0, 9007199254740992.0);
        if (positions < 0)
            return "positions not a whole number";
        v.positions = std::uint64_t(positions);
    }
    if (!o.value("line").isString())
        return "no line";
    const std::string line = o.value("line").toString().toStdString();
    const std::string best = std::to_string(v.lowest), highest = std::to_string(v.highest);
    switch (v.outcome) {
    case Verdict::Won: {
        if (v.highest != 48 || v.lowest != 48)
            return "won with a best score of " + best;
        v.winningLine = LineFromText(line);
        if (LineText(v.winningLine) != line)
            return "its line is not actions d1-d4, m1-m4 and s";
        const int reaches = ScoreAfter(deal, v.winningLine);
        if (reaches != 48)
            return "its winning line reaches " + std::to_string(reaches) + ", not 48";
        break;
    }
    case Verdict::Lost:
        if (v.highest == 48)
            return "lost with a best score up to 48";
        break;
    case Verdict::Unsettled:
        if (v.lowest == 48 || v.highest != 48)
            return "unsettled with its best score from " + best + " to " + highest;
        break;
    }
    if (v.outcome != Verdict::Won && !line.empty())
        return "a line for a deal not won";
    return {};
}

// Where a record was read.
struct Source {
    QString file;
    long line = 0;
    bool preferred = false; // --prefer: its file wins a disagreement
};

std::string where(const Source &s)
{
    return s.file.toStdString() + " line " + std::to_string(s.line);
}

// What a record says of its deal, for a disagreement.
std::string says(const Deal &d)
{
    const Verdict &v = d.verdict;
    if (v.outcome == Verdict::Won)
        return "won";
    std::string text = v.outcome == Verdict::Lost ? "lost, best " : "unsettled, best ";
    text += std::to_string(v.lowest);
    if (v.highest != v.lowest)
        text += "-" + std::to_string(v.highest);
    return text;
}

// What two records of one deal say that cannot both be true: best scores
// that leave no score both allow, or players' scores that differ. Empty when
// they agree; a range and a figure within it agree.
std::string difference(const Deal &a, const Deal &b)
{
    std::string out;
    auto add = [&](const std::string &what) { out += (out.empty() ? "" : "; ") + what; };
    if (a.solved && b.solved &&
        (a.verdict.highest < b.verdict.lowest || b.verdict.highest < a.verdict.lowest))
        add(says(a) + " against " + says(b));
    auto player = [&](const char *name, int x, int y) {
        if (x != y)
            add(std::string(name) + " player " + std::to_string(x) + " against " +
                std::to_string(y));
    };
    player("random", a.random, b.random);
    player("sensible", a.sensible, b.sensible);
    if (a.expert >= 0 && b.expert >= 0)
        player("expert", a.expert, b.expert);
    return out;
}

// The deals of any number of files, one a seed.
class Table
{
public:
    // A seed met again keeps what both records know: the narrower of their
    // best scores' ranges, a win when one has it, the later record's
    // players' scores, positions and time. Records that cannot both be true
    // are a disagreement: the preferred file's is kept when just one of the
    // two is preferred, else the later, and the disagreement stays open.
    void add(const Deal &d, const Source &from)
    {
        const auto [at, fresh] = m_bySeed.try_emplace(d.seed, Entry{d, from});
        if (fresh)
            return;
        Entry &kept = at->second;
        const std::string differ = difference(kept.deal, d);
        if (!differ.empty()) {
            const bool keepOld = kept.from.preferred && !from.preferred;
            const bool settled = keepOld || (from.preferred && !kept.from.preferred);
            disagreements.push_back(
                "seed " + std::to_string(d.seed) + ": " + where(kept.from) + " and " + where(from) +
                " disagree: " + differ +
                (settled ? " (" + (keepOld ? kept.from : from).file.toStdString() + " taken)"
                         : ""));
            open += settled ? 0 : 1;
            if (!keepOld)
                kept = Entry{d, from};
            return;
        }
        Deal &k = kept.deal;
        if (d.solved) {
            Verdict v = d.verdict;
            if (k.solved && k.verdict.outcome == Verdict::Won)
                v = k.verdict;
            else if (k.solved && v.outcome != Verdict::Won) {
                v.lowest = std::max(v.lowest, k.verdict.lowest);
                v.highest = std::min(v.highest, k.verdict.highest);
                v.outcome = v.highest < 48 ? Verdict::Lost : Verdict::Unsettled;
            }
            k.verdict = v;
            k.solved = true;
            k.seconds = d.seconds;
        }
        if (d.expert >= 0)
            k.expert = d.expert;
        kept.from = from;
    }

    const Deal *find(unsigned seed) const
    {
        const auto at = m_bySeed.find(seed);
        return at == m_bySeed.end() ? nullptr : &at->second.deal;
    }

    // Every deal, in seed order.
    std::vector<Deal> deals() const
    {
        std::vector<Deal> all;
        all.reserve(m_bySeed.size());
        for (const auto &[seed, entry] : m_bySeed)
            all.push_back(entry.deal);
        return all;
    }

    std::vector<std::string> disagreements;
    int open = 0; // disagreements no preferred file settles

private:
    struct Entry {
        Deal deal;
        Source from;
    };
    std::map<unsigned, Entry> m_bySeed;
};

// Reads every record of `name` into `table`; false after naming the file and
// line of the first it cannot read. With `kept`, a last line without its end
// of line, which a job stopped while writing leaves, is left out with a
// warning, and *kept is the length of what comes before it.
bool readFile(const QString &name, Table &table, bool preferred, qint64 *kept = nullptr)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "odds: cannot read %s: %s\n", qPrintable(name),
                     qPrintable(f.errorString()));
        return false;
    }
    const QByteArray all = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        std::fprintf(stderr, "odds: cannot read %s: %s\n", qPrintable(name),
                     qPrintable(f.errorString()));
        return false;
    }
    long number = 0;
    for (qsizetype at = 0; at < all.size();) {
        ++number;
        const qsizetype end = all.indexOf('\n', at);
        const QByteArray line = all.mid(at, (end < 0 ? all.size() : end) - at).trimmed();
        if (end < 0 && kept) {
            if (!line.isEmpty())
                std::fprintf(stderr,
                             "odds: %s line %ld is cut off: left out, its deal searched again\n",
                             qPrintable(name), number);
            *kept = at;
            return true;
        }
        at = end < 0 ? all.size() : end + 1;
        if (line.isEmpty())
            continue;
        Deal d;
        const std::string wrong = readRecord(line, &d);
        if (!wrong.empty()) {
            std::fprintf(stderr, "odds: %s line %ld: %s\n", qPrintable(name), number,
                         wrong.c_str());
            return false;
        }
        table.add(d, {name, number, preferred});
    }
    if (kept)
        *kept = all.size();
    return true;
}

// Prints the disagreements, at most twenty of them.
void printDisagreements(const Table &table)
{
    const std::size_t shown = std::min<std::size_t>(table.disagreements.size(), 20);
    for (std::size_t i = 0; i < shown; ++i)
        std::fprintf(stderr, "odds: %s\n", table.disagreements[i].c_str());
    if (shown < table.disagreements.size())
        std::fprintf(stderr, "odds: and %zu seeds more\n", table.disagreements.size() - shown);
}

// The per-deal file. Opened before the work starts, so that a place that
// cannot be written is known at once, it keeps what it holds up to `keep`
// bytes (0 unless resuming) and all of it until the first deal is settled;
// each deal's line goes in and is flushed as soon as it is written.
class Output
{
public:
    bool open(const QString &name, qint64 keep)
    {
        m_file.setFileName(name);
        m_keep = keep;
        if (m_file.open(QIODevice::WriteOnly | QIODevice::Append))
            return true;
        std::fprintf(stderr, "odds: cannot write %s: %s\n", qPrintable(name),
                     qPrintable(m_file.errorString()));
        return false;
    }

    // False once a line could not be written.
    bool write(const Deal &d)
    {
        if (!m_file.isOpen() || m_failed)
            return !m_failed;
        if (!m_started) {
            m_started = true;
            if (m_file.size() > m_keep && !m_file.resize(m_keep))
                return fail();
        }
        const QByteArray line = toJson(d) + '\n';
        if (m_file.write(line) != line.size() || !m_file.flush())
            return fail();
        return true;
    }

    bool failed() const { return m_failed; }

private:
    bool fail()
    {
        m_failed = true;
        std::fprintf(stderr, "odds: cannot write %s: %s\n", qPrintable(m_file.fileName()),
                     qPrintable(m_file.errorString()));
        return false;
    }

    QFile m_file;
    qint64 m_keep = 0;
    bool m_started = false;
    std::atomic<bool> m_failed{false};
};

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

// A command-line argument as it may be shown: quoted, at most 40 bytes, any
// byte that is not printable ASCII written as \xNN.
std::string shown(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::string out = "\"";
    for (const char c : bytes.left(40)) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && u != '"' && u != '\\') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        }
    }
    return out + (bytes.size() > 40 ? "...\"" : "\"");
}

// A whole number written in decimal digits alone, lo..hi.
std::optional<std::uint64_t> wholeNumber(const QString &text, std::uint64_t lo, std::uint64_t hi)
{
    const QByteArray digits = text.toLatin1();
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    std::uint64_t v = 0;
    const auto [end, error] = std::from_chars(digits.begin(), digits.end(), v);
    if (error != std::errc() || end != digits.end() || v < lo || v > hi)
        return {};
    return v;
}

// Seconds written as digits with or without a fraction (a full stop and more
// digits), 0..86400.
std::optional<double> seconds(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    const QByteArray digits = text.toLatin1();
    double v = 0;
    if (!form.match(text).hasMatch() ||
        std::from_chars(digits.begin(), digits.end(), v).ec != std::errc() || v > 86400)
        return {};
    return v;
}

constexpr std::uint64_t LastSeed = 4294967295u;
constexpr std::uint64_t MostPositions = std::uint64_t(1) << 62;

struct Options {
    std::uint64_t deals = 1000;
    unsigned firstSeed = 1;
    std::uint64_t budget = 25'000'000, retryBudget = 0;
    double every = 10;
    bool solve = true, resume = false;
    QString outFile, plotFile;
    QStringList merge, prefer;
};

// Reads the command line into `o`; 0, or 2 after one line on what is wrong.
int parse(int argc, char *argv[], Options &o)
{
    auto usage = [](const std::string &what) {
        std::fprintf(stderr, "odds: %s\n", what.c_str());
        return 2;
    };
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    QStringList given, positional;
    QString dealsName = QStringLiteral("--deals"), seedName = QStringLiteral("--first-seed");
    bool budgetGiven = false, retryGiven = false, merging = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (!a.startsWith(u"--")) {
            positional << a;
            continue;
        }
        if (a == u"--no-solver" || a == u"--resume") {
            if (a == u"--resume")
                o.resume = true;
            else
                o.solve = false;
            given << a;
            continue;
        }
        if (a == u"--merge") {
            merging = true;
            while (i + 1 < args.size() && !args[i + 1].startsWith(u"--"))
                o.merge << args[++i];
            continue;
        }
        static const QStringList withValue{"--deals",          "--first-seed", "--budget",
                                           "--retry-budget",   "--out",        "--plot",
                                           "--progress-every", "--prefer"};
        if (!withValue.contains(a))
            return usage("unknown option " + shown(a));
        if (i + 1 == args.size() || args[i + 1].startsWith(u"--"))
            return usage(a.toStdString() + " wants a value");
        const QString v = args[++i];
        const std::string bad = a.toStdString() + ": " + shown(v) + " is not ";
        if (a != u"--plot" && a != u"--prefer")
            given << a;
        if (a == u"--deals") {
            const auto n = wholeNumber(v, 1, LastSeed + 1);
            if (!n)
                return usage(bad + "a whole number of deals from 1 to 4294967296");
            o.deals = *n;
        } else if (a == u"--first-seed") {
            const auto n = wholeNumber(v, 0, LastSeed);
            if (!n)
                return usage(bad + "a seed from 0 to 4294967295");
            o.firstSeed = unsigned(*n);
        } else if (a == u"--budget" || a == u"--retry-budget") {
            const bool retry = a == u"--retry-budget";
            const auto n = wholeNumber(v, retry ? 0 : 1, MostPositions);
            if (!n)
                return usage(bad + "a whole number of positions from " + (retry ? "0" : "1") +
                             " to 4611686018427387904");
            (retry ? o.retryBudget : o.budget) = *n;
            (retry ? retryGiven : budgetGiven) = true;
        } else if (a == u"--progress-every") {
            const auto s = seconds(v);
            if (!s)
                return usage(bad + "a number of seconds from 0 to 86400");
            o.every = *s;
        } else if (v.isEmpty()) {
            return usage(a.toStdString() + " wants a file name");
        } else if (a == u"--out") {
            o.outFile = v;
        } else if (a == u"--plot") {
            o.plotFile = v;
        } else {
            o.prefer << v;
        }
    }

    // odds [DEALS] [FIRST-SEED] [BUDGET]
    if (positional.size() > 3)
        return usage("too many arguments: " + shown(positional[3]) + " after DEALS SEED BUDGET");
    if (!positional.isEmpty()) {
        dealsName = QStringLiteral("DEALS");
        const auto n = wholeNumber(positional[0], 1, LastSeed + 1);
        if (!n)
            return usage("DEALS: " + shown(positional[0]) +
                         " is not a whole number of deals from 1 to 4294967296");
        o.deals = *n;
    }
    if (positional.size() > 1) {
        seedName = QStringLiteral("SEED");
        const auto n = wholeNumber(positional[1], 0, LastSeed);
        if (!n)
            return usage("SEED: " + shown(positional[1]) + " is not a seed from 0 to 4294967295");
        o.firstSeed = unsigned(*n);
    }
    if (positional.size() > 2) {
        const auto n = wholeNumber(positional[2], 1, MostPositions);
        if (!n)
            return usage("BUDGET: " + shown(positional[2]) +
                         " is not a whole number of positions from 1 to 4611686018427387904");
        o.budget = *n;
        budgetGiven = true;
    }

    if (merging) {
        if (o.merge.isEmpty())
            return usage("--merge wants at least one file");
        if (!positional.isEmpty())
            return usage(shown(positional[0]) + " has no meaning with --merge");
        if (!given.isEmpty())
            return usage(given[0].toStdString() + " has no meaning with --merge");
        QStringList files;
        for (const QString &f : std::as_const(o.merge))
            files << QFileInfo(f).absoluteFilePath();
        for (const QString &f : std::as_const(o.prefer)) {
            if (!files.contains(QFileInfo(f).absoluteFilePath()))
                return usage("--prefer: " + shown(f) + " is not one of the files merged");
        }
        return 0;
    }
    if (!o.prefer.isEmpty())
        return usage("--prefer goes with --merge");
    if (o.resume && o.outFile.isEmpty())
        return usage("--resume wants --out FILE");
    if (std::uint64_t(o.firstSeed) + o.deals - 1 > LastSeed)
        return usage(seedName.toStdString() + " " + std::to_string(o.firstSeed) + " and " +
                     dealsName.toStdString() + " " + std::to_string(o.deals) +
                     " go past seed 4294967295");
    // A budget given is the whole of it, unless a budget to search again with
    // is given too.
    if (!budgetGiven && !retryGiven)
        o.retryBudget = 100'000'000;
    return 0;
}

// The table of any number of the tool's files.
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

// Plays and searches the deals of seeds firstSeed.. in turn, writing each
// one's line as soon as it is settled.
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
        d.verdict = solver(games[i], positions, {});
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
            Game played = games[i];
            std::mt19937 rng(d.seed);
            PlayExpert(played, rng);
            d.expert = played.Score;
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

} // namespace

int main(int argc, char *argv[])
{
    Options options;
    if (const int status = parse(argc, argv, options))
        return status;

    // The chart's text needs fonts; nothing is shown.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Qt hands the user's locale to the C library. Everything this tool
    // writes, the table included, is read by scripts and merges, so its
    // numbers are written alike in every locale, with a decimal point.
    std::setlocale(LC_NUMERIC, "C");

    return options.merge.isEmpty() ? runJob(options) : mergeFiles(options);
}
