// SPDX-License-Identifier: GPL-3.0-or-later
// The odds tool as a user runs it: its progress line, its per-deal file and
// the merge of such files, and its chart.

#include "game.h"
#include "solver.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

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

} // namespace

class TestOdds : public QObject
{
    Q_OBJECT

private slots:
    void progressFileAndMerge();
    void mergeKeepsARange();
    void searchedAgainWithALargerBudget();
    void searchedForAWinAloneWhenStillOpen();
    void plotHasASeriesPerPlayer();
};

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

QTEST_GUILESS_MAIN(TestOdds)
#include "tst_odds.moc"
