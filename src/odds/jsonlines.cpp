// SPDX-License-Identifier: GPL-3.0-or-later
// A deal as a JSON line and back, with every check a line read must pass;
// the table of the deals of many files.

#include "jsonlines.h"

#include "cards.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace odds {

namespace {

QJsonArray codes(const std::vector<int> &cards)
{
    QJsonArray out;
    for (int c : cards)
        out.append(c);
    return out;
}

// Writes one compact line per deal, which readFile can split on newlines. Solver fields appear
// only when solved. highest appears only when it differs from best, and expert and seconds only
// when they are known.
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
        if (d.rules)
            o.insert("rules", QString::fromStdString(RulesName(*d.rules)));
    }
    o.insert("random", d.random);
    o.insert("sensible", d.sensible);
    if (d.expert >= 0)
        o.insert("expert", d.expert);
    if (d.seconds >= 0)
        o.insert("seconds", std::round(d.seconds * 1e4) / 1e4);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The whole number `value` holds within lo..hi (lo >= 0), else -1.
double wholeIn(const QJsonValue &value, double lo, double hi)
{
    // -1 can mean failure only because every caller passes lo >= 0. Any value that is not a number
    // fails too.
    if (!value.isDouble())
        return -1;
    const double v = value.toDouble();
    // Fractions fail as well, so 3.5 is rejected.
    return v >= lo && v <= hi && v == std::floor(v) ? v : -1;
}

// Reads one line of a file of the tool's into `d`, and checks that it could
// have come from it: the seed's own pack, scores in range, an outcome its
// best score agrees with, a won line that wins the deal through the rules.
// Returns what is wrong in words of its own, never the line's bytes; empty
// when nothing is.
std::string readRecord(const QByteArray &text, Deal *d)
{
    // Checks run in order: JSON, seed, cards, the pack matching the seed's deal, players, time,
    // and then the solver's fields. The first failure is returned.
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
    // Needs exactly count codes, each a whole number from 0 to 51.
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
    // With 4 + 48 = 52 codes and no code repeated, every card of the pack appears exactly once.
    std::array<bool, 52> seen{};
    for (const std::vector<int> *pile : {&d->columns, &d->stock}) {
        for (int c : *pile) {
            if (seen[std::size_t(c)])
                return "not one pack: a card comes twice";
            seen[std::size_t(c)] = true;
        }
    }
    // The seed's deal is dealt again and compared: the first card of each column and the whole
    // stock in order.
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
        // A missing optional key leaves *out as it was, which is why expert is reset to -1 first.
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
        // A value that is not a number reads as -1 and is rejected, and so is an infinite one.
        const double s = o.value("seconds").toDouble(-1);
        if (!(s >= 0 && std::isfinite(s)))
            return "seconds not a time";
        d->seconds = s;
    }
    // Whether the record is solved depends only on the outcome key. An unsolved record may not
    // carry any of the solver's fields.
    d->solved = o.contains("outcome");
    if (!d->solved) {
        for (const char *key : {"best", "highest", "line", "positions", "rules"}) {
            if (o.contains(QLatin1String(key)))
                return std::string(key) + " without an outcome";
        }
        return {};
    }

    // Rules and verdict are reset because d may still hold a record read earlier.
    d->rules.reset();
    if (o.contains("rules")) {
        d->rules = RulesFromName(o.value("rules").toString().toStdString());
        if (!d->rules)
            return "rules not \"book\" or \"book\" with its freedoms";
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
    // highest defaults to best when the key is absent.
    v.highest = v.lowest;
    if (!score("highest", &v.highest, false) || v.highest < v.lowest)
        return "highest not from the best score to 48";
    if (o.contains("positions")) {
        // 2^53 is the limit up to which a double holds every whole number exactly.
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
        // Parsing the line and writing it back must give the same text, which rejects any spelling
        // other than the canonical one. Replaying the line must then score 48, and under book
        // rules it must also follow those rules.
        v.winningLine = LineFromText(line);
        if (LineText(v.winningLine) != line)
            return "its line is not actions d1-d4, m1-m4 and s";
        const int reaches = ScoreAfter(deal, v.winningLine);
        if (reaches != 48)
            return "its winning line reaches " + std::to_string(reaches) + ", not 48";
        if (d->rules && !FollowsRules(deal, v.winningLine, *d->rules))
            return "its winning line breaks the rules " + RulesName(*d->rules);
        break;
    }
    case Verdict::Lost:
        // A lost deal must have a best-score range that stops below 48.
        if (v.highest == 48)
            return "lost with a best score up to 48";
        break;
    case Verdict::Unsettled:
        // An unsettled deal's range must reach 48 without starting there. For example, 40 to 48 is
        // accepted, while 48 to 48 or 30 to 40 is not.
        if (v.lowest == 48 || v.highest != 48)
            return "unsettled with its best score from " + best + " to " + highest;
        break;
    }
    // Only a won record may carry a non-empty line.
    if (v.outcome != Verdict::Won && !line.empty())
        return "a line for a deal not won";
    return {};
}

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

} // namespace

// The first record of a seed is kept as it is. Later records either replace it, when they
// disagree, or are folded into it, when they agree.
void Table::add(const Deal &d, const Source &from)
{
    const auto [at, fresh] = m_bySeed.try_emplace(d.seed, Entry{d, from});
    if (fresh)
        return;
    Entry &kept = at->second;
    const std::string differ = difference(kept.deal, d);
    if (!differ.empty()) {
        // A preferred file wins over one that is not. When neither or both are preferred, the
        // newer record wins and the conflict counts as open.
        const bool keepOld = kept.from.preferred && !from.preferred;
        const bool settled = keepOld || (from.preferred && !kept.from.preferred);
        disagreements.push_back(
            "seed " + std::to_string(d.seed) + ": " + where(kept.from) + " and " + where(from) +
            " disagree: " + differ +
            (settled ? " (" + (keepOld ? kept.from : from).file.toStdString() + " taken)" : ""));
        open += settled ? 0 : 1;
        if (!keepOld)
            kept = Entry{d, from};
        return;
    }
    Deal &k = kept.deal;
    // A won verdict already kept stays. Otherwise both ranges narrow to their overlap: 30-48 with
    // 35-48 gives 35-48, unsettled, and 30-40 with 35-48 gives 35-40, lost.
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
        // seconds comes from the latest solved record, even when an earlier verdict is kept.
        k.seconds = d.seconds;
    }
    if (d.expert >= 0)
        k.expert = d.expert;
    // The source moves to the latest record, so a later disagreement names this line.
    kept.from = from;
}

// With kept given, a last piece that has no newline is taken as cut off. It is left out, and *kept
// is set to where it starts, so output can be cut back there. Without kept, that piece is read
// like any other line.
bool readFile(const QString &name, Table &table, bool preferred, qint64 *kept)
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
        // Whitespace alone after the last newline is dropped without a message.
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
        std::string wrong = readRecord(line, &d);
        // A table holds the verdicts of one set of rules (the players play
        // this game's own in every run).
        if (wrong.empty() && d.solved && table.rulesFrom.line > 0 && d.rules != table.rules)
            wrong = "searched under the rules " + rulesText(d.rules) + ", not " +
                    rulesText(table.rules) + " as " + where(table.rulesFrom);
        if (!wrong.empty()) {
            std::fprintf(stderr, "odds: %s line %ld: %s\n", qPrintable(name), number,
                         wrong.c_str());
            return false;
        }
        if (d.solved && table.rulesFrom.line == 0) {
            table.rules = d.rules;
            table.rulesFrom = {name, number};
        }
        table.add(d, {name, number, preferred});
    }
    if (kept)
        *kept = all.size();
    return true;
}

void printDisagreements(const Table &table)
{
    // At most 20 disagreements are printed, and the rest are only counted.
    const std::size_t shown = std::min<std::size_t>(table.disagreements.size(), 20);
    for (std::size_t i = 0; i < shown; ++i)
        std::fprintf(stderr, "odds: %s\n", table.disagreements[i].c_str());
    if (shown < table.disagreements.size())
        std::fprintf(stderr, "odds: and %zu seeds more\n", table.disagreements.size() - shown);
}

bool Output::open(const QString &name, qint64 keep)
{
    m_file.setFileName(name);
    m_keep = keep;
    // The file is opened for appending and is not cut yet. Truncating to keep waits for the first
    // write, so a run that writes nothing leaves the file as it was.
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        return true;
    std::fprintf(stderr, "odds: cannot write %s: %s\n", qPrintable(name),
                 qPrintable(m_file.errorString()));
    return false;
}

bool Output::write(const Deal &d)
{
    // When no file is open, nothing is written and the call reports success. After a failure,
    // every later call reports failure without trying again.
    if (!m_file.isOpen() || m_failed)
        return !m_failed;
    if (!m_started) {
        m_started = true;
        // Drops the cut-off tail once, before the first line. Writes go on at the end because the
        // file is in append mode.
        if (m_file.size() > m_keep && !m_file.resize(m_keep))
            return fail();
    }
    const QByteArray line = toJson(d) + '\n';
    // Flushing after every line puts each finished deal into the file right away.
    if (m_file.write(line) != line.size() || !m_file.flush())
        return fail();
    return true;
}

bool Output::fail()
{
    // The failure is sticky: write() stops trying from here on.
    m_failed = true;
    std::fprintf(stderr, "odds: cannot write %s: %s\n", qPrintable(m_file.fileName()),
                 qPrintable(m_file.errorString()));
    return false;
}

} // namespace odds
