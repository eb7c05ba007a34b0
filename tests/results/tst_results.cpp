// SPDX-License-Identifier: GPL-3.0-or-later
// The best-results table: merging, the file's lines and encodings, failures
// that must not lose a line, and the results window.

#include "Unit2.h"
#include "board.h"
#include "modalbox.h"
#include "testfiles.h"
#include "scoretable.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QListWidget>
#include <QLockFile>
#include <QLocale>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Ten lines from "020 = Gracz20" down to "011 = Gracz11", highest first; the one argument fills
// both places, and the leading 0 makes the two-digit score three digits.
QStringList tenLines()
{
    QStringList lines;
    for (int s = 20; s > 10; --s)
        lines << QStringLiteral("0%1 = Gracz%1").arg(s);
    return lines;
}

// Saves through the window and returns the error box the player saw, if any.
SeenBox saveAndSee(TForm2 &window, const QString &file, const QString &score, const QString &name,
                   bool *ok)
{
    // The closer starts watching before SaveScores, so any error box SaveScores opens is recorded
    // and closed with Return; box().seen stays false if none appears.
    ModalCloser closer;
    *ok = window.SaveScores(file, score, name);
    return closer.box();
}

} // namespace

// Covers the pure merge and file-format functions first, then file failures, then the results
// window and the main window's results button.
class TestResults : public QObject
{
    Q_OBJECT

private slots:
    void padLeft();
    void merge_data();
    void merge();
    void mergeReplacesTheGamesLine_data();
    void mergeReplacesTheGamesLine();
    void longHandMadeTableKeepsEveryLine();
    void readLines_data();
    void readLines();
    void writesUtf8WithCrLf();
    void mergeWritesAndRereads();
    void linkStaysALink_data();
    void linkStaysALink();
    void longLinesAreKeptWhole();
    void readOnlyFolderKeepsOldFile();
    void readOnlyFileIsNotReplaced();
    void readOnlyFileRefusedForEveryone();
    void lockHeldElsewhereStopsTheWrite();
    void unreadableFileIsNeverOverwritten();
    void fullDiskKeepsOldFile();
    void defaultFileBesideProgramOrInUserData();
    void windowAsDesigned();
    void windowPlacedOverMainThenWhereLeft();
    void windowClampedToScreenEdge();
    void closeBoxAndButtonOnlyHide();
    void resultsButtonMergesAndShows();
    void resultsButtonAfterFailedWriteShowsNothing();
};

void TestResults::padLeft()
{
    // PadLeft pads up to the width and leaves longer text as it is; MakeResultEntry pads the score
    // to three digits, so "00" gives "000".
    QCOMPARE(PadLeft("7", 3, u'0'), QString("007"));
    QCOMPARE(PadLeft("48", 3, u'0'), QString("048"));
    QCOMPARE(PadLeft("1234", 3, u'0'), QString("1234"));
    QCOMPARE(PadLeft("", 2, u'x'), QString("xx"));
    QCOMPARE(MakeResultEntry("00", "Vav12"), QString("000 = Vav12"));
}

void TestResults::merge_data()
{
    QTest::addColumn<QStringList>("table");
    QTest::addColumn<QString>("score");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("first result") << QStringList() << "7"
                                  << "Vav12" << QStringList{"007 = Vav12"};
    // The name goes through RecordedName in merge(), which is where the empty name becomes Dezo.
    QTest::newRow("empty name is Dezo, 48 is 048") << QStringList{"010 = Ala"} << "48"
                                                   << "" << QStringList{"048 = Dezo", "010 = Ala"};
    QTest::newRow("a name of blanks is a name") << QStringList() << "3"
                                                << "  " << QStringList{"003 =   "};
    // The two case-equal lines collapse into the first one in the list, and the new 005 line goes
    // below it.
    QTest::newRow("case-equal lines become the upper one")
        << QStringList{"010 = vav", "010 = Vav"} << "5"
        << "Ola" << QStringList{"010 = vav", "005 = Ola"};
    QTest::newRow("new entry equal but for case is not added") << QStringList{"010 = vav"} << "10"
                                                               << "Vav" << QStringList{"010 = vav"};
    // With equal scores the table runs in descending collation order, so Zenon comes above Ala.
    QTest::newRow("equal scores: later name first")
        << QStringList{"007 = Ala"} << "7"
        << "Zenon" << QStringList{"007 = Zenon", "007 = Ala"};
    QTest::newRow("accents still count") << QStringList{"007 = Lukasz"} << "7"
                                         << "Łukasz" << QStringList{"007 = Łukasz", "007 = Lukasz"};
    QTest::newRow("width differs: two lines") << QStringList{"005 = X²"} << "5"
                                              << "x2" << QStringList{"005 = X²", "005 = x2"};
    QTest::newRow("full width differs: two lines") << QStringList{"005 = ａ"} << "5"
                                                   << "A" << QStringList{"005 = ａ", "005 = A"};
    // "x²" equals "X²" but for case, so it is not added; "x2" stays a line of its own.
    QTest::newRow("case and width: merged by case only")
        << QStringList{"005 = X²", "005 = x2"} << "5"
        << "x²" << QStringList{"005 = X²", "005 = x2"};
    QTest::newRow("Polish order: Á before Z") << QStringList{"011 = Zenon"} << "11"
                                              << "Ála" << QStringList{"011 = Zenon", "011 = Ála"};
    QTest::newRow("Polish order: Ł before M")
        << QStringList{"011 = Mateusz"} << "11"
        << "Łukasz" << QStringList{"011 = Mateusz", "011 = Łukasz"};
    // All ten lines have the score 11, so only the collation decides the order and which line
    // falls off.
    QStringList polishTen;
    for (const char *name : {"Żaneta", "Zenon", "Wojtek", "Ula", "Teresa", "Ścibor", "Sara",
                             "Mateusz", "Łukasz", "Ela"})
        polishTen << QStringLiteral("011 = ") + QString::fromUtf8(name);
    QStringList polishAfter = polishTen;
    polishAfter.removeLast();              // "Ela" is the lowest in Polish, not "Łukasz"
    polishAfter.insert(1, "011 = Źdźbło"); // z, ź, ż
    QTest::newRow("Polish order decides the line left out") << polishTen << "11"
                                                            << "Źdźbło" << polishAfter;
    // Adding 005 gives eleven lines, and the lowest of them, the new one, is the one left out, so
    // the table is unchanged.
    QTest::newRow("ten lines and a lower result") << tenLines() << "5"
                                                  << "Ola" << tenLines();
    QStringList withHigher = tenLines();
    withHigher.prepend("030 = Ola");
    withHigher.removeLast();
    // The 030 line goes first, and 011, now the lowest of eleven, is dropped.
    QTest::newRow("ten lines and a higher result") << tenLines() << "30"
                                                   << "Ola" << withHigher;

    // A hand-made table longer than ten is not cut down to ten: 15 lines plus the new one make 16,
    // and only the single lowest goes, leaving 15.
    QStringList fifteen;
    for (int s = 25; s > 10; --s)
        fifteen << QStringLiteral("0%1 = Gracz").arg(s);
    QStringList fifteenAfter = fifteen;
    fifteenAfter.removeLast(); // 16 lines minus the lowest
    fifteenAfter.prepend("026 = Nowy");
    QTest::newRow("hand-made file of fifteen lines") << fifteen << "26"
                                                     << "Nowy" << fifteenAfter;
}

void TestResults::merge()
{
    QFETCH(QStringList, table);
    QFETCH(QString, score);
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    // A run that sets this variable first confirms that it really runs under the C locale.
    if (qEnvironmentVariableIsSet("TARVIK_EXPECT_C_LOCALE"))
        QCOMPARE(QLocale::system().language(), QLocale::C);
    // The table sorts in the user's own language; Polish order is what the
    // Polish and the C locale runs check.
    const QCollator collator = ResultCollator();
    // Rows tagged "Polish order" only hold when the collator sorts in Polish, so they are skipped
    // under any other language.
    if (QByteArray(QTest::currentDataTag()).startsWith("Polish order") &&
        collator.locale().language() != QLocale::Polish)
        QSKIP("Polish order: the table sorts in this locale's own order");
    QCOMPARE(MergeResult(table, MakeResultEntry(score, RecordedName(name)), collator), expected);
}

// before is the line passed in as the game's line, and after is the value MergeResult leaves in
// it.
void TestResults::mergeReplacesTheGamesLine_data()
{
    QTest::addColumn<QStringList>("table");
    QTest::addColumn<QString>("before"); // the line the game added at its last merge
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("after");

    QTest::newRow("first merge of a game")
        << QStringList{"010 = Ala"} << ""
        << "000 = Vav7" << QStringList{"010 = Ala", "000 = Vav7"} << "000 = Vav7";
    // The game's 000 line is removed, and the 012 line sorts above Ala's 010.
    QTest::newRow("the game's line replaced")
        << QStringList{"010 = Ala", "000 = Vav7"} << "000 = Vav7"
        << "012 = Vav7" << QStringList{"012 = Vav7", "010 = Ala"} << "012 = Vav7";
    QTest::newRow("the same line again")
        << QStringList{"003 = Vav7"} << "003 = Vav7"
        << "003 = Vav7" << QStringList{"003 = Vav7"} << "003 = Vav7";
    // Both copies of "001 = V" go, because each is the game's line.
    QTest::newRow("every copy of it goes: the table's and the file's")
        << QStringList{"004 = X", "001 = V", "001 = V"} << "001 = V"
        << "002 = V" << QStringList{"004 = X", "002 = V"} << "002 = V";
    // The entry is equal but for case to a line that is not the game's, so it is not added, and
    // the game's line stays empty.
    QTest::newRow("equal to another game's line: not added")
        << QStringList{"005 = vav7"} << ""
        << "005 = Vav7" << QStringList{"005 = vav7"} << "";
    // "005 = vav7" differs in case from the game's line, so it stays in the table beside the new
    // 006 line.
    QTest::newRow("only the same text is the game's line")
        << QStringList{"005 = vav7"} << "005 = Vav7"
        << "006 = Vav7" << QStringList{"006 = Vav7", "005 = vav7"} << "006 = Vav7";
    // The entry is the lowest of eleven, so it is left out and the game has no line in the table.
    QTest::newRow("the lowest of eleven: left out, not added") << tenLines() << ""
                                                               << "005 = Ola" << tenLines() << "";
    // The game's 015 line sits among the ten. Removing it and adding 030 makes eleven, and then
    // the lowest, 011, goes.
    QStringList eleven = tenLines();
    eleven.insert(5, "015 = Vav7");
    QStringList elevenAfter = tenLines();
    elevenAfter.prepend("030 = Vav7");
    elevenAfter.removeLast(); // eleven again, the lowest left out
    QTest::newRow("the game's line among eleven") << eleven << "015 = Vav7"
                                                  << "030 = Vav7" << elevenAfter << "030 = Vav7";
}

void TestResults::mergeReplacesTheGamesLine()
{
    QFETCH(QStringList, table);
    QFETCH(QString, before);
    QFETCH(QString, entry);
    QFETCH(QStringList, expected);
    QFETCH(QString, after);
    // gameLine goes in and out: MergeResult reads it as the line to replace, then stores the line
    // it added, or empty if the entry was left out.
    QString gameLine = before;
    QCOMPARE(MergeResult(table, entry, ResultCollator(), &gameLine), expected);
    QCOMPARE(gameLine, after);
}

// A table far past ten lines, in no order, as a hand-made file gives it:
// lines with scores, lines without, lines equal but for case. Every line is
// kept, the first of equal ones, and the lowest of all is left out.
void TestResults::longHandMadeTableKeepsEveryLine()
{
    // The fixed seed makes the same table on every run.
    QRandomGenerator random(31);
    QStringList table;
    // Scores 000 to 048 are padded to three digits, and the index in each name keeps all 30000
    // lines distinct.
    for (int i = 0; i < 30000; ++i)
        table << QStringLiteral("%1 = Gracz%2").arg(random.bounded(49), 3, 10, QChar(u'0')).arg(i);
    QHash<QString, QString> first; // case-folded line: the line that stays
    for (const QString &line : std::as_const(table))
        first.insert(line.toCaseFolded(), line);
    // The copies come from indices up to 20993, so they always exist. Every odd one is upper-cased
    // and stays case-fold equal to its source. They are not put in first, so the earlier line must
    // be the one kept.
    for (int i = 0; i < 3000; ++i) // later copies, some but for case
        table << (i % 2 ? table.at(i * 7).toUpper() : table.at(i * 7));
    // Six lines that do not follow the score format, each case-fold distinct, go in at random
    // places. Each is therefore the first of its own kind.
    for (const QString line : {"", "7 = bez zer", "1000 = Łukasz", "Ala", "049 =x", "zzz"}) {
        table.insert(random.bounded(table.size()), line);
        first.insert(QString(line).toCaseFolded(), line);
    }
    const QString entry = "025 = Nowy";
    first.insert(entry.toCaseFolded(), entry);

    QString gameLine;
    const QCollator collator = ResultCollator();
    const QStringList merged = MergeResult(table, entry, collator, &gameLine);
    // Expected size: one line for each case-folded kind, the entry included, minus the single
    // lowest left out.
    QCOMPARE(merged.size(), first.size() - 1);
    QCOMPARE(gameLine, entry);
    for (qsizetype i = 0; i < merged.size(); ++i) {
        // Each kept line must be the first copy of its kind, and the order must be strictly
        // descending, so no two kept lines compare equal.
        QCOMPARE(first.value(merged.at(i).toCaseFolded()), merged.at(i));
        if (i > 0)
            QVERIFY2(collator.compare(merged.at(i - 1), merged.at(i)) > 0,
                     qPrintable(merged.at(i - 1) + " / " + merged.at(i)));
    }
}

void TestResults::readLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // The rows accept CR LF, LF or CR as line ends. A final end does not start an extra empty
    // line, and LF followed by CR counts as two ends.
    QTest::newRow("CR LF") << QByteArray("010 = a\r\n005 = b\r\n")
                           << QStringList{"010 = a", "005 = b"};
    QTest::newRow("LF alone") << QByteArray("010 = a\n005 = b\n")
                              << QStringList{"010 = a", "005 = b"};
    QTest::newRow("CR alone") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    QTest::newRow("empty lines kept") << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b"};
    QTest::newRow("last line without end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    // The length is given explicitly so that the bytes after the embedded NUL stay in the array;
    // the reader must stop at the NUL itself.
    QTest::newRow("NUL ends the text") << QByteArray("a\r\nb\0c\r\nd", 10) << QStringList{"a", "b"};
    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("one empty line") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("UTF-8") << QByteArray("010 = Łukasz\r\n") << QStringList{"010 = Łukasz"};
    QTest::newRow("UTF-8 with byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                              "010 = Żaneta\r\n")
                                                << QStringList{"010 = Żaneta"};
    QTest::newRow("Windows-1250") << QByteArray(
                                         "012 = \xA3"
                                         "ukasz\r\n007 = Ma\xB3gosia \xB9\xEA\x9C\xBF\x9F\r\n")
                                  << QStringList{"012 = Łukasz", "007 = Małgosia ąęśżź"};
}

void TestResults::readLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(ReadScoreLines(bytes), lines);
}

void TestResults::writesUtf8WithCrLf()
{
    // Every line is written as UTF-8 followed by CR LF, the last line and empty lines included,
    // and an empty table gives zero bytes.
    QCOMPARE(ScoreFileBytes({"010 = Łukasz", "", "005 = b"}),
             QByteArray("010 = \xC5\x81ukasz\r\n\r\n005 = b\r\n"));
    QCOMPARE(ScoreFileBytes({}), QByteArray());

    // A first line that starts with U+FEFF reads back whole (found by fuzzing).
    const QStringList marked = {QString(QChar(0xFEFF)) + "021", QString(QChar(0xFEFF)) + "x"};
    // Reading drops one leading byte-order mark, as two marks reading back as one show. A first
    // line that starts with its own U+FEFF must still come back whole after writing.
    QCOMPARE(ReadScoreLines(ScoreFileBytes(marked)), marked);
    QCOMPARE(ReadScoreLines("\xEF\xBB\xBF\xEF\xBB\xBF"
                            "021\r\n"),
             QStringList{marked.first()});
}

void TestResults::mergeWritesAndRereads()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Tarvik.tvk");
    TForm2 window;
    // A missing file is not an error: the load succeeds with an empty table.
    QVERIFY(window.LoadScores(file)); // no file: no error, an empty table
    QVERIFY(window.items().isEmpty());
    QVERIFY(window.SaveScores(file, "00", "Vav7"));
    QCOMPARE(readAll(file), QByteArray("000 = Vav7\r\n"));

    // A file with LF ends and Windows-1250 names comes back as UTF-8 with CR LF.
    writeAll(file, "012 = \xA3ukasz\n003 = Ola\n");
    TForm2 again;
    QVERIFY(again.LoadScores(file));
    QCOMPARE(again.items(), QStringList({"012 = Łukasz", "003 = Ola"}));
    // The new 005 line goes between 012 and 003, and the Windows-1250 name is written back as
    // UTF-8.
    QVERIFY(again.SaveScores(file, "5", "Ewa"));
    QCOMPARE(readAll(file), QByteArray("012 = \xC5\x81ukasz\r\n005 = Ewa\r\n003 = Ola\r\n"));
}

void TestResults::linkStaysALink_data()
{
    QTest::addColumn<QString>("leadsTo"); // what the link Tarvik.tvk holds
    QTest::addColumn<QString>("target");  // the file at the end of the links
    QTest::addColumn<bool>("exists");     // whether that file is there at start
    QTest::newRow("to a file beside it") << "wyniki.txt"
                                         << "wyniki.txt" << true;
    QTest::newRow("to another folder") << "dane/Tarvik.tvk"
                                       << "dane/Tarvik.tvk" << true;
    QTest::newRow("to a link to the file") << "posredni.tvk"
                                           << "dane/Tarvik.tvk" << true;
    QTest::newRow("to a file not there yet") << "dane/nowy.tvk"
                                             << "dane/nowy.tvk" << false;
}

// A results file that is a symbolic link stays one: the file it leads to
// gets the table, its temporary beside it, and nothing is left behind.
void TestResults::linkStaysALink()
{
    QFETCH(QString, leadsTo);
    QFETCH(QString, target);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("dane"));
    // The intermediate link is made only where the link leads to another link: posredni.tvk leads
    // on to dane/Tarvik.tvk, a path relative to the link's folder.
    if (leadsTo != target)
        QVERIFY(QFile::link(target, dir.filePath(leadsTo)));
    if (exists)
        writeAll(dir.filePath(target), "010 = Ala\r\n");
    const QString file = dir.filePath("Tarvik.tvk");
    QVERIFY(QFile::link(leadsTo, file)); // relative, as ln -s makes it
    // Both folders are listed, hidden entries included, so a leftover temporary or lock file would
    // show.
    const auto listing = [&] {
        constexpr auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        return QDir(dir.path()).entryList(all) + QDir(dir.filePath("dane")).entryList(all);
    };
    QStringList expectedListing = listing();
    // For a target that is not there yet, the only new entry allowed is the file the save creates.
    if (!exists)
        expectedListing << QFileInfo(target).fileName();

    TForm2 window;
    QVERIFY(window.LoadScores(file));
    QVERIFY(window.SaveScores(file, "20", "Ewa"));
    QVERIFY(window.SaveScores(file, "30", "Ola"));
    QVERIFY(QFileInfo(file).isSymbolicLink());
    // The link still leads to leadsTo, so the saves wrote through it rather than replacing it with
    // a regular file.
    QCOMPARE(QFile(file).symLinkTarget(), QFileInfo(dir.filePath(leadsTo)).absoluteFilePath());
    QCOMPARE(readAll(dir.filePath(target)),
             exists ? QByteArray("030 = Ola\r\n020 = Ewa\r\n010 = Ala\r\n")
                    : QByteArray("030 = Ola\r\n020 = Ewa\r\n"));
    QCOMPARE(listing(), expectedListing); // no temporary, no lock
}

void TestResults::longLinesAreKeptWhole()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Tarvik.tvk");
    // A line of over six thousand characters must come back whole, not cut.
    const QString longLine = "040 = " + QString(6000, u'x');
    writeAll(file, longLine.toUtf8() + "\r\n");
    TForm2 window;
    QVERIFY(window.LoadScores(file));
    QVERIFY(window.SaveScores(file, "1", "a"));
    QCOMPARE(window.items().first(), longLine);
}

void TestResults::readOnlyFolderKeepsOldFile()
{
    // Root ignores the folder's permission bits, so this case needs an unprivileged user.
    REQUIRE_UNPRIVILEGED();
    QTemporaryDir dir;
    const QString file = dir.filePath("Tarvik.tvk");
    writeAll(file, "010 = Ala\r\n");
    TForm2 window;
    QVERIFY(window.LoadScores(file));
    // With read and execute only, the file can still be read, but nothing new can be created in
    // the folder. The permissions are restored right after the save, before any check can fail and
    // end the test, so the temporary folder can be removed.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    bool ok = true;
    const SeenBox box = saveAndSee(window, file, "20", "Ewa", &ok);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!ok);
    // The box shows the error with a full stop added, in native separators; WriteScoreFile's own
    // error has no full stop.
    QCOMPARE(box.text, "Cannot create file " + QDir::toNativeSeparators(file) + ".");
    QCOMPARE(box.title, QString("Tarvik"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(readAll(file), QByteArray("010 = Ala\r\n"));
    // The table in memory is merged even though the file kept its old lines.
    QCOMPARE(window.items(), QStringList({"020 = Ewa", "010 = Ala"})); // merged all the same
    // Only the results file remains: no temporary is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Tarvik.tvk"});
}

void TestResults::readOnlyFileIsNotReplaced()
{
    REQUIRE_UNPRIVILEGED();
    QTemporaryDir dir;
    const QString file = dir.filePath("Tarvik.tvk");
    writeAll(file, "010 = Ala\r\n");
    // Here the folder stays writable and only the file is read-only, and the save must still fail.
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
    TForm2 window;
    QVERIFY(window.LoadScores(file));
    bool ok = true;
    const SeenBox box = saveAndSee(window, file, "20", "Ewa", &ok);
    QVERIFY(!ok);
    QCOMPARE(box.text, "Cannot create file " + QDir::toNativeSeparators(file) + ".");
    QCOMPARE(readAll(file), QByteArray("010 = Ala\r\n"));
    // The failed save must not have made the file writable either.
    QCOMPARE(QFile::permissions(file) & QFile::WriteOwner, QFile::Permissions());
}

// Mode 0444 stops root too: the program, not the system, refuses to replace it.
void TestResults::readOnlyFileRefusedForEveryone()
{
    // No REQUIRE_UNPRIVILEGED here, so this case also runs as root.
    QTemporaryDir dir;
    const QString file = dir.filePath("Tarvik.tvk");
    writeAll(file, "010 = Ala\r\n");
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QString error;
    QVERIFY(!WriteScoreFile(file, {"020 = Ewa", "010 = Ala"}, &error));
    QCOMPARE(error, "Cannot create file " + QDir::toNativeSeparators(file));
    QCOMPARE(readAll(file), QByteArray("010 = Ala\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Tarvik.tvk"});
}

// Another copy holding the file's lock past the wait: the merge reports the
// file as not to be created, and the file stays as it was.
void TestResults::lockHeldElsewhereStopsTheWrite()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Tarvik.tvk");
    writeAll(file, "010 = Ala\r\n");
    TForm2 window;
    QVERIFY(window.LoadScores(file));
    // The lock file is the results file's name plus ".lock". tryLock succeeds because nothing else
    // holds it yet.
    QLockFile other(file + ".lock");
    QVERIFY(other.tryLock());
    QElapsedTimer waited;
    waited.start();
    bool ok = true;
    SeenBox box = saveAndSee(window, file, "20", "Ewa", &ok);
    QVERIFY(!ok);
    // The save must have waited out nearly the whole lock wait, with 100 ms of slack, before
    // giving up.
    QVERIFY(waited.elapsed() >= ScoreLockWaitMs - 100);
    QCOMPARE(box.text, "Cannot create file " + QDir::toNativeSeparators(file) + ".");
    QCOMPARE(readAll(file), QByteArray("010 = Ala\r\n"));
    QCOMPARE(window.items(), QStringList({"020 = Ewa", "010 = Ala"})); // merged all the same

    // Released: the next merge writes, and the lock goes with it.
    other.unlock();
    // The table already holds "020 = Ewa", so the file gets the same two lines, and no lock file
    // is left.
    box = saveAndSee(window, file, "20", "Ewa", &ok);
    QVERIFY2(ok, qPrintable(box.text));
    QCOMPARE(readAll(file), QByteArray("020 = Ewa\r\n010 = Ala\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Tarvik.tvk"});
}

void TestResults::unreadableFileIsNeverOverwritten()
{
    REQUIRE_UNPRIVILEGED();
    QTemporaryDir dir;
    const QString file = dir.filePath("Tarvik.tvk");
    writeAll(file, "030 = Ala\r\n");
    // Write-only: the file exists, but it cannot be opened for reading.
    QVERIFY(QFile::setPermissions(file, QFile::WriteOwner));
    TForm2 window;
    {
        // The closer is scoped to this block, so it stops before saveAndSee starts its own.
        ModalCloser closer;
        QVERIFY(!window.LoadScores(file));
        QCOMPARE(closer.box().text, "Cannot open file " + QDir::toNativeSeparators(file) + ".");
    }
    QVERIFY(window.items().isEmpty());

    // Still unreadable at the merge: nothing is written over the unseen lines.
    bool ok = true;
    // The save reads the file first, so the same open error stops it before anything is written.
    SeenBox box = saveAndSee(window, file, "5", "Ewa", &ok);
    QVERIFY(!ok);
    QCOMPARE(box.text, "Cannot open file " + QDir::toNativeSeparators(file) + ".");
    // Read permission is restored before readAll, or the test could not see the file's bytes.
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(readAll(file), QByteArray("030 = Ala\r\n"));

    // Readable again: the merge reads it first and keeps its lines.
    box = saveAndSee(window, file, "5", "Ewa", &ok);
    QVERIFY2(ok, qPrintable(box.text));
    // The window's table was empty, so "030 = Ala" must come from rereading the file at the merge.
    QCOMPARE(readAll(file), QByteArray("030 = Ala\r\n005 = Ewa\r\n"));
}

void TestResults::fullDiskKeepsOldFile()
{
    // Defines full as the tiny filesystem's folder, or skips or fails the test as the macro
    // decides.
    REQUIRE_FULL_DIR(full);
    const QString file = QDir(full).filePath("Tarvik.tvk");
    writeAll(file, "010 = Ala\r\n");
    TForm2 window;
    QVERIFY(window.LoadScores(file));

    // Fill the disk to the last byte.
    QFile filler(QDir(full).filePath("filler"));
    // Unbuffered, so each write reaches the filesystem and a short write shows at once. 512-byte
    // blocks run until one falls short, then single bytes take the last free space.
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(512, 'x');
    while (filler.write(block) == block.size()) {
    }
    while (filler.write("x", 1) == 1) {
    }
    filler.close();

    bool ok = true;
    const SeenBox box = saveAndSee(window, file, "20", "Ewa", &ok);
    // The filler goes before the checks, so the filesystem has room again whichever check fails.
    filler.remove();
    QVERIFY(!ok);
    QCOMPARE(box.text, QString("Stream write error."));
    QCOMPARE(readAll(file), QByteArray("010 = Ala\r\n"));
    QCOMPARE(QDir(full).entryList(QDir::Files), QStringList{"Tarvik.tvk"}); // no temporary left
}

void TestResults::defaultFileBesideProgramOrInUserData()
{
    // Beside the program when its folder is writable; otherwise the file's folder must at least be
    // writable.
    const QString path = DefaultScoreFile();
    QCOMPARE(QFileInfo(path).fileName(), QString("Tarvik.tvk"));
    const QString programDir = QCoreApplication::applicationDirPath();
    if (QFileInfo(programDir).isWritable())
        QCOMPARE(QFileInfo(path).absolutePath(), programDir);
    else
        QVERIFY(QFileInfo(QFileInfo(path).absolutePath()).isWritable());
}

void TestResults::windowAsDesigned()
{
    TForm2 window;
    QCOMPARE(window.windowTitle(), QString("Wyniki"));
    QCOMPARE(window.size(), QSize(206, 279));
    QVERIFY(window.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(window.windowFlags() & Qt::WindowMinMaxButtonsHint));
    QCOMPARE(window.font().pixelSize(), 16);
    QVERIFY(window.font().bold());
    auto *close = window.findChild<QPushButton *>("btnClose");
    QCOMPARE(close->geometry(), QRect(56, 8, 89, 25));
    QCOMPARE(close->text(), QString("&Zamknij"));
    QCOMPARE(window.findChild<QWidget *>("Panel1")->height(), 41);
    auto *list = window.findChild<QListWidget *>("LBox1");
    QCOMPARE(list->selectionMode(), QAbstractItemView::NoSelection);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // On showing, the focus starts on the close button.
    QCOMPARE(QApplication::focusWidget(), close);
    window.hide();
}

void TestResults::windowPlacedOverMainThenWhereLeft()
{
    QWidget main;
    main.setGeometry(300, 200, 563, 444);
    main.show();
    TForm2 window(&main);
    window.ShowOver(&main);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.frameGeometry().size(), QSize(206, 279)); // the outer size, frame included
    // The first ShowOver centres the window's frame over the main window's frame.
    QCOMPARE(window.frameGeometry().center(), main.frameGeometry().center());

    // Once the player moves the window, later showings keep that place even after the main window
    // moves.
    window.move(40, 50);
    window.close();
    QVERIFY(!window.isVisible());
    window.ShowOver(&main);
    QCOMPARE(window.pos(), QPoint(40, 50));
    main.move(600, 500); // only the first showing follows the main window
    window.hide();
    window.ShowOver(&main);
    QCOMPARE(window.pos(), QPoint(40, 50));
}

void TestResults::windowClampedToScreenEdge()
{
    QWidget main;
    // Centred over a 100 by 80 window at the origin, the 206 by 279 frame would start near (-53,
    // -99). It is clamped so its top left is (0, 0).
    main.setGeometry(0, 0, 100, 80);
    main.show();
    TForm2 window(&main);
    window.ShowOver(&main);
    QCOMPARE(window.frameGeometry().topLeft(), QPoint(0, 0));
}

void TestResults::closeBoxAndButtonOnlyHide()
{
    TForm2 window;
    // Turned off so close() cannot delete this stack window; the test checks that closing keeps
    // the same window and table.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.ShowOver(nullptr);
    QTemporaryDir dir;
    QVERIFY(window.SaveScores(dir.filePath("t.tvk"), "3", "Ala"));
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
    window.ShowOver(nullptr);
    QCOMPARE(window.items(), QStringList{"003 = Ala"}); // the same window, the same table
    auto *list = window.findChild<QListWidget *>("LBox1");
    // Each row of the list is 20 pixels high.
    QCOMPARE(list->visualItemRect(list->item(0)).height(), 20);
    QTest::mouseClick(window.findChild<QPushButton *>("btnClose"), Qt::LeftButton);
    QVERIFY(!window.isVisible());
}

void TestResults::resultsButtonMergesAndShows()
{
    QTemporaryDir dir;
    BoardSeams seams;
    // The fixed seed, clock and score file make the recorded line and the file the same on every
    // run.
    seams.seed = 7;
    seams.clock = [] { return QTime(14, 7); };
    seams.scoreFile = [&] { return dir.filePath("Tarvik.tvk"); };
    TForm1 form(seams);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *button = form.findChild<QPushButton *>("btnWynik");
    QTest::mouseClick(button, Qt::LeftButton);
    TForm2 *results = form.resultsWindow();
    QVERIFY(results->isVisible());
    // A fresh deal's score of 0 is padded to three digits.
    QCOMPARE(results->items(), QStringList{"000 = Vav7"}); // the score 0, padded
    QCOMPARE(readAll(dir.filePath("Tarvik.tvk")), QByteArray("000 = Vav7\r\n"));

    // Pressed again while open: the table is merged and shown in place, the
    // game's line in it replaced.
    const QPoint at = results->pos();
    // With the score set directly to 3, the second press replaces the game's 000 line. The table
    // still has one line, and the open window does not move.
    form.game().Score = 3;
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(results->items(), QStringList({"003 = Vav7"}));
    QCOMPARE(results->pos(), at);
}

void TestResults::resultsButtonAfterFailedWriteShowsNothing()
{
    REQUIRE_UNPRIVILEGED();
    QTemporaryDir dir;
    BoardSeams seams;
    seams.seed = 7;
    seams.scoreFile = [&] { return dir.filePath("Tarvik.tvk"); };
    TForm1 form(seams);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The folder is made read-only after the form is up, so only the click's save fails. The
    // permissions are restored right after the click, before the checks.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    ModalCloser closer;
    QTest::mouseClick(form.findChild<QPushButton *>("btnWynik"), Qt::LeftButton);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(closer.box().text.startsWith("Cannot create file "));
    // After the error box, the results window stays hidden.
    QVERIFY(!form.resultsWindow()->isVisible());
}

QTEST_MAIN(TestResults)
#include "tst_results.moc"
