// SPDX-License-Identifier: GPL-3.0-or-later
// The history with more than one program at it: two copies of the game
// appending at the same time, and writers killed while they append.

#include "history.h"
#include "testfiles.h"
#include "writerstart.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

const QString Writer = QStringLiteral(HISTORYWRITER);

HistoryRead historyOf(const QString &file)
{
    return ReadHistory(readAll(file));
}

} // namespace

class TestHistoryFile : public QObject
{
    Q_OBJECT

private slots:
    void twoCopiesLoseNoLine_data();
    void twoCopiesLoseNoLine();
    void killedWriterLeavesWholeLines();
    void lineCutOffByAKillIsNotJoined();
};

void TestHistoryFile::twoCopiesLoseNoLine_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one game each") << 1;
    QTest::newRow("500 games each, at the same time") << 500;
}

// Two copies append at once: every line of both is there, whole, each
// copy's in its own order.
void TestHistoryFile::twoCopiesLoseNoLine()
{
    QFETCH(int, count);
    QTemporaryDir dir;
    const QString file = dir.filePath("Tarvik.history");
    const QString go = dir.filePath("go");
    QProcess ala, ola;
    for (auto [copy, id] : {std::pair{&ala, "1"}, std::pair{&ola, "2"}}) {
        copy->start(Writer, {"record", file, id, QString::number(count), go});
        QVERIFY(copy->waitForReadyRead(10000));
        QCOMPARE(copy->readLine(), QByteArray("ready\n"));
    }
    writeAll(go, "");
    for (QProcess *copy : {&ala, &ola}) {
        QVERIFY(copy->waitForFinished(60000));
        QCOMPARE(copy->readAllStandardError(), QByteArray());
        QCOMPARE(copy->exitCode(), 0);
    }
    const HistoryRead history = historyOf(file);
    QCOMPARE(history.skipped, 0);
    QCOMPARE(int(history.games.size()), 2 * count);
    std::uint32_t next[3] = {0, 0, 0};
    for (const GameRecord &game : history.games) {
        QVERIFY(game.hints == 1 || game.hints == 2);
        QCOMPARE(game.deal, next[game.hints]++);
    }
    QCOMPARE(next[1], std::uint32_t(count));
    QCOMPARE(next[2], std::uint32_t(count));
    QVERIFY(!QFileInfo::exists(file + ".lock"));
}

// A writer appending in a loop is killed 300 times at random moments: the
// history always reads as whole lines, none skipped, and the games follow
// one another with no line lost or doubled.
void TestHistoryFile::killedWriterLeavesWholeLines()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Tarvik.history");
    const qint64 first = firstWriteTime(Writer, "Tarvik.history");
    QRandomGenerator random(2026);
    int grown = 0;
    qsizetype before = 0;
    for (int round = 0; round < 300; ++round) {
        QProcess writer;
        writer.start(Writer, {"loop", file});
        QVERIFY(writer.waitForStarted());
        QThread::usleep(std::uint64_t(random.bounded(first / 2, 2 * first)));
        writer.kill();
        QVERIFY(writer.waitForFinished());

        const QByteArray bytes = readAll(file);
        QVERIFY(bytes.isEmpty() || bytes.endsWith('\n'));
        const HistoryRead history = ReadHistory(bytes);
        QCOMPARE(history.skipped, 0);
        for (std::size_t i = 0; i < history.games.size(); ++i)
            QCOMPARE(history.games[i].deal, std::uint32_t(i));
        grown += history.games.size() > std::size_t(before) ? 1 : 0;
        before = qsizetype(history.games.size());
    }
    qInfo("%d of 300 rounds appended; %lld games (first line after %.1f ms)", grown,
          qlonglong(before), double(first) / 1000);
    QVERIFY(grown > 0);
}

// A copy killed half-way through its line, holding the lock: readers skip
// the piece and count it, and the next copy's line starts on a line of its
// own (the dead copy's lock does not stop it).
void TestHistoryFile::lineCutOffByAKillIsNotJoined()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Tarvik.history");
    const QString go = dir.filePath("go");
    writeAll(go, "");
    QProcess earlier;
    earlier.start(Writer, {"record", file, "1", "2", go});
    QVERIFY(earlier.waitForFinished(10000));

    QProcess killed;
    killed.start(Writer, {"half", file});
    QVERIFY(killed.waitForReadyRead(10000));
    QCOMPARE(killed.readLine(), QByteArray("half\n"));
    killed.kill();
    QVERIFY(killed.waitForFinished());
    QVERIFY(QFileInfo::exists(file + ".lock"));
    HistoryRead history = historyOf(file);
    QCOMPARE(int(history.games.size()), 2);
    QCOMPARE(history.skipped, 1);

    QProcess later;
    QElapsedTimer waited;
    waited.start();
    later.start(Writer, {"record", file, "2", "1", go});
    QVERIFY(later.waitForFinished(10000));
    QCOMPARE(later.exitCode(), 0);
    QVERIFY(waited.elapsed() < HistoryLockWaitMs); // the lock of a dead copy is stale at once
    history = historyOf(file);
    QCOMPARE(history.skipped, 1);
    QCOMPARE(int(history.games.size()), 3);
    QCOMPARE(history.games.back().hints, 2);
    QVERIFY(readAll(file).endsWith("\n" + HistoryLine(history.games.back())));
}

QTEST_GUILESS_MAIN(TestHistoryFile)
#include "tst_historyfile.moc"
