// SPDX-License-Identifier: GPL-3.0-or-later
// The results file with more than one program at it: two copies of the game
// recording at the same time, and a writer killed at random moments.

#include "scorechain.h"
#include "scoretable.h"
#include "testfiles.h"
#include "writerstart.h"

#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <vector>

namespace {

const QString Writer = QStringLiteral(SCOREWRITER);

QStringList linesOf(const QString &file)
{
    return ReadScoreLines(readAll(file));
}

QStringList temporariesIn(const QString &file)
{
    QStringList found;
    const QDir dir = QFileInfo(file).absoluteDir();
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (IsScoreTempName(file, name))
            found << dir.filePath(name);
    }
    return found;
}

} // namespace

class TestScoreFile : public QObject
{
    Q_OBJECT

private slots:
    void temporaryNames_data();
    void temporaryNames();
    void twoCopiesKeepEveryResult_data();
    void twoCopiesKeepEveryResult();
    void killedWriterLeavesWholeTable_data();
    void killedWriterLeavesWholeTable();
};

void TestScoreFile::temporaryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("temporary");
    QTest::newRow("ours") << ".Tarvik.tvk.0123456789abcdef.tarvik-tmp" << true;
    QTest::newRow("the file itself") << "Tarvik.tvk" << false;
    QTest::newRow("a backup") << "Tarvik.tvk.bak" << false;
    QTest::newRow("another program's temporary") << "Tarvik.tvk.Ab12Cd" << false;
    QTest::newRow("not hex") << ".Tarvik.tvk.0123456789abcdeg.tarvik-tmp" << false;
    QTest::newRow("upper-case hex") << ".Tarvik.tvk.0123456789ABCDEF.tarvik-tmp" << false;
    QTest::newRow("one digit short") << ".Tarvik.tvk.0123456789abcde.tarvik-tmp" << false;
    QTest::newRow("another file's") << ".Other.tvk.0123456789abcdef.tarvik-tmp" << false;
}

// Only names of the one form a write gives its temporaries are taken for one.
void TestScoreFile::temporaryNames()
{
    QFETCH(QString, name);
    QFETCH(bool, temporary);
    QCOMPARE(IsScoreTempName("/home/gracz/Tarvik.tvk", name), temporary);
}

void TestScoreFile::twoCopiesKeepEveryResult_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("each closed once") << 1;
    QTest::newRow("five each, at the same time") << 5;
}

// Two copies read the file at start, then record their results at once:
// every result of both is in the file afterwards.
void TestScoreFile::twoCopiesKeepEveryResult()
{
    QFETCH(int, count);
    QTemporaryDir dir;
    const QString file = dir.filePath("Tarvik.tvk");
    const QString go = dir.filePath("go");
    QProcess ala, ola;
    for (auto [copy, name] : {std::pair{&ala, "Ala"}, std::pair{&ola, "Ola"}}) {
        copy->start(Writer, {"record", file, name, QString::number(count), go});
        QVERIFY(copy->waitForReadyRead(10000));
        QCOMPARE(copy->readLine(), QByteArray("ready\n"));
    }
    writeAll(go, "");
    for (QProcess *copy : {&ala, &ola}) {
        QVERIFY(copy->waitForFinished(30000));
        QCOMPARE(copy->readAllStandardError(), QByteArray());
        QCOMPARE(copy->exitCode(), 0);
    }
    QStringList expected;
    for (int i = count; i >= 1; --i)
        expected << MakeResultEntry(QString::number(10 * i), "Ola")
                 << MakeResultEntry(QString::number(10 * i), "Ala");
    QCOMPARE(linesOf(file), expected);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
             QStringList({"Tarvik.tvk", "go"}));
}

void TestScoreFile::killedWriterLeavesWholeTable_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<int>("rounds");
    QTest::newRow("the file itself") << false << 1000;
    QTest::newRow("through a symbolic link") << true << 300;
}

// A writer merging in a loop is killed a thousand times at random moments:
// the file always holds a whole table that the merges pass through, a
// temporary that a kill leaves is gone after the next write, and the other
// files in the folder stay as they were. Through a link, all this holds in
// the folder of the file it leads to, and the link stays.
void TestScoreFile::killedWriterLeavesWholeTable()
{
    QFETCH(bool, linked);
    QFETCH(int, rounds);
    QTemporaryDir dir;
    const QString file = dir.filePath("Tarvik.tvk");
    QString target = file;
    if (linked) {
        QVERIFY(QDir(dir.path()).mkdir("dane"));
        target = dir.filePath("dane/wyniki.tvk");
        QVERIFY(QFile::link("dane/wyniki.tvk", file));
    }
    const QDir folder = QFileInfo(target).absoluteDir(); // the decoys go beside the target
    const QStringList decoys = {"Tarvik.tvk.bak", "Tarvik.tvk.Ab12Cd", "notes.txt",
                                ".Tarvik.tvk.0123456789abcdeg.tarvik-tmp"};
    for (const QString &name : decoys)
        writeAll(folder.filePath(name), name.toUtf8());

    // Kills fall from half the writer's time to its first merge to three
    // times that, so some come before any merge and most during one.
    const qint64 first = firstWriteTime(Writer, "Tarvik.tvk");
    QRandomGenerator random(2026);
    QStringList table;
    int changed = 0;
    int leftBehind = 0;
    for (int round = 0; round < rounds; ++round) {
        if (NextChainEntry(table).left(3).toInt() > 900) { // start the chain again
            QVERIFY(QFile::remove(target));
            table.clear();
        }
        const QStringList strays = temporariesIn(target);
        QProcess writer;
        writer.start(Writer, {"loop", file});
        QVERIFY(writer.waitForStarted());
        QThread::usleep(std::uint64_t(random.bounded(first / 2, 3 * first)));
        writer.kill();
        QVERIFY(writer.waitForFinished());

        const QByteArray bytes = readAll(file);
        const QStringList now = ReadScoreLines(bytes);
        QCOMPARE(ScoreFileBytes(now), bytes); // whole lines, each ended by CR LF
        QVERIFY(bytes.isEmpty() == table.isEmpty() || !now.isEmpty());
        QStringList step = table;
        for (int merges = 0; step != now && merges < 100000; ++merges)
            step = MergeResult(step, NextChainEntry(step), ResultCollator());
        QVERIFY2(
            step == now,
            qPrintable(
                QString("round %1: a table no merge gives:\n%2").arg(round).arg(now.join(u'\n'))));
        if (now != table) {
            ++changed;
            for (const QString &stray : strays)
                QVERIFY2(!QFile::exists(stray), qPrintable(stray));
        }
        leftBehind += temporariesIn(target).size();
        table = now;
    }
    QCOMPARE(QFileInfo(file).isSymbolicLink(), linked);
    qInfo(
        "%d rounds changed the table; kills left %d temporaries behind (first merge after %.1f ms)",
        changed, leftBehind, double(first) / 1000);
    QVERIFY(changed > 0);
    for (const QString &name : decoys)
        QCOMPARE(readAll(folder.filePath(name)), name.toUtf8());
}

QTEST_GUILESS_MAIN(TestScoreFile)
#include "tst_scorefile.moc"
