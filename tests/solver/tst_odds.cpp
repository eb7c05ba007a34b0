// SPDX-License-Identifier: GPL-3.0-or-later
// The odds tool as a user runs it: its progress line, its per-deal file and
// the merge of such files, and its chart; a job stopped and resumed, the
// arguments and records it refuses, and its output in every locale. The
// book's rules: what each set of them allows, their search against a plain
// one, and their runs.

#include "boardtext.h"
#include "bookrules.h"
#include "cards.h"
#include "game.h"
#include "smallsearch.h"
#include "solver.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <clocale>
#include <random>
#include <string>
#include <unordered_set>

namespace {

const QString Odds = QStringLiteral(ODDS);

QByteArray run(const QStringList &args, QByteArray *errors = nullptr)
{
    QProcess odds;
    odds.start(Odds, args);
    if (!odds.waitForFinished(120000) || odds.exitCode() != 0)
        qWarning("odds %s: %s", qPrintable(args.join(' ')),
                 odds.readAllStandardError().constData());
    if (errors)
        *errors = odds.readAllStandardError();
    return odds.readAllStandardOutput();
}

// The table's rows, one a player.
QStringList rows(const QByteArray &output)
{
    QStringList out;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("random") || line.startsWith("sensible") || line.startsWith("expert") ||
            line.startsWith("solver "))
            out << QString::fromUtf8(line);
    }
    return out;
}

// The first deal a file of the tool's holds, or an empty object.
QJsonObject firstDeal(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readLine()).object()
                                       : QJsonObject();
}

// A run that may fail: its exit code, its output, and its standard error
// without Qt's own lines.
struct Ran {
    int code = -1;
    QByteArray output, errors;
};

Ran ran(const QStringList &args, const QString &locale = {})
{
    QProcess odds;
    if (!locale.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", locale);
        odds.setProcessEnvironment(env);
    }
    odds.start(Odds, args);
    Ran r;
    if (odds.waitForFinished(120000) && odds.exitStatus() == QProcess::NormalExit)
        r.code = odds.exitCode();
    r.output = odds.readAllStandardOutput();
    for (const QByteArray &line : odds.readAllStandardError().split('\n')) {
        if (!line.isEmpty() && !line.startsWith("QStandardPaths:"))
            r.errors += line + '\n';
    }
    return r;
}

// The seeds of a file of the tool's, in the order of its lines.
QList<int> seedsIn(const QString &file)
{
    QFile f(file);
    QList<int> seeds;
    if (f.open(QIODevice::ReadOnly)) {
        while (!f.atEnd())
            seeds << QJsonDocument::fromJson(f.readLine()).object().value("seed").toInt(-1);
    }
    return seeds;
}

QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void write(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray line(QJsonObject record, const QJsonObject &changes = {},
                const QStringList &without = {})
{
    for (auto at = changes.begin(); at != changes.end(); ++at)
        record.insert(at.key(), at.value());
    for (const QString &key : without)
        record.remove(key);
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

// The rule sets by number: bit 0 keeps a beaten card, bit 1 deals at any
// time, bit 2 moves a column's only card.
Rules rulesOf(int set)
{
    return {(set & 1) != 0, (set & 2) != 0, (set & 4) != 0};
}

} // namespace

class TestOdds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void progressFileAndMerge();
    void mergeKeepsARange();
    void searchedAgainWithALargerBudget();
    void searchedForAWinAloneWhenStillOpen();
    void plotHasASeriesPerPlayer();
    void linesWrittenAsDealsSettleAndResumed();
    void resumeLeavesOutACutOffLine();
    void badArgumentsTouchNothing_data();
    void badArgumentsTouchNothing();
    void mergeNamesABadRecord_data();
    void mergeNamesABadRecord();
    void mergeOfFilesThatDisagree_data();
    void mergeOfFilesThatDisagree();
    void sameInEveryLocale_data();
    void sameInEveryLocale();
    void whatEachRuleSetAllows_data();
    void whatEachRuleSetAllows();
    void bookSearchMatchesAPlainOne_data();
    void bookSearchMatchesAPlainOne();
    void everyFreedomIsTheGamesRules();
    void bookRulesInTheFileAndTheTable();

private:
    // Seeds 1 and 2 as the tool writes them: won, and lost with its best
    // score exact.
    QJsonObject m_won, m_lost;
};

void TestOdds::initTestCase()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("deals.jsonl");
    run({"--deals", "2", "--first-seed", "1", "--budget", "200000", "--out", file});
    QFile deals(file);
    QVERIFY(deals.open(QIODevice::ReadOnly));
    m_won = QJsonDocument::fromJson(deals.readLine()).object();
    m_lost = QJsonDocument::fromJson(deals.readLine()).object();
    QCOMPARE(m_won.value("outcome").toString(), QString("won"));
    QCOMPARE(m_lost.value("outcome").toString(), QString("lost"));
    QVERIFY(!m_lost.contains("highest"));
}

// With standard error not a terminal, a progress line of a fixed form; one
// JSON line a deal whose wins replay through the rules; and the merge of the
// file prints the table the run printed.
void TestOdds::progressFileAndMerge()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("deals.jsonl");
    QByteArray errors;
    const QByteArray output = run({"--deals", "5", "--first-seed", "1", "--budget", "200000",
                                   "--progress-every", "0", "--out", file},
                                  &errors);
    const QRegularExpression progress(
        R"(^odds: [1-5]/5 deals, \d+\.\d\d deals/s, \d+:\d\d:\d\d left, won \d+\.\d% )"
        R"(\[\d+\.\d%, \d+\.\d%\]$)");
    QList<QByteArray> lines;
    for (const QByteArray &line : errors.trimmed().split('\n')) {
        if (!line.startsWith("QStandardPaths:")) // Qt's own, with no runtime folder
            lines << line;
    }
    QCOMPARE(lines.size(), 5); // every deal, as asked
    for (const QByteArray &line : lines)
        QVERIFY2(progress.match(QString::fromUtf8(line)).hasMatch(), line.constData());
    QVERIFY(lines.last().startsWith("odds: 5/5 deals"));

    QFile deals(file);
    QVERIFY(deals.open(QIODevice::ReadOnly));
    int count = 0, won = 0;
    while (!deals.atEnd()) {
        const QJsonObject d = QJsonDocument::fromJson(deals.readLine()).object();
        QCOMPARE(d.value("seed").toInt(), 1 + count++);
        const QJsonArray columns = d.value("columns").toArray(), stock = d.value("stock").toArray();
        QCOMPARE(columns.size(), 4);
        QCOMPARE(stock.size(), 48);
        QVERIFY(d.contains("positions") && d.contains("best"));
        QVERIFY(d.value("expert").toInt(-1) >= 0 && d.value("seconds").toDouble(-1) >= 0);
        if (d.value("outcome").toString() != "won") {
            QCOMPARE(d.value("line").toString(), QString());
            continue;
        }
        ++won;
        Game game;
        for (int k = 1; k <= 4; ++k)
            game.column(k) = {columns[k - 1].toInt()};
        for (const QJsonValue &c : stock)
            game.Stock.push_back(c.toInt());
        QCOMPARE(ScoreAfter(game, LineFromText(d.value("line").toString().toStdString())), 48);
        QCOMPARE(d.value("best").toInt(), 48);
    }
    QCOMPARE(count, 5);
    QVERIFY(won > 0);
    QCOMPARE(rows(run({"--merge", file})), rows(output));
    QCOMPARE(rows(output).size(), 4);

    // The players alone, merged after: the same five deals, the solver's
    // verdicts kept.
    const QString players = dir.filePath("players.jsonl");
    const QByteArray alone =
        run({"--deals", "2", "--first-seed", "4", "--no-solver", "--out", players});
    QCOMPARE(rows(alone).size(), 3); // no solver row
    const QByteArray merged = run({"--merge", file, players});
    QVERIFY(merged.startsWith("5 deals from seed 1"));
    QCOMPARE(rows(merged).last(), rows(output).last());
}

// A deal known lost whose best score is still a range keeps its range in the
// file, and the merge counts it as the run did.
void TestOdds::mergeKeepsARange()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("deals.jsonl");
    // Seed 26 is ruled out as a win past a budget this small, its best left open.
    const QByteArray output =
        run({"--deals", "1", "--first-seed", "26", "--budget", "20000", "--out", file});
    QFile deals(file);
    QVERIFY(deals.open(QIODevice::ReadOnly));
    const QJsonObject d = QJsonDocument::fromJson(deals.readLine()).object();
    QCOMPARE(d.value("outcome").toString(), QString("lost"));
    QVERIFY(d.value("best").toInt() < d.value("highest").toInt());
    auto summary = [](const QByteArray &text) {
        for (const QByteArray &line : text.split('\n')) {
            if (line.startsWith("solver:") && line.contains(';'))
                return line.mid(line.indexOf(';'));
        }
        return QByteArray();
    };
    QVERIFY(summary(output).contains("exact for 0 deals"));
    QCOMPARE(summary(run({"--merge", file})), summary(output));
}

// The deal a small budget leaves as a range is searched again, alone, with the
// larger budget, and then known exactly; its positions count both searches.
void TestOdds::searchedAgainWithALargerBudget()
{
    QTemporaryDir dir;
    const QString first = dir.filePath("first.jsonl"), again = dir.filePath("again.jsonl");
    run({"--deals", "1", "--first-seed", "26", "--budget", "20000", "--out", first});
    QByteArray errors;
    const QByteArray output = run({"--deals", "1", "--first-seed", "26", "--budget", "20000",
                                   "--retry-budget", "2000000", "--out", again},
                                  &errors);
    QVERIFY2(errors.contains("seed 26 searched again: lost"), errors.constData());
    QVERIFY(output.contains("exact for 1 deals"));
    const QJsonObject before = firstDeal(first), after = firstDeal(again);
    QCOMPARE(after.value("outcome").toString(), QString("lost"));
    QVERIFY(!after.contains("highest"));
    QVERIFY(after.value("best").toInt() >= before.value("best").toInt());
    QVERIFY(after.value("best").toInt() <= before.value("highest").toInt());
    QVERIFY(after.value("positions").toInteger() > before.value("positions").toInteger());
}

// A deal the search again leaves open is searched for a win alone with twice
// its budget: seed 27 is open at 30,000 positions and won that way.
void TestOdds::searchedForAWinAloneWhenStillOpen()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("deals.jsonl");
    QByteArray errors;
    const QByteArray output = run({"--deals", "1", "--first-seed", "27", "--budget", "10000",
                                   "--retry-budget", "20000", "--out", file},
                                  &errors);
    QVERIFY2(errors.contains("seed 27 searched again: unsettled"), errors.constData());
    QVERIFY2(errors.contains("seed 27 searched for a win alone: won"), errors.constData());
    const QJsonObject d = firstDeal(file);
    QCOMPARE(d.value("outcome").toString(), QString("won"));
    QCOMPARE(d.value("best").toInt(), 48);
    QVERIFY(d.value("positions").toInteger() > 30'000); // the three searches together
    QVERIFY(output.contains("exact for 1 deals"));
}

// The chart is an SVG file with one line of 49 points (scores 0..48) a player.
void TestOdds::plotHasASeriesPerPlayer()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("deals.jsonl"), chart = dir.filePath("odds.svg");
    run({"--deals", "3", "--budget", "100000", "--out", file});
    run({"--merge", file, "--plot", chart});
    QFile svg(chart);
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    int series = 0;
    bool isSvg = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        isSvg = isSvg || xml.name() == u"svg";
        if (xml.name() == u"polyline") {
            const QString points = xml.attributes().value("points").toString();
            series += points.split(u' ', Qt::SkipEmptyParts).size() == 49;
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(isSvg);
    QCOMPARE(series, 4); // random, sensible, expert, the solver
}

// An earlier file stays as it was until the first deal is settled, and
// each deal's line goes in as soon as the deal is settled: a job stopped
// while it searches seed 8868 again (with a budget that would last for
// hours) leaves seed 8869, settled at once, in its file. Resumed, it
// searches seed 8868 alone and ends with the table of a job never stopped.
void TestOdds::linesWrittenAsDealsSettleAndResumed()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("deals.jsonl"), whole = dir.filePath("whole.jsonl");
    write(file, "an earlier run\n");
    QProcess first;
    first.start(
        Odds, {"--deals", "1", "--first-seed", "8868", "--budget", "1000000000000", "--out", file});
    QVERIFY(first.waitForStarted());
    QTest::qWait(500); // well into a search of hours
    first.kill();
    first.waitForFinished();
    QCOMPARE(contents(file), QByteArray("an earlier run\n"));

    const QStringList job{"--deals",  "2",     "--first-seed",     "8868",
                          "--budget", "10000", "--progress-every", "0"};
    QProcess odds;
    odds.setReadChannel(QProcess::StandardError);
    odds.start(Odds, job + QStringList{"--retry-budget", "1000000000000", "--out", file});
    QByteArray errors;
    while (!errors.contains("odds: 2/2 deals") && odds.waitForReadyRead(60000))
        errors += odds.readAllStandardError();
    const QList<int> seeds = seedsIn(file); // read while the job goes on
    const bool going = odds.state() == QProcess::Running;
    odds.kill();
    odds.waitForFinished();
    QVERIFY2(going, errors.constData());
    QCOMPARE(seeds, QList<int>{8869});

    const QStringList rest = job + QStringList{"--retry-budget", "20000"};
    const Ran resumed = ran(rest + QStringList{"--out", file, "--resume"});
    QCOMPARE(resumed.code, 0);
    QVERIFY2(resumed.errors.contains("odds: 1/1 deals"), resumed.errors.constData());
    QCOMPARE(seedsIn(file), (QList<int>{8869, 8868}));
    const QByteArray straight = run(rest + QStringList{"--out", whole});
    QCOMPARE(rows(resumed.output), rows(straight));
    QCOMPARE(rows(run({"--merge", file})), rows(straight));
}

// A line a stopped job left cut off is left out with a warning naming it,
// and its deal searched again; the merge of such a file fails, naming it.
void TestOdds::resumeLeavesOutACutOffLine()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("deals.jsonl");
    const QStringList job{"--deals",          "3", "--first-seed", "1", "--budget", "200000",
                          "--progress-every", "0", "--out",        file};
    const QByteArray straight = run(job);
    QByteArray bytes = contents(file);
    bytes.chop(40);
    write(file, bytes);
    const Ran merged = ran({"--merge", file});
    QCOMPARE(merged.code, 1);
    QVERIFY2(merged.errors.startsWith("odds: " + file.toUtf8() + " line 3: "),
             merged.errors.constData());

    const Ran resumed = ran(job + QStringList{"--resume"});
    QCOMPARE(resumed.code, 0);
    QVERIFY2(resumed.errors.contains(file.toUtf8() + " line 3 is cut off"),
             resumed.errors.constData());
    QVERIFY2(resumed.errors.contains("odds: 1/1 deals"), resumed.errors.constData());
    QCOMPARE(seedsIn(file), (QList<int>{1, 2, 3}));
    QCOMPARE(rows(resumed.output), rows(straight));
}

// A wrong argument is named on one line, exit status 2, before anything is
// read or written: the earlier file is as it was, no file is made.
void TestOdds::badArgumentsTouchNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("named");
    const QStringList out{"--out", "@old", "--plot", "@plot"};
    auto row = [](const char *name, const QStringList &args, const char *named) {
        QTest::newRow(name) << args << QString::fromUtf8(named);
    };
    row("deals negative", QStringList{"--deals", "-5"} + out, "--deals");
    row("deals zero", QStringList{"--deals", "0"} + out, "--deals");
    row("deals junk", QStringList{"--deals", "abc"} + out, "--deals");
    row("deals junk after", QStringList{"--deals", "5x"} + out, "--deals");
    row("deals signed", QStringList{"--deals", "+5"} + out, "--deals");
    row("deals too many", QStringList{"--deals", "99999999999"} + out, "--deals");
    row("deals missing", QStringList{"--out", "@new", "--deals"}, "--deals");
    row("seed too large", QStringList{"--first-seed", "4294967297", "--out", "@new"},
        "--first-seed");
    row("seed negative", QStringList{"--first-seed", "-1"} + out, "--first-seed");
    row("seeds run out", QStringList{"--first-seed", "4294967295", "--deals", "2"} + out,
        "--first-seed 4294967295 and --deals 2");
    row("budget zero", QStringList{"--budget", "0"} + out, "--budget");
    row("retry budget negative", QStringList{"--retry-budget", "-1"} + out, "--retry-budget");
    row("progress junk", QStringList{"--progress-every", "1,5"} + out, "--progress-every");
    row("positional deals", QStringList{"-5", "--out", "@new"}, "DEALS");
    row("positional seed", QStringList{"5", "4294967296"} + out, "SEED");
    row("positional budget", QStringList{"5", "1", "1e6"} + out, "BUDGET");
    row("positional seeds run out", QStringList{"4294967296", "1"} + out, "SEED 1 and DEALS");
    row("unknown option", QStringList{"--dealz", "5"} + out, "--dealz");
    row("resume without a file", QStringList{"--resume", "--plot", "@plot"}, "--resume");
    row("merge without a file", QStringList{"--merge", "--plot", "@plot"}, "--merge");
    row("merge and a job", QStringList{"--merge", "@old", "--deals", "5"}, "--deals");
    row("prefer without merge", QStringList{"--prefer", "@old"} + out, "--prefer");
    row("a freedom without the book", QStringList{"--deal-any-time"} + out,
        "--deal-any-time goes with --book-rules");
    row("book rules, no solver", QStringList{"--book-rules", "--no-solver"} + out, "--no-solver");
    row("book rules, retry budget", QStringList{"--book-rules", "--retry-budget", "9"} + out,
        "--retry-budget");
    row("book rules in a merge", QStringList{"--merge", "@old", "--book-rules"}, "--book-rules");
}

void TestOdds::badArgumentsTouchNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString old = dir.filePath("old.jsonl");
    write(old, "an earlier run\n");
    args.replaceInStrings("@old", old);
    args.replaceInStrings("@new", dir.filePath("new.jsonl"));
    args.replaceInStrings("@plot", dir.filePath("odds.svg"));
    const Ran r = ran(args);
    QCOMPARE(r.code, 2);
    QCOMPARE(r.output, QByteArray());
    QCOMPARE(r.errors.count('\n'), 1);
    QVERIFY2(r.errors.startsWith("odds: ") && r.errors.contains(named.toUtf8()),
             r.errors.constData());
    QCOMPARE(contents(old), QByteArray("an earlier run\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.jsonl"});
}

// A line the tool could not have written is named by file and line, in
// words of the tool's own, and nothing is counted. Each row's line comes
// second, after a good one.
void TestOdds::mergeNamesABadRecord_data()
{
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<QString>("why");
    auto row = [](const char *name, const QByteArray &bad, const char *why) {
        QTest::newRow(name) << bad << QString::fromUtf8(why);
    };
    QJsonArray stock = m_won.value("stock").toArray();
    stock[0] = m_won.value("columns").toArray()[0];
    row("not JSON", "{\"seed\":1,", "not JSON");
    row("binary", QByteArray("\x1b[2J\xff\xfe\0\x07{", 9) + "\n", "not JSON");
    row("cut off", line(m_won).left(100), "not JSON");
    row("not an object", "[1,2]", "not a JSON object");
    row("stock not cards", "{\"seed\":7,\"stock\":\"x\"}", "columns");
    row("a card twice", line(m_won, {{"stock", stock}}), "a card comes twice");
    row("another seed's cards", line(m_won, {{"seed", 3}}), "not the deal of seed 3");
    row("seed negative", line(m_won, {{"seed", -1}}), "seed");
    row("seed too large", line(m_won, {{"seed", 4294967296.0}}), "seed");
    row("seed not whole", line(m_won, {{"seed", 1.5}}), "seed");
    row("won, no line", line(m_won, {{"line", ""}}), "reaches 0, not 48");
    row("won, line short", line(m_won, {{"line", "s"}}), "not 48");
    row("won, line junk", line(m_won, {{"line", "d1 x9"}}), "not actions");
    row("won, best 47", line(m_won, {{"best", 47}}), "won with a best score of 47");
    row("lost, best 48", line(m_lost, {{"best", 48}}), "lost with a best score up to 48");
    row("lost, best 49", line(m_lost, {{"best", 49}}), "best score");
    row("lost, a line", line(m_lost, {{"line", m_won.value("line")}}), "a line for a deal not won");
    row("unsettled, win ruled out", line(m_lost, {{"outcome", "unsettled"}}), "unsettled");
    row("outcome unknown", line(m_lost, {{"outcome", "maybe"}}), "outcome");
    row("best without an outcome", line(m_lost, {}, {"outcome"}), "without an outcome");
    row("no random player", line(m_lost, {}, {"random"}), "player's score");
    row("rules unknown", line(m_lost, {{"rules", "house"}}), "rules not");
    row("won, not by the book", line(m_won, {{"rules", "book"}}), "breaks the rules book");
}

void TestOdds::mergeNamesABadRecord()
{
    QFETCH(QByteArray, bad);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString file = dir.filePath("deals.jsonl");
    write(file, line(m_lost) + '\n' + bad);
    const Ran r = ran({"--merge", file});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.output, QByteArray());
    QCOMPARE(r.errors.count('\n'), 1);
    QVERIFY2(r.errors.startsWith("odds: " + file.toUtf8() + " line 2: ") &&
                 r.errors.contains(why.toUtf8()),
             r.errors.constData());
    for (const char c : r.errors)
        QVERIFY2(c == '\n' || (c >= 0x20 && c < 0x7f), r.errors.constData()); // nothing raw
}

// Two records of one seed that cannot both be true stop the merge, naming
// the seed and both files' lines, unless --prefer names the one to take; a
// range and a figure within it, or the players alone, agree.
void TestOdds::mergeOfFilesThatDisagree_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QString>("disagreement"); // empty: they agree
    QTest::newRow("won against lost")
        << line(m_won) << line(m_won, {{"outcome", "lost"}, {"best", 47}, {"line", ""}})
        << "won against lost, best 47";
    QTest::newRow("lost, exact against a range above")
        << line(m_lost) << line(m_lost, {{"best", 31}, {"highest", 35}})
        << "lost, best 30 against lost, best 31-35";
    QTest::newRow("random player")
        << line(m_won) << line(m_won, {{"random", 40}})
        << QString("random player %1 against 40").arg(m_won.value("random").toInt());
    QTest::newRow("a range and its figure")
        << line(m_lost, {{"outcome", "unsettled"}, {"best", 20}, {"highest", 48}}) << line(m_lost)
        << QString();
    QTest::newRow("the players alone")
        << line(m_won) << line(m_won, {}, {"outcome", "best", "line", "positions", "seconds"})
        << QString();
}

void TestOdds::mergeOfFilesThatDisagree()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QString, disagreement);
    QTemporaryDir dir;
    const QString a = dir.filePath("a.jsonl"), b = dir.filePath("b.jsonl");
    write(a, first + '\n');
    write(b, second + '\n');
    const Ran both = ran({"--merge", a, b});
    if (disagreement.isEmpty()) {
        QCOMPARE(both.code, 0);
        QCOMPARE(both.errors, QByteArray());
        QCOMPARE(rows(both.output), rows(run({"--merge", second.contains("outcome") ? b : a})));
        return;
    }
    const QByteArray said =
        "seed " + QByteArray::number(QJsonDocument::fromJson(first)["seed"].toInt()) + ": " +
        a.toUtf8() + " line 1 and " + b.toUtf8() + " line 1 disagree: " + disagreement.toUtf8();
    QCOMPARE(both.code, 1);
    QCOMPARE(both.output, QByteArray());
    QVERIFY2(both.errors.contains(said), both.errors.constData());
    for (const QString &preferred : {a, b}) {
        const Ran taken = ran({"--merge", a, b, "--prefer", preferred});
        QCOMPARE(taken.code, 0);
        QVERIFY2(taken.errors.contains(said + " (" + preferred.toUtf8() + " taken)"),
                 taken.errors.constData());
        QCOMPARE(rows(taken.output), rows(run({"--merge", preferred})));
    }
}

// The table, the file and the merge are the same in every locale, each
// number with a decimal point; so is the progress line.
void TestOdds::sameInEveryLocale_data()
{
    QTest::addColumn<QString>("locale");
    for (const char *locale : {"C", "C.UTF-8", "en_US.UTF-8", "pl_PL.UTF-8"})
        QTest::newRow(locale) << QString::fromLatin1(locale);
}

void TestOdds::sameInEveryLocale()
{
    QFETCH(QString, locale);
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const bool installed = std::setlocale(LC_ALL, locale.toLatin1().constData()) != nullptr;
    std::setlocale(LC_ALL, before.c_str());
    if (!installed)
        QSKIP("the locale is not installed here (localedef makes it)");

    QTemporaryDir dir;
    auto job = [&](const QString &file) {
        return QStringList{"--deals",  "3",      "--first-seed",     "1",
                           "--budget", "200000", "--progress-every", "0",
                           "--out",    file,     "--plot",           dir.filePath(locale + ".svg")};
    };
    const QString here = dir.filePath("here.jsonl"), plain = dir.filePath("plain.jsonl");
    const Ran r = ran(job(here), locale), c = ran(job(plain), "C");
    QCOMPARE(r.code, 0);
    QCOMPARE(rows(r.output), rows(c.output));
    const QRegularExpression comma(R"(\d,\d)");
    QVERIFY2(!comma.match(QString::fromUtf8(r.output + r.errors)).hasMatch(),
             (r.output + r.errors).constData());
    auto withoutTimes = [](const QString &file) {
        QList<QByteArray> records;
        for (const QByteArray &text : contents(file).split('\n'))
            records << line(QJsonDocument::fromJson(text).object(), {}, {"seconds"});
        return records;
    };
    QCOMPARE(withoutTimes(here), withoutTimes(plain));
    QCOMPARE(ran({"--merge", here}, locale).output, ran({"--merge", here}, "C").output);
}

// What each set of rules allows, by the board: throw-outs first by the book,
// a fill before a deal, and a single card that never holds a deal up.
void TestOdds::whatEachRuleSetAllows_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("stock");
    QTest::addColumn<int>("set");
    QTest::addColumn<QString>("allowed");
    const QString four = "4D 5D 6D 7D";
    auto row = [](const char *name, const char *columns, const QString &stock, int set,
                  const char *allowed) {
        QTest::newRow(name) << QString(columns) << stock << set << QString(allowed);
    };
    row("beaten: out at once", "5H|9H|2C 3C|-", four, 0, "d1");
    row("beaten: kept", "5H|9H|2C 3C|-", four, 1, "d1 m3");
    row("beaten: kept, dealt", "5H|9H|2C 3C|-", four, 3, "d1 m3 s");
    row("beaten: game's rules", "5H|9H|2C 3C|-", four, 7, "d1 m1 m2 m3 s");
    row("fill first", "5H 9D|2C|-|KS", four, 0, "m1");
    row("fill or deal", "5H 9D|2C|-|KS", four, 2, "m1 s");
    row("fill, single cards move", "5H 9D|2C|-|KS", four, 4, "m1 m2 m4");
    row("single cards stay", "5H|9C|-|-", four, 0, "s");
    row("single cards move, then a deal", "5H|9C|-|-", four, 4, "m1 m2 s");
    row("the end", "5H|9C|-|-", "", 0, "");
}

void TestOdds::whatEachRuleSetAllows()
{
    QFETCH(QString, columns);
    QFETCH(QString, stock);
    QFETCH(int, set);
    QFETCH(QString, allowed);
    Game game;
    setBoard(game, columns, stock);
    const Actions actions = AllowedActions(game, rulesOf(set));
    QCOMPARE(QString::fromStdString(LineText({actions.begin(), actions.end()})), allowed);
}

// The book's search against a plain search of every position, one action at
// a time, under each set of rules; each set's positions include some where
// it scores other than the book.
void TestOdds::bookSearchMatchesAPlainOne_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<bool>("few");
    QTest::addColumn<int>("dealsLeft");
    QTest::addColumn<int>("count");
    for (int set = 0; set < 8; ++set) {
        const std::string name = RulesName(rulesOf(set));
        QTest::newRow((name + ", a few cards").c_str()) << set << true << 3 << 300;
        QTest::newRow((name + ", dealt, two deals left").c_str()) << set << false << 2 << 30;
    }
}

void TestOdds::bookSearchMatchesAPlainOne()
{
    QFETCH(int, set);
    QFETCH(bool, few);
    QFETCH(int, dealsLeft);
    QFETCH(int, count);
    const Rules rules = rulesOf(set);
    int won = 0, otherThanTheBook = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned seed = unsigned(100 * dealsLeft + i);
        const Game game = few ? fewCards(seed, dealsLeft) : midGame(seed, dealsLeft);
        const QByteArray where = QByteArray::number(seed);
        const int expected =
            plainBest(game, [&](const Game &g) { return AllowedActions(g, rules); });
        const Verdict v = SolveByRules(game, rules, 10'000'000);
        QCOMPARE(v.lowest, expected);
        QCOMPARE(v.highest, expected);
        QCOMPARE(int(v.outcome), int(expected == 48 ? Verdict::Won : Verdict::Lost));
        if (v.outcome == Verdict::Won) {
            ++won;
            QVERIFY2(ScoreAfter(game, v.winningLine) == 48, where);
            QVERIFY2(FollowsRules(game, v.winningLine, rules), where);
        }
        otherThanTheBook +=
            expected != plainBest(game, [](const Game &g) { return AllowedActions(g, Rules{}); })
                ? 1
                : 0;
    }
    if (few)
        QVERIFY(won > 0);
    if (few && set != 0 && set != 1)
        QVERIFY(otherThanTheBook > 0);
}

// With every freedom the book's search plays this game's rules, and says
// what the solver says of deals with six deals left.
void TestOdds::everyFreedomIsTheGamesRules()
{
    const Rules all{true, true, true};
    int won = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const Game game = midGame(seed, 6);
        const Verdict book = SolveByRules(game, all, 10'000'000);
        const Verdict solver = Solve(game, 10'000'000);
        const QByteArray where = QByteArray::number(seed);
        QVERIFY2(book.outcome != Verdict::Unsettled && solver.lowest == solver.highest, where);
        QCOMPARE(int(book.outcome), int(solver.outcome));
        QCOMPARE(book.lowest, solver.lowest);
        won += book.outcome == Verdict::Won ? 1 : 0;
    }
    QVERIFY(won > 0);
}

// A run by the book's rules says so in the table and in each line; its
// merge prints the same table; a merge or a resume with lines of other rules
// is refused.
void TestOdds::bookRulesInTheFileAndTheTable()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("book.jsonl"), freer = dir.filePath("freer.jsonl");
    const QByteArray output =
        run({"--book-rules", "--deals", "40", "--first-seed", "1", "--out", file});
    QVERIFY2(output.contains("\nrules: book: every beaten card out at once"), output.constData());
    QCOMPARE(rows(output).size(), 3); // random, sensible, solver
    QFile deals(file);
    QVERIFY(deals.open(QIODevice::ReadOnly));
    int count = 0, won = 0;
    while (!deals.atEnd()) {
        const QJsonObject d = QJsonDocument::fromJson(deals.readLine()).object();
        ++count;
        QCOMPARE(d.value("rules").toString(), QString("book"));
        QVERIFY(!d.contains("expert"));
        if (d.value("outcome").toString() != "won")
            continue;
        ++won;
        SeedRandom(unsigned(d.value("seed").toInt()));
        Game game;
        game.NewGame();
        const std::vector<Action> line = LineFromText(d.value("line").toString().toStdString());
        QCOMPARE(ScoreAfter(game, line), 48);
        QVERIFY(FollowsRules(game, line, Rules{}));
    }
    QCOMPARE(count, 40);
    QVERIFY(won > 0);
    const QByteArray merged = run({"--merge", file});
    QCOMPARE(rows(merged), rows(output));
    QVERIFY(merged.contains("\nrules: book: "));

    const QByteArray freerOutput = run(
        {"--book-rules", "--deal-any-time", "--move-only-card", "--deals", "3", "--out", freer});
    QVERIFY2(
        freerOutput.contains("\nrules: book+deal-any-time+move-only-card: every beaten card out at "
                             "once, a deal only when nothing more can be done, no column's only "
                             "card moved; but a deal at any time, a column's only card may move;"),
        freerOutput.constData());
    QCOMPARE(firstDeal(freer).value("rules").toString(),
             QString("book+deal-any-time+move-only-card"));

    const QString own = dir.filePath("own.jsonl");
    write(own, line(m_won) + '\n');
    const Ran mixed = ran({"--merge", file, own});
    QCOMPARE(mixed.code, 1);
    QVERIFY2(mixed.errors.contains(own.toUtf8() +
                                   " line 1: searched under the rules this game's "
                                   "own, not book as " +
                                   file.toUtf8() + " line 1"),
             mixed.errors.constData());
    const Ran otherRules = ran({"--deals", "41", "--out", file, "--resume"});
    QCOMPARE(otherRules.code, 1);
    QVERIFY2(otherRules.errors.contains("under the rules book, not this game's own"),
             otherRules.errors.constData());
    const Ran resumed = ran({"--book-rules", "--deals", "41", "--out", file, "--resume"});
    QCOMPARE(resumed.code, 0);
    QCOMPARE(seedsIn(file).size(), 41);
}

QTEST_GUILESS_MAIN(TestOdds)
#include "tst_odds.moc"
