// SPDX-License-Identifier: GPL-3.0-or-later
// The history of games: its lines, damaged ones skipped and counted, the
// figures, appends and resets, failures that cost the game nothing, and the
// statistics window.

#include "boardfixture.h"
#include "boardtext.h"
#include "figuretext.h"
#include "history.h"
#include "historychart.h"
#include "modalbox.h"
#include "statystyki.h"
#include "solver.h"
#include "testfiles.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every record shares one fixed time and deal, so tests can compare whole lines byte for byte. A
// best of -1 marks a best score that is not settled: lineAsWritten shows that such a line has no
// best field at all.
GameRecord game(int score, int best = -1, bool dealtWinnable = false)
{
    GameRecord g;
    g.when = "2026-12-17T22:41:07+01:00";
    g.deal = 50403000;
    g.score = score;
    g.best = best;
    g.dealtWinnable = dealtWinnable;
    return g;
}

// Each HistoryLine ends in '\n', so the joined bytes are exactly what appending these games one by
// one should leave in the file.
QByteArray linesOf(const QList<GameRecord> &games)
{
    QByteArray bytes;
    for (const GameRecord &g : games)
        bytes += HistoryLine(g);
    return bytes;
}

// Returns what Qt's accessibility layer reports for the widget: the name or description a screen
// reader would get.
QString accessibleText(QWidget *w, QAccessible::Text which)
{
    return QAccessible::queryAccessibleInterface(w)->text(which);
}

// Clicks the button `which` of the next message box, after noting it.
class BoxAnswer : public QObject
{
public:
    // A message box runs its own event loop, so the click that opened it does not return until the
    // box closes. The 10 ms timer fires inside that loop and acts once a QMessageBox is the active
    // modal widget. Stopping the timer first means only one box is answered. The title, text, icon
    // and default button are noted before the click, because after it the box is gone.
    explicit BoxAnswer(QMessageBox::StandardButton which) : m_which(which)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            m_timer.stop();
            seen = {box->windowTitle(), box->text(), box->icon(), true};
            // Stays empty when the box has no default button.
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            box->button(m_which)->click();
        });
        m_timer.start(10);
    }
    // Filled only once a box has been seen; otherwise it stays default-constructed.
    SeenBox seen;
    QString defaultButton;

private:
    // The standard button that gets clicked; the box must actually have it.
    QMessageBox::StandardButton m_which;
    // A member, so polling ends when the BoxAnswer goes out of scope, even if no box ever
    // appeared.
    QTimer m_timer;
};

} // namespace

// Lets QTest columns and QFETCH carry QList<GameRecord> in figures_data.
Q_DECLARE_METATYPE(GameRecord)

class TestStatistics : public QObject
{
    Q_OBJECT

private slots:
    void lineAsWritten();
    void linesRead_data();
    void linesRead();
    void damagedLinesSkippedAndCounted();
    void figures_data();
    void figures();
    void polishWords_data();
    void polishWords();
    void appendsAndCreates();
    void appendAfterCutOffLineStartsANewLine();
    void resetKeepsTheOldHistory();
    void readOnlyFolderGivesOneBox();
    void fullDiskLeavesTheHistoryWhole();
    void windowShowsTheFigures();
    void windowBesideTheBoardAndInsideTheScreen();
    void windowKeys();
    void resetAsksFirst();
    void chartBars();
    void boardRecordsEachGameLeft();
    void wonGameRecordedAtTheLastCardOnly();
    void dealsBestScoreFromTheAnalysis();
    void everyNewGamePathRecordsTheGameLeft();
    void unwritableHistoryGivesOneBoxAndPlayGoesOn();
    void f3ShowsTheWindowBesideTheBoard();
};

// Pins the exact byte form: time, deal, dealt, score, takebacks, hints, then best only when it is
// not -1, then a newline.
void TestStatistics::lineAsWritten()
{
    GameRecord g = game(31, 48);
    g.takeBacks = 2;
    QCOMPARE(HistoryLine(g), QByteArray("2026-12-17T22:41:07+01:00 deal=50403000 dealt=any "
                                        "score=31 takebacks=2 hints=0 best=48\n"));
    g.best = -1;
    g.dealtWinnable = true;
    // The largest 32-bit deal is written in full, and dealtWinnable turns "dealt=any" into
    // "dealt=winnable".
    g.deal = 4294967295u;
    QCOMPARE(HistoryLine(g), QByteArray("2026-12-17T22:41:07+01:00 deal=4294967295 "
                                        "dealt=winnable score=31 takebacks=2 hints=0\n"));
    // chopped(1) drops the newline, because ParseHistoryLine takes a line without it; the parsed
    // record must equal the one written.
    QCOMPARE(ParseHistoryLine(HistoryLine(g).chopped(1)), std::optional(g));

    // HistoryTime keeps the offset of the QDateTime: +3600 s prints as +01:00, and -(4*3600+1800)
    // = -16200 s prints as -04:30, which shows the sign and half-hour offsets.
    const QDateTime winter(QDate(2026, 12, 17), QTime(22, 41, 7), Qt::OffsetFromUTC, 3600);
    QCOMPARE(HistoryTime(winter), QByteArray("2026-12-17T22:41:07+01:00"));
    const QDateTime west(QDate(2026, 7, 1), QTime(8, 0, 0), Qt::OffsetFromUTC, -(4 * 3600 + 1800));
    QCOMPARE(HistoryTime(west), QByteArray("2026-07-01T08:00:00-04:30"));
}

// Every readable row must parse to deal 7 and score 31, as linesRead checks, so the rows differ
// only in form.
void TestStatistics::linesRead_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("readable");
    const QByteArray t = "2026-12-17T22:41:07+01:00 ";
    const QByteArray rest = "deal=7 dealt=any score=31 takebacks=0 hints=0";
    QTest::newRow("as written") << t + rest + " best=48" << true;
    QTest::newRow("no best: not settled") << t + rest << true;
    QTest::newRow("carriage return before the end") << t + rest + "\r" << true;
    QTest::newRow("fields in another order, blanks doubled")
        << t + "hints=0  score=31\ttakebacks=0 dealt=any deal=7" << true;
    // An unknown lower-case field is passed over, while the capitalised one further down is
    // refused.
    QTest::newRow("a later version's field") << t + rest + " seconds=312" << true;
    QTest::newRow("UTC, and a time without zone") << "2026-12-17T21:41:07Z " + rest << true;
    QTest::newRow("time without zone") << "2026-12-17T21:41:07 " + rest << true;
    QTest::newRow("no time") << rest << false;
    QTest::newRow("month 13") << "2026-13-17T22:41:07+01:00 " + rest << false;
    QTest::newRow("hour 24") << "2026-12-17T24:41:07+01:00 " + rest << false;
    QTest::newRow("time cut") << "2026-12-17T22:4 " + rest << false;
    // Scores must lie in 0..48: 49 and -1 fail, and so does an empty value.
    QTest::newRow("score 49") << t + "deal=7 dealt=any score=49 takebacks=0 hints=0" << false;
    QTest::newRow("score negative") << t + "deal=7 dealt=any score=-1 takebacks=0 hints=0" << false;
    QTest::newRow("score empty") << t + "deal=7 dealt=any score= takebacks=0 hints=0" << false;
    // 4294967296 is 2^32, one past the largest deal the 32-bit field holds.
    QTest::newRow("deal past 32 bits")
        << t + "deal=4294967296 dealt=any score=1 takebacks=0 hints=0" << false;
    QTest::newRow("score twice") << t + rest + " score=30" << false;
    QTest::newRow("no score") << t + "deal=7 dealt=any takebacks=0 hints=0" << false;
    QTest::newRow("no hints") << t + "deal=7 dealt=any score=3 takebacks=0" << false;
    QTest::newRow("a word without =") << t + rest + " wygrana" << false;
    QTest::newRow("dealt neither way")
        << t + "deal=7 dealt=maybe score=3 takebacks=0 hints=0" << false;
    // best 30 is below the line's score of 31, so the line is refused. A deal dealt to be won may
    // not carry a best under 48 either.
    QTest::newRow("best below the score") << t + rest + " best=30" << false;
    QTest::newRow("dealt winnable, best below 48")
        << t + "deal=7 dealt=winnable score=3 takebacks=0 hints=0 best=40" << false;
    // Joined without a newline, hints takes the next time as part of its value and every field
    // then appears twice; a field given twice is already refused above.
    QTest::newRow("two lines run together") << t + rest + t + rest << false;
    QTest::newRow("a field name in capitals") << t + rest + " Uwagi=ok" << false;
    // A line from the results file must not pass for a game.
    QTest::newRow("the results file's line") << QByteArray("031 = Vav12") << false;
}

// Lines as the game writes them, and as a player's editor might leave them.
void TestStatistics::linesRead()
{
    // A readable line is also written back and parsed again, so what the record keeps survives a
    // round trip unchanged.
    QFETCH(QByteArray, line);
    QFETCH(bool, readable);
    const std::optional<GameRecord> g = ParseHistoryLine(line);
    QCOMPARE(g.has_value(), readable);
    if (g) {
        QCOMPARE(g->score, 31);
        QCOMPARE(g->deal, 7u);
        QCOMPARE(ParseHistoryLine(HistoryLine(*g).chopped(1)), g); // written back the same
    }
}

// A history with damaged, hand-edited and empty lines and a cut-off end:
// every whole game is read, in order, and only the damaged lines count.
void TestStatistics::damagedLinesSkippedAndCounted()
{
    // Mixes whole games with a prose line, a blank line and a whitespace-and-CR line, 4 binary
    // bytes including a NUL (the explicit length keeps QByteArray from stopping at it), and the
    // first 30 bytes of a line with no newline.
    const QByteArray bytes = HistoryLine(game(10)) + "to nie jest gra\n" + "\n  \r\n" +
                             HistoryLine(game(20)) + QByteArray("\0\xff\x01\n", 4) +
                             HistoryLine(game(48, 48)) + HistoryLine(game(5)).first(30);
    const HistoryRead history = ReadHistory(bytes);
    // Expected: 3 games and 3 skipped. Blank and whitespace-only lines are passed over without
    // being counted.
    QCOMPARE(int(history.games.size()), 3);
    QCOMPARE(history.games[0].score, 10);
    QCOMPARE(history.games[1].score, 20);
    QCOMPARE(history.games[2].score, 48);
    QCOMPARE(history.skipped, 3); // the prose, the binary, the cut-off end
    QCOMPARE(ReadHistory("").skipped, 0);
    // A complete line without its final '\n' yields no game, so the reader treats any unterminated
    // last line as cut off.
    QCOMPARE(ReadHistory(HistoryLine(game(5)).chopped(1)).games.size(), std::size_t(0));
}

// Each row of expected figures is listed in the order the comment gives.
void TestStatistics::figures_data()
{
    QTest::addColumn<QList<GameRecord>>("games");
    QTest::addColumn<QList<int>>("expected"); // games, wins, sum, best, current, longest,
                                              // winnable, winnable won
    QTest::newRow("none") << QList<GameRecord>{} << QList<int>{0, 0, 0, -1, 0, 0, 0, 0};
    // With one lost game, the best score is 17: bestScore is the highest score of any game, not
    // only of wins. With no games it is -1.
    QTest::newRow("one lost") << QList<GameRecord>{game(17)}
                              << QList<int>{1, 0, 17, 17, 0, 0, 0, 0};
    // Sum 48+48+3+48+48+48 = 243. The loss breaks the first streak of two, and the final three
    // wins are both the current and the longest streak. Every game with best 48 counts as
    // winnable: 5.
    QTest::newRow("streaks: two, then three at the end")
        << QList<GameRecord>{game(48, 48), game(48, 48), game(3),
                             game(48, 48), game(48, 48), game(48, 48)}
        << QList<int>{6, 5, 243, 48, 3, 3, 5, 5};
    // Sum 48*3+40+48+2 = 234. The last game is lost, so the current streak is 0. Only best-48
    // games count as winnable, so game(2, 30) does not: 5 winnable, 4 of them won.
    QTest::newRow("longest streak in the middle, lost last")
        << QList<GameRecord>{game(48, 48), game(48, 48), game(48, 48),
                             game(40, 48), game(48, 48), game(2, 30)}
        << QList<int>{6, 4, 234, 48, 0, 3, 5, 4};
    // Sum 20+20+20+30+48 = 138. Winnable are the settled best-48 game and both dealt-winnable
    // games, 3 in all; the unsettled game and the one with best 25 are not. The dealt-winnable
    // game counts even without a best.
    QTest::newRow("the do-wygrania pair: settled, unsettled, dealt winnable")
        << QList<GameRecord>{game(20, 48), game(20), game(20, 25), game(30, -1, true),
                             game(48, 48, true)}
        << QList<int>{5, 1, 138, 48, 1, 1, 3, 1};
}

// f.scores is a count per score. Its counts must add up to the games, and bucket 48 must equal the
// wins, so a win is exactly a score of 48.
void TestStatistics::figures()
{
    QFETCH(QList<GameRecord>, games);
    QFETCH(QList<int>, expected);
    HistoryRead history;
    history.games.assign(games.cbegin(), games.cend());
    const HistoryFigures f = FiguresOf(history);
    const QList<int> got = {f.games,         f.wins,          int(f.scoreSum), f.bestScore,
                            f.currentStreak, f.longestStreak, f.winnableDeals, f.winnableWon};
    QCOMPARE(got, expected);
    int total = 0;
    for (int n : f.scores)
        total += n;
    QCOMPARE(total, f.games);
    QCOMPARE(f.scores[48], f.wins);
}

// The word follows the last two digits: 1 alone takes "gra"; endings 2–4 outside 12–14 take "gry"
// (22, 1234); everything else takes "gier" (21, 112). Five digits get a no-break space between
// thousands; four digits get none.
void TestStatistics::polishWords_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("games");
    QTest::newRow("0") << qint64(0) << "0 gier";
    QTest::newRow("1") << qint64(1) << "1 gra";
    QTest::newRow("2") << qint64(2) << "2 gry";
    QTest::newRow("4") << qint64(4) << "4 gry";
    QTest::newRow("5") << qint64(5) << "5 gier";
    QTest::newRow("12") << qint64(12) << "12 gier";
    QTest::newRow("14") << qint64(14) << "14 gier";
    QTest::newRow("21") << qint64(21) << "21 gier";
    QTest::newRow("22") << qint64(22) << "22 gry";
    QTest::newRow("112") << qint64(112) << "112 gier";
    QTest::newRow("1234") << qint64(1234) << "1234 gry";
    QTest::newRow("12345") << qint64(12345) << "12\u00a0345 gier";
}

void TestStatistics::polishWords()
{
    QFETCH(qint64, n);
    QFETCH(QString, games);
    QCOMPARE(PolishGames(n), games);
    // One decimal, rounded, with a comma: 23.45678 gives "23,5".
    QCOMPARE(PolishDecimal(23.45678), QString("23,5"));
}

void TestStatistics::appendsAndCreates()
{
    QTemporaryDir dir;
    const QString file = HistoryFileBeside(dir.filePath("Tarvik.tvk"));
    QCOMPARE(QFileInfo(file).fileName(), QString("Tarvik.history"));
    QCOMPARE(QFileInfo(file).absolutePath(), QDir(dir.path()).absolutePath());
    HistoryRead history;
    QString error;
    QVERIFY(ReadHistoryFile(file, &history, &error)); // no file yet: no games
    QVERIFY(history.games.empty());
    QVERIFY2(AppendHistory(file, game(12), &error), qPrintable(error));
    QVERIFY2(AppendHistory(file, game(48, 48), &error), qPrintable(error));
    QCOMPARE(readAll(file), linesOf({game(12), game(48, 48)}));
    // Only the history remains, so each append removes its lock file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             QStringList{"Tarvik.history"}); // no lock left
}

void TestStatistics::appendAfterCutOffLineStartsANewLine()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Tarvik.history");
    // The file ends in 40 bytes of a second line with no newline, as a write cut short would leave
    // it.
    const QByteArray cut = HistoryLine(game(12)) + HistoryLine(game(30)).first(40);
    writeAll(file, cut);
    QString error;
    QVERIFY(AppendHistory(file, game(7), &error));
    // AppendHistory first adds a '\n' so the new game starts on its own line. The piece then reads
    // as one skipped line, and neither whole game is lost.
    QCOMPARE(readAll(file), cut + "\n" + HistoryLine(game(7)));
    const HistoryRead history = ReadHistory(readAll(file));
    QCOMPARE(int(history.games.size()), 2);
    QCOMPARE(history.skipped, 1);
}

void TestStatistics::resetKeepsTheOldHistory()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Tarvik.history");
    const QDate day(2026, 12, 17);
    QString archived, error;
    // With no history file, a reset succeeds and reports no archive.
    QVERIFY(ResetHistory(file, day, &archived, &error)); // nothing to keep
    QVERIFY(archived.isEmpty());

    writeAll(file, linesOf({game(1)}));
    // The old file is renamed in its folder to the base name plus the day, and the history itself
    // is gone, so the next game starts a fresh file.
    QVERIFY(ResetHistory(file, day, &archived, &error));
    QCOMPARE(archived, dir.filePath("Tarvik-2026-12-17.history"));
    QVERIFY(!QFileInfo::exists(file));
    writeAll(file, linesOf({game(2)}));
    // A second reset on the same day takes a "-2" suffix rather than overwriting the first
    // archive; both keep their own lines.
    QVERIFY(ResetHistory(file, day, &archived, &error)); // the same day again
    QCOMPARE(archived, dir.filePath("Tarvik-2026-12-17-2.history"));
    QCOMPARE(readAll(dir.filePath("Tarvik-2026-12-17.history")), linesOf({game(1)}));
    QCOMPARE(readAll(dir.filePath("Tarvik-2026-12-17-2.history")), linesOf({game(2)}));
}

// Neither a first nor a later failed append stops anything; only the first
// in a run is shown, in the program's error box.
void TestStatistics::readOnlyFolderGivesOneBox()
{
    REQUIRE_UNPRIVILEGED();
    QTemporaryDir dir;
    const QString file = dir.filePath("Tarvik.history");
    TFStatystyki window;
    window.setHistoryFile(file);
    // Taking write permission from the folder means the history file cannot be created at all.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    ModalCloser closer;
    QVERIFY(!window.Record(game(12)));
    QVERIFY(!window.Record(game(13)));
    // Permissions come back before any check, so a failing QCOMPARE, which returns early, still
    // leaves a folder QTemporaryDir can remove.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(closer.count(), 1);
    QCOMPARE(closer.box().text,
             "Nie można zapisać historii gier w pliku " + QDir::toNativeSeparators(file) + ".");
    QCOMPARE(closer.box().title, QString("Tarvik"));
    QCOMPARE(closer.box().icon, QMessageBox::Critical);
    // A failed append leaves neither a history nor a lock file behind.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    // Once the folder is writable again, Record succeeds without a new box, since only the first
    // failure in a run is shown.
    QVERIFY(window.Record(game(14))); // writable again: written, and no box
    QCOMPARE(closer.count(), 1);
}

void TestStatistics::fullDiskLeavesTheHistoryWhole()
{
    // Fills the disk first with 512-byte blocks until one is written short, then with single bytes
    // until none fits, so no free byte remains.
    REQUIRE_FULL_DIR(full);
    const QString file = QDir(full).filePath("Tarvik.history");
    writeAll(file, linesOf({game(12)}));
    QFile filler(QDir(full).filePath("filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(512, 'x');
    while (filler.write(block) == block.size()) {
    }
    while (filler.write("x", 1) == 1) {
    }
    filler.close();
    // The file's last block may have room for part of a line.
    QString error;
    bool ok = true;
    // The file's last block may still take a few lines, so up to 100 appends are tried, stopping
    // at the first failure.
    for (int i = 0; i < 100 && ok; ++i)
        ok = AppendHistory(file, game(20), &error);
    // The filler goes before any check, so the disk is freed even if a check fails.
    filler.remove();
    QVERIFY(!ok);
    QVERIFY2(error.endsWith(": brak miejsca na dysku"), qPrintable(error));
    const HistoryRead history = ReadHistory(readAll(file));
    // The file still ends in '\n' and nothing is skipped, so a line written only in part was
    // removed again.
    QCOMPARE(history.skipped, 0); // whole lines only: a part written is taken back
    QVERIFY(readAll(file).endsWith('\n'));
    QVERIFY(history.games.size() >= 1);
}

// Eight games in all: the last line after the damaged and score=99 lines adds one more win.
void TestStatistics::windowShowsTheFigures()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Tarvik.history");
    // 7 games: 3 won, the last two in a row; 5 winnable deals, 3 of them won.
    writeAll(file, linesOf({game(48, 48), game(20, 48), game(31), game(15, 40), game(48, 48),
                            game(48, 48, true), game(13, 48)}) +
                       "popsuty wiersz\n" + HistoryLine(game(30)).replace("score=30", "score=99") +
                       linesOf({game(48, 48)}));
    // With that win: 4 of 8 won (50,0%); sum 271 / 8 = 33.875, shown as 33,9; current streak 1,
    // longest 2; winnable are all six games with best 48, 4 of them won.
    TFStatystyki window;
    window.setHistoryFile(file);
    // The window loads the history without blocking, so each check waits for loaded.
    QSignalSpy loaded(&window, &TFStatystyki::loaded);
    window.ShowOver(nullptr);
    QVERIFY(loaded.wait());

    const auto value = [&](const char *name) { return window.findChild<QLabel *>(name); };
    struct Row {
        const char *label;
        QString name;
        QString text;
    };
    const Row rows[] = {
        {"lblRozegrane", "Rozegrane gry", "8"},
        {"lblWygrane", "Wygrane", "4 (50,0%)"},
        {"lblSredni", "Średni wynik", "33,9"},
        {"lblNajlepszy", "Najlepszy wynik", "48"},
        {"lblSeria", "Obecna seria wygranych", "1 gra"},
        {"lblNajdluzsza", "Najdłuższa seria", "2 gry"},
        {"lblDoWygrania", "Rozdania do wygrania", "6"},
        {"lblWygraneZNich", "Wygrane z nich", "4"},
    };
    for (const Row &row : rows) {
        QLabel *label = value(row.label);
        QCOMPARE(label->text(), row.text);
        QCOMPARE(accessibleText(label, QAccessible::Name), row.name);
        // A label's accessible description must begin with its shown value followed by ". ".
        QVERIFY2(accessibleText(label, QAccessible::Description).startsWith(row.text + ". "),
                 row.label);
    }
    QLabel *note = value("lblPominiete");
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QString("Pominięto 2 nieczytelne wiersze historii."));
    auto *chart = window.findChild<HistoryChart *>("Chart");
    QCOMPARE(chart->scores()[48], 4);
    QCOMPARE(chart->scores()[20], 1);
    QCOMPARE(accessibleText(chart, QAccessible::Name), QString("Wykres wyników"));
    // The chart's description lists scores in rising order with their counts, so it ends with the
    // highest score.
    QVERIFY(accessibleText(chart, QAccessible::Description).endsWith("31: 1 gra, 48: 4 gry."));

    // A game recorded while it is open shows at once; the note follows the
    // number's form.
    writeAll(file, linesOf({game(10)}) + "x\nx\nx\nx\nx\n");
    // Record appends the game and reloads the window: 1 kept game + 11 = 2 games, no win. Five
    // skipped lines take the other plural form of the note.
    QVERIFY(window.Record(game(11)));
    QVERIFY(loaded.wait());
    QCOMPARE(value("lblRozegrane")->text(), QString("2"));
    QCOMPARE(value("lblWygrane")->text(), QString("0 (0,0%)"));
    QCOMPARE(value("lblSeria")->text(), QString("0 gier"));
    QCOMPARE(note->text(), QString("Pominięto 5 nieczytelnych wierszy historii."));
    window.hide();
}

void TestStatistics::windowBesideTheBoardAndInsideTheScreen()
{
    QWidget main;
    // The board sits at 300,200 and is 563 wide, so there is room on its right.
    main.setGeometry(300, 200, 563, 444);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QTemporaryDir dir;
    TFStatystyki window(&main, TFStatystyki::Build::Later);
    window.setHistoryFile(dir.filePath("Tarvik.history"));
    window.ShowOver(&main);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!window.isModal());
    QCOMPARE(window.windowTitle(), QString("Statystyki"));
    QCOMPARE(window.frameGeometry().size(), QSize(300, 420));
    // The statistics frame starts one pixel past the board's frame, touching it without overlap.
    QCOMPARE(window.frameGeometry().left(), main.frameGeometry().right() + 1);
    QCOMPARE(QApplication::focusWidget(), window.findChild<QPushButton *>("btnClose"));
    const QRect screen = main.screen()->availableGeometry();
    QVERIFY(screen.contains(window.frameGeometry()));

    // Moved where it does not fit, it comes back inside the screen when
    // shown again.
    window.hide();
    // Moved near the bottom-right corner the window would stick out, and ShowOver must pull it
    // back inside the available geometry.
    window.move(screen.right() - 10, screen.bottom() - 10);
    window.ShowOver(&main);
    QVERIFY(screen.contains(QRect(window.pos(), window.frameGeometry().size())));

    // Beside a board at the screen's right edge: left of it.
    TFStatystyki other(&main);
    // x = right - width + 1 puts the board's right frame edge on the screen's last column, leaving
    // no room beside it.
    main.move(screen.right() - main.frameGeometry().width() + 1, 200);
    other.ShowOver(&main);
    QCOMPARE(other.frameGeometry().right(), main.frameGeometry().left() - 1);
}

// Escape and Return on the close button each hide the window, and a close request only hides it,
// so its widgets and their state persist between showings.
void TestStatistics::windowKeys()
{
    TFStatystyki window;
    QTemporaryDir dir;
    window.setHistoryFile(dir.filePath("Tarvik.history"));
    window.ShowOver(nullptr);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(window.findChild<QPushButton *>("btnClose"), Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    window.ShowOver(nullptr);
    QTest::keyClick(window.findChild<QPushButton *>("btnClose"), Qt::Key_Return);
    QVERIFY(!window.isVisible());
    window.ShowOver(nullptr);
    QVERIFY(window.close()); // the close box only hides it
    QVERIFY(!window.isVisible());
    QVERIFY(window.findChild<QLabel *>("lblRozegrane")); // the same window, still there
}

void TestStatistics::resetAsksFirst()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Tarvik.history");
    writeAll(file, linesOf({game(48, 48), game(3)}));
    TFStatystyki window;
    // The today seam fixes the day in the archive's name, so the test does not depend on the
    // clock.
    window.today = [] { return QDate(2026, 12, 18); };
    window.setHistoryFile(file);
    QSignalSpy loaded(&window, &TFStatystyki::loaded);
    window.ShowOver(nullptr);
    QVERIFY(loaded.wait());
    auto *reset = window.findChild<QPushButton *>("btnWyzeruj");
    {
        // Enter takes the default answer, No, so the file must stay untouched.
        ModalCloser closer; // Enter: the default answer
        QTest::mouseClick(reset, Qt::LeftButton);
        QCOMPARE(closer.box().text, QString("Wyzerować statystyki? Tego nie można cofnąć."));
        QCOMPARE(closer.box().title, QString("Tarvik"));
    }
    QCOMPARE(readAll(file), linesOf({game(48, 48), game(3)}));
    {
        BoxAnswer yes(QMessageBox::Yes);
        QTest::mouseClick(reset, Qt::LeftButton);
        // The default button is "&Nie", so a stray Enter never wipes the history; Yes then
        // archives it, and loaded fires as the window reloads.
        QCOMPARE(yes.defaultButton, QString("&Nie"));
        QVERIFY(loaded.wait());
    }
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(readAll(dir.filePath("Tarvik-2026-12-18.history")), linesOf({game(48, 48), game(3)}));
    QCOMPARE(window.figures().games, 0);
    QCOMPARE(window.findChild<QLabel *>("lblRozegrane")->text(), QString("0"));
    // With no games the average shows a dash rather than a number.
    QCOMPARE(window.findChild<QLabel *>("lblSredni")->text(), QString("–"));
}

// A bar a score, as high as its count against the highest, the wins green.
void TestStatistics::chartBars()
{
    // The highest count is 4, at score 20, so its bar is full height and score 48 with count 2
    // gets half, give or take one pixel of rounding.
    HistoryChart chart;
    chart.resize(280, 140);
    std::array<int, 49> scores{};
    scores[0] = 1;
    scores[20] = 4;
    scores[48] = 2;
    chart.setScores(scores);
    const QImage image = chart.grab().toImage();
    const QRect high = chart.barRect(20);
    const QRect win = chart.barRect(48);
    // A score with no games has an empty bar. Bars share one baseline and run left to right by
    // score.
    QVERIFY(chart.barRect(21).isEmpty());
    QCOMPARE(high.bottom(), win.bottom());
    QVERIFY(qAbs(high.height() - 2 * win.height()) <= 1);
    QVERIFY(chart.barRect(0).right() < high.left() && high.right() < win.left());
    QCOMPARE(image.pixelColor(high.center()), HistoryChart::BarColour);
    QCOMPARE(image.pixelColor(win.center()), HistoryChart::WinColour);
    // The pixel just above the win bar is the base colour, so the bar fills only its own
    // rectangle.
    QCOMPARE(image.pixelColor(win.center().x(), win.top() - 1), chart.palette().base().color());
}

namespace {

// Reads whatever file the board's statistics window writes to, wherever the fixture put it.
HistoryRead historyOf(const BoardFixture &f)
{
    return ReadHistory(readAll(f.form->statisticsWindow()->historyFile()));
}

void key(BoardFixture &f, Qt::Key k, Qt::KeyboardModifiers mods = {})
{
    // Keys go to the main form, as when the player presses them on the board.
    QTest::keyClick(f.form.get(), k, mods);
}

} // namespace

// A game is recorded when it is left if the player did anything in it; a
// take-back counts, and nothing is recorded twice.
void TestStatistics::boardRecordsEachGameLeft()
{
    BoardFixture f;
    QCOMPARE(f.form->statisticsWindow()->historyFile(), f.dir.filePath("Tarvik.history"));
    // New game before any move: nothing is recorded.
    QTest::mouseClick(f.child("btnNowa"), Qt::LeftButton); // nothing done: nothing kept
    setBoard(f.game(), "5H|9C|2D|KS", "3D 4D 5D 6D");
    f.game().RedrawAll();
    // Keys that change nothing on the board do not count as play either, and the file is never
    // even created.
    key(f, Qt::Key_1);                      // nothing to throw out
    key(f, Qt::Key_1, Qt::ControlModifier); // nor an empty column to move to
    QTest::mouseClick(f.child("btnNowa"), Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(f.dir.filePath("Tarvik.history")));

    // Read before the deal, since starting a new game changes the number.
    const std::optional<std::uint32_t> number = f.form->dealNumber();
    QVERIFY(number);
    key(f, Qt::Key_5); // a deal
    QTest::mouseClick(f.child("btnNowa"), Qt::LeftButton);
    HistoryRead history = historyOf(f);
    QCOMPARE(int(history.games.size()), 1);
    QCOMPARE(history.games[0].score, 0);
    QCOMPARE(history.games[0].takeBacks, 0);
    QCOMPARE(history.games[0].hints, 0);
    QCOMPARE(history.games[0].deal, *number);
    QCOMPARE(history.games[0].dealtWinnable, false);
    // No analysis settled this deal, so best stays -1 and the line has no best field.
    QCOMPARE(history.games[0].best, -1); // not settled
    const QDateTime when =
        QDateTime::fromString(QString::fromLatin1(history.games[0].when), Qt::ISODate);
    QVERIFY(qAbs(when.secsTo(QDateTime::currentDateTime())) < 60);

    // Two throw-outs, one taken back, a hint, then closing.
    setBoard(f.game(), "5H 2C|9H|9C|KS", "3D 4D 5D 6D");
    f.game().RedrawAll();
    key(f, Qt::Key_H);
    QTRY_COMPARE(f.form->hintsUsed(), 1);
    key(f, Qt::Key_1);
    key(f, Qt::Key_Z, Qt::ControlModifier);
    key(f, Qt::Key_1);
    key(f, Qt::Key_1);
    QCOMPARE(f.game().Score, 2);
    QVERIFY(f.form->close());
    history = historyOf(f);
    QCOMPARE(int(history.games.size()), 2);
    QCOMPARE(history.games[1].score, 2);
    QCOMPARE(history.games[1].takeBacks, 1);
    QCOMPARE(history.games[1].hints, 1);
    QCOMPARE(history.skipped, 0);
}

// Recorded the moment the 48th card goes (before the message is closed),
// and not again when the game is left.
void TestStatistics::wonGameRecordedAtTheLastCardOnly()
{
    BoardFixture f;
    setBoard(f.game(), "AC|AD 2C|AH|AS");
    fillPack(f.game());
    f.game().RedrawAll();
    int linesDuringBox = -1;
    {
        // The callback runs while the win message is open, so it sees the line already written.
        ModalCloser closer(Qt::Key_Return,
                           [&] { linesDuringBox = int(historyOf(f).games.size()); });
        key(f, Qt::Key_2);
        QCOMPARE(closer.count(), 1);
    }
    QCOMPARE(linesDuringBox, 1);
    // Neither a new game nor closing adds a second line for the won game.
    QTest::mouseClick(f.child("btnNowa"), Qt::LeftButton);
    QVERIFY(f.form->close());
    const HistoryRead history = historyOf(f);
    QCOMPARE(int(history.games.size()), 1);
    QCOMPARE(history.games[0].score, 48);
    QCOMPARE(history.games[0].best, 48);
}

void TestStatistics::dealsBestScoreFromTheAnalysis()
{
    BoardFixture f;
    setBoard(f.game(), "AC KC|AD QC|AS|AH");
    fillPack(f.game());
    f.game().RedrawAll();
    key(f, Qt::Key_2);
    // Waits up to 20 s for the tooltip to start with "Najwyższy", the sign that the analysis
    // finished. Its best, 47, is what gets recorded.
    QTRY_VERIFY_WITH_TIMEOUT(f.child("PaintBox5")->toolTip().startsWith("Najwyższy"), 20000);
    QVERIFY(f.form->close());
    const HistoryRead history = historyOf(f);
    QCOMPARE(int(history.games.size()), 1);
    QCOMPARE(history.games[0].score, 47);
    QCOMPARE(history.games[0].best, 47);
}

// "Jeszcze raz" and "do wygrania" leave the game as "Nowa gra" does; a deal
// dealt to be won is recorded as such, its best score 48.
void TestStatistics::everyNewGamePathRecordsTheGameLeft()
{
    BoardFixture f(true, [](const Game &, std::uint64_t, const std::function<bool()> &) {
        Verdict won;
        won.outcome = Verdict::Won;
        return won;
    });
    const std::uint32_t first = *f.form->dealNumber();
    key(f, Qt::Key_5);
    // Ctrl+R replays the same deal number. The replay is still an ordinary deal, not dealt
    // winnable.
    key(f, Qt::Key_R, Qt::ControlModifier); // this deal again
    QCOMPARE(*f.form->dealNumber(), first);
    key(f, Qt::Key_5);
    key(f, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier); // a deal to win
    QTRY_VERIFY(f.form->dealtForAWin());
    const std::uint32_t winnable = *f.form->dealNumber();
    key(f, Qt::Key_5);
    QTest::mouseClick(f.child("btnNowa"), Qt::LeftButton);
    const HistoryRead history = historyOf(f);
    QCOMPARE(int(history.games.size()), 3);
    QCOMPARE(history.games[0].deal, first);
    QCOMPARE(history.games[1].deal, first);
    QVERIFY(!history.games[1].dealtWinnable);
    QCOMPARE(history.games[2].deal, winnable);
    QVERIFY(history.games[2].dealtWinnable);
    // A deal dealt to be won is recorded with best 48 without any analysis.
    QCOMPARE(history.games[2].best, 48);
}

// A history in a folder the player cannot write to: one box in the run,
// and every game goes on as before; the results file is written as ever.
void TestStatistics::unwritableHistoryGivesOneBoxAndPlayGoesOn()
{
    REQUIRE_UNPRIVILEGED();
    QTemporaryDir closed;
    const QString history = closed.filePath("Tarvik.history");
    QTemporaryDir dir;
    BoardSeams seams;
    seams.seed = 1234;
    // Fixed seed, clock and file paths make the results line come out the same on every run.
    seams.clock = [] { return QTime(14, 7); };
    seams.scoreFile = [&] { return dir.filePath("Tarvik.tvk"); };
    seams.historyFile = [&] { return history; };
    TForm1 form(seams);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The folder loses write permission only after the form is shown.
    QVERIFY(QFile::setPermissions(closed.path(), QFile::ReadOwner | QFile::ExeOwner));
    ModalCloser closer;
    auto *nowa = form.findChild<QPushButton *>("btnNowa");
    for (int game = 0; game < 3; ++game) {
        QTest::keyClick(&form, Qt::Key_5);
        // Key 5 deals 4 cards from the 48 left in stock, and a new game restores all 48 even
        // though the history could not be written.
        QCOMPARE(form.game().Stock.size(), std::size_t(44));
        QTest::mouseClick(nowa, Qt::LeftButton);
        QCOMPARE(form.game().Stock.size(), std::size_t(48)); // a new game all the same
    }
    QFile::setPermissions(closed.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(closer.count(), 1);
    QCOMPARE(closer.box().text,
             "Nie można zapisać historii gier w pliku " + QDir::toNativeSeparators(history) + ".");
    QCOMPARE(closer.box().icon, QMessageBox::Critical);
    QVERIFY(!QFileInfo::exists(history));
    // The results file is written to its own folder as usual.
    QCOMPARE(readAll(dir.filePath("Tarvik.tvk")), QByteArray("000 = Vav7\r\n"));
}

void TestStatistics::f3ShowsTheWindowBesideTheBoard()
{
    BoardFixture f;
    writeAll(f.dir.filePath("Tarvik.history"), linesOf({game(48, 48), game(20)}));
    TFStatystyki *window = f.form->statisticsWindow();
    QVERIFY(!window->isVisible());
    QSignalSpy loaded(window, &TFStatystyki::loaded);
    // F3 must work with focus in the name box, not only on the board.
    f.child("Edit1")->setFocus(); // F3 works from the name box too
    QTest::keyClick(f.child("Edit1"), Qt::Key_F3);
    QVERIFY(window->isVisible());
    QVERIFY(loaded.wait());
    QCOMPARE(window->findChild<QLabel *>("lblRozegrane")->text(), QString("2"));
    // The board at its design place leaves no room on its right: on its left.
    QCOMPARE(window->frameGeometry().right(), f.form->frameGeometry().left() - 1);
    QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
    QVERIFY(!window->isModal());

    // Open beside the board, it follows each game recorded.
    key(f, Qt::Key_5);
    QTest::mouseClick(f.child("btnNowa"), Qt::LeftButton);
    QVERIFY(loaded.wait());
    QCOMPARE(window->findChild<QLabel *>("lblRozegrane")->text(), QString("3"));
}

// QTEST_MAIN creates a QApplication, which the widget tests need.
QTEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
