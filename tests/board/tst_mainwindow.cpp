// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's life through its real widgets: start-up, mouse presses on
// the columns and the stock, the buttons, the timers, the win and closing.

#include "Unit2.h"
#include "analysis.h"
#include "boardfixture.h"
#include "boardspeech.h"
#include "boardtext.h"
#include "cards.h"
#include "deal.h"
#include "forms.h"
#include "modalbox.h"
#include "testfiles.h"
#include "winnabledeal.h"

#include <QAccessible>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <QKeyEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QContextMenuEvent>
#include <QAction>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>

#include <thread>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace {

QString said(QWidget *w, QAccessible::Text what);

// The 1-second timer's next tick, with room for a loaded machine.
constexpr int NextTick = 2000;

// A press through the window system, as the player's mouse makes it.
void press(BoardFixture &f, const char *area, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget *w = f.child(area);
    QTest::mouseClick(f.form->windowHandle(), button, {}, w->mapTo(f.form.get(), at));
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void startsWithDealtGameAndDefaultName();
    void startLoadsResultsAsTheyStand();
    void startWithUnreadableResultsKeepsDesignStates();
    void leftClickThrowsOutAndLabelFollowsWithinSecond();
    void doubleClickOnColumnActsTwice();
    void rightClickMovesToFirstOtherEmptyColumn();
    void middleClickChangesNothing();
    void doubleClickOnStockDealsFour();
    void pressOnStockReleasedOutsideDealsNothing();
    void resultsButtonAfterDealAndAfterLastDeal();
    void missingNameShowsMessageAndGameGoesOn();
    void newGameRecordsResultAndDealsAgain();
    void closingRecordsDisplayedScore();
    void emptyNameAtClosingIsDezo();
    void everyMergeRecordsTheGamesScore_data();
    void everyMergeRecordsTheGamesScore();
    void oneGameLeavesOneLine();
    void failedSaveAtClosingKeepsWindowOpen();
    void failedSaveAtNewGameKeepsGame();
    void unsavableGameCanStillBeQuit();
    void missingNameBoxCentredOnScreen();
    void winMessageOncePerGameWithScatteredCards();
    void timerOneAnimatesStock();
    void enterClicksFocusedButton_data();
    void enterClicksFocusedButton();
    void keysPlayAsTheMouseDoes();
    void heldKeyActsOnceAndNameBoxKeepsDigits();
    void ctrlZTakesBackToTheDeal();
    void heldKeyActsOnce_data();
    void heldKeyActsOnce();
    void pressesWithoutTheirMomentEachAct();
    void screenReaderHearsTheBoard();
    void everyActionIsSaid_data();
    void everyActionIsSaid();
    void pilesTakeTheFocusWithAScreenReader();
    void theEndAndTheReplayAreSaid();
    void windowsAsAScreenReaderSeesThem();
    void cardNames_data();
    void cardNames();
    void winnableDealIsShownByF2();
    void lostDealTellsTheBestScore();
    void takeBackOpensTheGameAgain();
    void replayIsOnlyEnded_data();
    void replayIsOnlyEnded();
    void replayLeavesTheBoardAsItStood_data();
    void replayLeavesTheBoardAsItStood();
    void rangeTellsThePositionsSearched();
    void analysisStopsAtOnce();
    void analysisThatFailsIsNotSettled_data();
    void analysisThatFailsIsNotSettled();
    void analysisWaitsForItsWorkBeforeItGoes();
    void dealNumbersAreTheOddsToolsSeeds();
    void playAgainDealsTheSameCards();
    void dealNumberDialog_data();
    void dealNumberDialog();
    void everyNewGameRecordsTheGameLeft_data();
    void everyNewGameRecordsTheGameLeft();
    void boardMenuOpensOffThePiles_data();
    void boardMenuOpensOffThePiles();
    void dealForAWinLeavesTheWindowFree();
    void dealForAWinGivesUpInTime();
    void knownVerdictIsToldAtOnce();
    void analysisStartsAtTheDeal();
    void analysisWaitedForIsNoLongerLowest();
    void analysisAtTheDealStops_data();
    void analysisAtTheDealStops();
};

void TestMainWindow::startsWithDealtGameAndDefaultName()
{
    BoardFixture f;
    QCOMPARE(f.form->ScoreFile, f.scoreFile());
    QCOMPARE(f.child<QLineEdit>("Edit1")->text(), QString("Vav7"));
    QVERIFY(!f.child("Edit1")->isEnabled());
    QVERIFY(f.child("btnWynik")->isEnabled());
    QCOMPARE(f.child<QLabel>("lblWynik")->text(), QString("00"));
    QVERIFY(f.form->timerRunning(1));
    QVERIFY(!f.form->timerRunning(2));
    QVERIFY(!f.form->resultsWindow()->isVisible());
    for (int k = 1; k <= 4; ++k)
        QCOMPARE(f.game().column(k).size(), std::size_t(1));
    QCOMPARE(f.game().Stock.size(), std::size_t(48));

    BoardFixture onTheHour(false);
    onTheHour.now = QTime(14, 0);
    onTheHour.form->show();
    QCOMPARE(onTheHour.child<QLineEdit>("Edit1")->text(), QString("Vav0"));
}

void TestMainWindow::startLoadsResultsAsTheyStand()
{
    BoardFixture f(false);
    writeAll(f.scoreFile(), "003 = b\r\n010 = a\n\r\n");
    f.form->show();
    QCOMPARE(f.form->resultsWindow()->items(), QStringList({"003 = b", "010 = a", ""}));
}

void TestMainWindow::startWithUnreadableResultsKeepsDesignStates()
{
    REQUIRE_UNPRIVILEGED();
    BoardFixture f(false);
    writeAll(f.scoreFile(), "010 = a\r\n");
    QVERIFY(QFile::setPermissions(f.scoreFile(), QFile::WriteOwner));
    ModalCloser closer;
    f.form->show();
    QCOMPARE(closer.box().text,
             "Cannot open file " + QDir::toNativeSeparators(f.scoreFile()) + ".");
    QCOMPARE(closer.box().icon, QMessageBox::Critical);
    QVERIFY(f.form->isVisible());
    QCOMPARE(f.child<QLineEdit>("Edit1")->text(), QString("Vav"));
    QVERIFY(f.child("Edit1")->isEnabled());
    QVERIFY(f.child("btnWynik")->isEnabled());
}

void TestMainWindow::leftClickThrowsOutAndLabelFollowsWithinSecond()
{
    BoardFixture f;
    setBoard(f.game(), "5H|9H|-|KS", "2C 3C 4C 5C");
    f.game().RedrawAll();
    press(f, "PaintBox1", QPoint(10, 120)); // below the card, still the column's area
    QCOMPARE(pileText(f.game().Discards), QString("5H"));
    QCOMPARE(columnsText(f.game()), QString("-|9H|-|KS"));
    QTRY_COMPARE_WITH_TIMEOUT(f.child<QLabel>("lblWynik")->text(), QString("1"), NextTick);
    QCOMPARE_BOARD(f);
}

void TestMainWindow::doubleClickOnColumnActsTwice()
{
    BoardFixture f;
    setBoard(f.game(), "4H 5H|9H|-|KS", "2C 3C 4C 5C");
    f.game().RedrawAll();
    QTest::mouseDClick(f.form->windowHandle(), Qt::LeftButton, {}, QPoint(20, 40));
    QCOMPARE(pileText(f.game().Discards), QString("5H 4H"));
}

void TestMainWindow::rightClickMovesToFirstOtherEmptyColumn()
{
    BoardFixture f;
    setBoard(f.game(), "5H|-|7C 9D|-", "2C 3C 4C 5C");
    f.game().RedrawAll();
    press(f, "PaintBox3", QPoint(30, 60), Qt::RightButton);
    QCOMPARE(columnsText(f.game()), QString("5H|9D|7C|-"));
    press(f, "PaintBox5", QPoint(30, 30), Qt::RightButton); // no deal on the right button
    QCOMPARE(f.game().Stock.size(), std::size_t(4));
    QCOMPARE_BOARD(f);
}

void TestMainWindow::middleClickChangesNothing()
{
    BoardFixture f;
    setBoard(f.game(), "5H|9H|-|KS", "2C 3C 4C 5C");
    f.game().RedrawAll();
    press(f, "PaintBox1", QPoint(30, 30), Qt::MiddleButton);
    QCOMPARE(columnsText(f.game()), QString("5H|9H|-|KS"));
    QVERIFY(f.game().Discards.empty());
}

void TestMainWindow::doubleClickOnStockDealsFour()
{
    BoardFixture f;
    const QPoint stock = f.child("PaintBox5")->geometry().center();
    QTest::mouseDClick(f.form->windowHandle(), Qt::LeftButton, {}, stock);
    QCOMPARE(f.game().Stock.size(), std::size_t(44));
    QCOMPARE(f.game().Column1.size(), std::size_t(2));
}

void TestMainWindow::pressOnStockReleasedOutsideDealsNothing()
{
    BoardFixture f;
    QWindow *window = f.form->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(300, 20));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(300, 250));
    QCOMPARE(f.game().Stock.size(), std::size_t(48));
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(300, 20), 500);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(310, 30));
    QCOMPARE(f.game().Stock.size(), std::size_t(44));
}

void TestMainWindow::resultsButtonAfterDealAndAfterLastDeal()
{
    BoardFixture f;
    auto *results = f.child("btnWynik");
    for (int deal = 1; deal <= 12; ++deal) {
        press(f, "PaintBox5", QPoint(20, 20));
        QCOMPARE(f.game().Stock.size(), std::size_t(48 - 4 * deal));
        QCOMPARE(results->isEnabled(), deal == 12);
        QTest::qWait(QApplication::doubleClickInterval() / 8); // no double clicks
    }
    press(f, "PaintBox5", QPoint(20, 20)); // the empty stock: nothing happens
    QVERIFY(results->isEnabled());
    QCOMPARE(f.game().Column1.size(), std::size_t(13));
}

void TestMainWindow::missingNameShowsMessageAndGameGoesOn()
{
    BoardFixture f;
    auto *name = f.child<QLineEdit>("Edit1");
    name->setEnabled(true);
    name->clear();
    const QString before = columnsText(f.game());
    ModalCloser closer;
    QTest::mouseClick(f.child("btnNowa"), Qt::LeftButton);
    QCOMPARE(closer.box().text, QString("Brakuje mi nazwiska gracza. Uzupełnij proszę!"));
    QCOMPARE(closer.box().title, QString("Tarvik"));
    QCOMPARE(closer.box().icon, QMessageBox::NoIcon);
    QCOMPARE(columnsText(f.game()), before);
    QVERIFY(!QFile::exists(f.scoreFile()));

    // A name of blanks is a name.
    name->setText(" ");
    QTest::mouseClick(f.child("btnNowa"), Qt::LeftButton);
    QCOMPARE(closer.count(), 1);
    QCOMPARE(readAll(f.scoreFile()), QByteArray("000 =  \r\n"));
}

void TestMainWindow::newGameRecordsResultAndDealsAgain()
{
    BoardFixture f;
    setBoard(f.game(), "5H|9H|-|KS", "2C 3C 4C 5C");
    f.game().RedrawAll();
    press(f, "PaintBox1", QPoint(10, 10));
    QTRY_COMPARE_WITH_TIMEOUT(f.child<QLabel>("lblWynik")->text(), QString("1"), NextTick);
    f.now = QTime(9, 42);
    QTest::mouseClick(f.child("btnNowa"), Qt::LeftButton);
    QCOMPARE(readAll(f.scoreFile()), QByteArray("001 = Vav7\r\n"));
    QCOMPARE(f.child<QLineEdit>("Edit1")->text(), QString("Vav42"));
    QVERIFY(f.child("Edit1")->isEnabled());
    QCOMPARE(f.game().Score, 0);
    QCOMPARE(f.game().Stock.size(), std::size_t(48));
    QCOMPARE_BOARD(f);

    // The player names the next game before it is recorded.
    QTest::keyClicks(f.child("Edit1"), "Ala");
    QCOMPARE(f.child<QLineEdit>("Edit1")->text(), QString("Vav42Ala"));
    f.child<QLineEdit>("Edit1")->selectAll();
    f.child<QLineEdit>("Edit1")->insert("Ola\nKot\r\n");
    QCOMPARE(f.child<QLineEdit>("Edit1")->text(),
             QString("Ola Kot  ")); // a pasted break is a space
    QCOMPARE(f.child<QLineEdit>("Edit1")->maxLength(), 4089);
}

void TestMainWindow::closingRecordsDisplayedScore()
{
    BoardFixture f;
    setBoard(f.game(), "5H|9H|4H|KH", "2C 3C 4C 5C");
    f.game().RedrawAll();
    press(f, "PaintBox1", QPoint(10, 10));
    QTRY_COMPARE_WITH_TIMEOUT(f.child<QLabel>("lblWynik")->text(), QString("1"), NextTick);
    press(f, "PaintBox3", QPoint(10, 10)); // the label, not yet refreshed, still shows 1
    QTest::mouseClick(f.child("btnKoniec"), Qt::LeftButton);
    QVERIFY(!f.form->isVisible());
    QVERIFY(!f.form->timerRunning(1));
    QCOMPARE(readAll(f.scoreFile()), QByteArray("002 = Vav7\r\n"));
}

void TestMainWindow::emptyNameAtClosingIsDezo()
{
    BoardFixture f;
    f.child<QLineEdit>("Edit1")->clear();
    QVERIFY(f.form->close());
    QCOMPARE(readAll(f.scoreFile()), QByteArray("000 = Dezo\r\n"));
}

void TestMainWindow::everyMergeRecordsTheGamesScore_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Nowa gra") << "btnNowa";
    QTest::newRow("Wyniki") << "btnWynik";
    QTest::newRow("Koniec") << "btnKoniec";
}

// A card thrown out just before a merge counts, though the label has not
// been refreshed since.
void TestMainWindow::everyMergeRecordsTheGamesScore()
{
    QFETCH(QString, button);
    BoardFixture f;
    setBoard(f.game(), "5H|9H|-|KS", "2C 3C 4C 5C");
    f.game().RedrawAll();
    press(f, "PaintBox1", QPoint(10, 10));
    QCOMPARE(f.game().Score, 1);
    QTest::mouseClick(f.child(qPrintable(button)), Qt::LeftButton);
    QCOMPARE(readAll(f.scoreFile()), QByteArray("001 = Vav7\r\n"));
}

// Each merge replaces the line that the game's previous merge added; a
// result equal to another game's line was not added and leaves that line be.
void TestMainWindow::oneGameLeavesOneLine()
{
    BoardFixture f(false);
    writeAll(f.scoreFile(), "004 = Ala\r\n000 = Vav7\r\n");
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    setBoard(f.game(), "4H 5H|9H|-|KS", "2C 3C 4C 5C");
    f.game().RedrawAll();
    auto results = [&] {
        QTest::mouseClick(f.child("btnWynik"), Qt::LeftButton);
        return readAll(f.scoreFile());
    };
    QCOMPARE(results(), QByteArray("004 = Ala\r\n000 = Vav7\r\n"));
    press(f, "PaintBox1", QPoint(10, 10));
    QCOMPARE(results(), QByteArray("004 = Ala\r\n001 = Vav7\r\n000 = Vav7\r\n"));
    press(f, "PaintBox1", QPoint(10, 10));
    QCOMPARE(results(), QByteArray("004 = Ala\r\n002 = Vav7\r\n000 = Vav7\r\n"));
    f.now = QTime(9, 42);
    QTest::mouseClick(f.child("btnNowa"), Qt::LeftButton);
    QCOMPARE(readAll(f.scoreFile()), QByteArray("004 = Ala\r\n002 = Vav7\r\n000 = Vav7\r\n"));

    // The next game's first merge adds a line of its own.
    QCOMPARE(results(), QByteArray("004 = Ala\r\n002 = Vav7\r\n000 = Vav7\r\n000 = Vav42\r\n"));
}

void TestMainWindow::failedSaveAtClosingKeepsWindowOpen()
{
    REQUIRE_UNPRIVILEGED();
    BoardFixture f;
    const QString before = columnsText(f.game());
    QVERIFY(QFile::setPermissions(f.dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    {
        QStringList texts;
        ModalCloser closer(Qt::Key_Return, [&] { texts << closer.box().text; });
        QVERIFY(!f.form->close());
        QCOMPARE(texts.size(), 2); // the error, then the question, answered No
        QVERIFY(texts.first().startsWith("Cannot create file "));
    }
    QVERIFY(f.form->isVisible());
    QVERIFY(f.form->timerRunning(1));
    QCOMPARE(columnsText(f.game()), before);
    QVERIFY(QFile::setPermissions(f.dir.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(f.form->close()); // the next close tries again
    QCOMPARE(readAll(f.scoreFile()), QByteArray("000 = Vav7\r\n"));
}

// After the error box at closing, the player is asked whether to end the
// game without its result: No (the default) keeps the window as before, Yes
// ends it; the read-only file is untouched either way.
void TestMainWindow::unsavableGameCanStillBeQuit()
{
    BoardFixture f;
    writeAll(f.scoreFile(), "010 = Ala\r\n");
    QVERIFY(QFile::setPermissions(f.scoreFile(),
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QStringList seen; // "icon: title: text" of each box, in order
    Qt::Key answer = Qt::Key_Return;
    QPointer<QWidget> last;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == last)
            return;
        if (box->icon() != QMessageBox::Question && !box->focusWidget())
            return; // up, but its button has no focus yet: Enter goes to it at the next look
        last = box;
        QStringList buttons;
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        seen << QString("%1: %2: %3 [%4]")
                    .arg(box->icon())
                    .arg(box->windowTitle(), box->text(), buttons.join(u','));
        if (box->icon() == QMessageBox::Question) {
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
            QTest::keyClick(box, answer);
        } else {
            QTest::keyClick(box->focusWidget(), Qt::Key_Return);
        }
    });
    poll.start(10);

    const QString error = QString("%1: Tarvik: Cannot create file %2. [OK]")
                              .arg(QMessageBox::Critical)
                              .arg(QDir::toNativeSeparators(f.scoreFile()));
    const QString question =
        QString("%1: Tarvik: Nie można zapisać wyników. Zakończyć grę bez zapisania wyniku tej "
                "gry? [&Tak,&Nie]")
            .arg(QMessageBox::Question);
    QTest::mouseClick(f.child("btnKoniec"), Qt::LeftButton);
    QCOMPARE(seen, QStringList({error, question}));
    QVERIFY(f.form->isVisible());
    QVERIFY(f.form->timerRunning(1));

    answer = Qt::Key_T; // "&Tak"
    QVERIFY(f.form->close());
    QTRY_VERIFY(!f.form->isVisible());
    QCOMPARE(seen, QStringList({error, question, error, question}));
    QVERIFY(!f.form->timerRunning(1));
    QCOMPARE(readAll(f.scoreFile()), QByteArray("010 = Ala\r\n"));
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList{"Tarvik.tvk"});
}

void TestMainWindow::missingNameBoxCentredOnScreen()
{
    BoardFixture f;
    f.child<QLineEdit>("Edit1")->setEnabled(true);
    f.child<QLineEdit>("Edit1")->clear();
    QRect place;
    ModalCloser closer(Qt::Key_Return,
                       [&] { place = QApplication::activeModalWidget()->frameGeometry(); });
    QTest::mouseClick(f.child("btnNowa"), Qt::LeftButton);
    QCOMPARE(closer.count(), 1);
    const QPoint off = place.center() - f.form->screen()->availableGeometry().center();
    QVERIFY2(off.manhattanLength() <= 1, qPrintable(QString("%1,%2").arg(off.x()).arg(off.y())));
}

void TestMainWindow::failedSaveAtNewGameKeepsGame()
{
    REQUIRE_UNPRIVILEGED();
    BoardFixture f;
    press(f, "PaintBox5", QPoint(20, 20));
    const QString before = columnsText(f.game());
    QVERIFY(QFile::setPermissions(f.dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    ModalCloser closer;
    QTest::mouseClick(f.child("btnNowa"), Qt::LeftButton);
    QFile::setPermissions(f.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(closer.count(), 1);
    QCOMPARE(columnsText(f.game()), before);
    QVERIFY(!f.child("Edit1")->isEnabled());
    QVERIFY(!f.child("btnWynik")->isEnabled());
}

void TestMainWindow::winMessageOncePerGameWithScatteredCards()
{
    BoardFixture f;
    setBoard(f.game(), "AC|AD 2C|AH|AS");
    fillPack(f.game());
    f.game().RedrawAll();
    const QRect columns(0, 0, 4 * 71, 96 + 32); // the four areas of one card each
    const QRect elsewhere(0, 140, 563, 410 - 140);
    bool ranDuringBox = false;
    QString labelDuringBox;
    QString column2DuringBox;
    ModalCloser closer(Qt::Key_Return, [&] {
        ranDuringBox = f.form->timerRunning(2);
        // A screen reader finds the board as it is behind the box.
        column2DuringBox = said(f.child("PaintBox2"), QAccessible::Description);
        // Timers keep firing behind the box: cards appear, the label follows.
        QTRY_COMPARE_WITH_TIMEOUT(f.child<QLabel>("lblWynik")->text(), QString("48"), 2500);
        labelDuringBox = f.child<QLabel>("lblWynik")->text();
        // The cards land on top of everything, the columns too.
        const QImage model = modelBoard(f.game(), f.form->devicePixelRatioF());
        QTRY_VERIFY_WITH_TIMEOUT(
            part(backingStoreOf(f.form.get()), columns) != part(model, columns), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            part(backingStoreOf(f.form.get()), elsewhere) != part(model, elsewhere), 20000);
    });
    press(f, "PaintBox2", QPoint(10, 40));
    QCOMPARE(closer.count(), 1);
    QCOMPARE(closer.box().text, QString("Gratulacje! Wygrana z kompletem punktów!"));
    QCOMPARE(closer.box().title, QString("Tarvik"));
    QCOMPARE(closer.box().icon, QMessageBox::NoIcon);
    QVERIFY(ranDuringBox);
    QCOMPARE(labelDuringBox, QString("48"));
    QCOMPARE(column2DuringBox, QString("na wierzchu as karo, 1 karta"));
    QVERIFY(!f.form->timerRunning(2));
    QCOMPARE(columnsText(f.game()), QString("AC|AD|AH|AS"));

    // Once the box is closed the columns are drawn over the scattered cards:
    // the four aces show, while the cards stay on the rest of the board...
    const QImage model = modelBoard(f.game(), f.form->devicePixelRatioF());
    QImage shown = backingStoreOf(f.form.get());
    QCOMPARE(part(shown, columns), part(model, columns));
    QVERIFY(part(shown, elsewhere) != part(model, elsewhere));
    for (int k = 1; k <= 4; ++k)
        press(f, qPrintable(QString("PaintBox%1").arg(k)), QPoint(10, 10));
    QCOMPARE(closer.count(), 1); // once per game
    QCOMPARE(part(backingStoreOf(f.form.get()), columns), part(model, columns));
    // ...until a new game.
    QTest::mouseClick(f.child("btnNowa"), Qt::LeftButton);
    QCOMPARE_BOARD(f);
    QCOMPARE(part(backingStoreOf(f.form.get()), QRect(0, 0, 563, 410)),
             modelBoard(f.game(), f.form->devicePixelRatioF(), f.form->stockFrameShown()));
}

void TestMainWindow::timerOneAnimatesStock()
{
    BoardFixture f;
    QCOMPARE(f.form->AnimFrame, 0);
    QTRY_COMPARE_WITH_TIMEOUT(f.form->AnimFrame, 1, NextTick);
    const QImage screen = part(screenOf(f.form.get()), QRect(284 + 48, 48, 71, 96));
    QImage frame0 = onGreen(QSize(71, 96), 1, [](QPainter &p) {
        cdtDraw(&p, -1, -1, StockBack, cdtBack, cdtGreen); // the card below shows at the corners
        cdtAnimate(&p, StockBack, 0, 0, 0);
    });
    QCOMPARE(screen.copy(4, 4, 63, 88), frame0.copy(4, 4, 63, 88));
    QVERIFY(screen != part(modelBoard(f.game(), 1), QRect(284 + 48, 48, 71, 96)));
}

namespace {

// A key as the player types it: through the window system, to the focus.
void type(BoardFixture &f, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(f.form->windowHandle(), key, mods);
}

} // namespace

void TestMainWindow::enterClicksFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::newRow("Enter on Koniec") << "btnKoniec" << int(Qt::Key_Return);
    QTest::newRow("keypad Enter on Koniec") << "btnKoniec" << int(Qt::Key_Enter);
    QTest::newRow("Enter on Pomoc") << "btnPomoc" << int(Qt::Key_Return);
    QTest::newRow("Enter on Nowa gra") << "btnNowa" << int(Qt::Key_Return);
    QTest::newRow("Enter on Wyniki, then on Zamknij") << "btnWynik" << int(Qt::Key_Enter);
}

// Enter and the keypad's Enter click the focused button, as Space does.
void TestMainWindow::enterClicksFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    const Qt::KeyboardModifiers mods = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    BoardFixture f;
    f.child(qPrintable(button))->setFocus();
    ModalCloser closer(Qt::Key_Escape);
    type(f, Qt::Key(key), mods);
    if (button == "btnKoniec") {
        QVERIFY(!f.form->isVisible());
        QCOMPARE(readAll(f.scoreFile()), QByteArray("000 = Vav7\r\n"));
    } else if (button == "btnPomoc") {
        QCOMPARE(closer.count(), 1);
        QCOMPARE(closer.box().title, QString("Pomoc"));
    } else if (button == "btnNowa") {
        QVERIFY(f.child("Edit1")->isEnabled()); // a new game
        QVERIFY(QFile::exists(f.scoreFile()));
    } else {
        TForm2 *results = f.form->resultsWindow();
        QVERIFY(results->isVisible());
        QTRY_VERIFY(QApplication::focusWidget());
        QWidget *close = results->findChild<QWidget *>("btnClose");
        close->setFocus();
        QTest::keyClick(close, Qt::Key(key), mods);
        QVERIFY(!results->isVisible());
    }
}

// 1-4 act as a left press on a column, Ctrl+1-4 as a right press, 5 as a
// click on the stock, with the same redraws and the results button alike.
void TestMainWindow::keysPlayAsTheMouseDoes()
{
    BoardFixture f;
    setBoard(f.game(), "5H|9H|-|KS 7C", "2C 3C 4C 5C");
    f.game().RedrawAll();
    QCOMPARE(QApplication::focusWidget(), f.child("btnKoniec"));
    type(f, Qt::Key_1);
    QCOMPARE(columnsText(f.game()), QString("-|9H|-|KS 7C"));
    QCOMPARE(pileText(f.game().Discards), QString("5H"));
    type(f, Qt::Key_4, Qt::ControlModifier);
    QCOMPARE(columnsText(f.game()), QString("7C|9H|-|KS"));
    type(f, Qt::Key_3, Qt::KeypadModifier); // an empty column: nothing
    QCOMPARE_BOARD(f);
    QVERIFY(f.child("btnWynik")->isEnabled());
    type(f, Qt::Key_5);
    QCOMPARE(columnsText(f.game()), QString("7C 2C|9H 3C|4C|KS 5C"));
    QVERIFY(f.child("btnWynik")->isEnabled()); // the stock is empty now
    QCOMPARE_BOARD(f);
    QTRY_COMPARE_WITH_TIMEOUT(f.child<QLabel>("lblWynik")->text(), QString("1"), NextTick);
}

void TestMainWindow::heldKeyActsOnceAndNameBoxKeepsDigits()
{
    BoardFixture f;
    QKeyEvent held(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5", true);
    QApplication::sendEvent(QApplication::focusWidget(), &held);
    QCOMPARE(f.game().Stock.size(), std::size_t(48)); // an auto-repeat does nothing
    type(f, Qt::Key_5);
    QCOMPARE(f.game().Stock.size(), std::size_t(44));

    auto *name = f.child<QLineEdit>("Edit1");
    name->setEnabled(true);
    name->setFocus();
    name->clear();
    const QString before = columnsText(f.game());
    type(f, Qt::Key_1);
    type(f, Qt::Key_5);
    type(f, Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(name->text(), QString("15"));
    QCOMPARE(columnsText(f.game()), before);
    QCOMPARE(f.game().Stock.size(), std::size_t(44));
}

// Ctrl+Z takes back one throw-out or move a press, as far as the last deal:
// the piles, the score and the discard row as they were.
void TestMainWindow::ctrlZTakesBackToTheDeal()
{
    BoardFixture f;
    setBoard(f.game(), "4H 5H|9H|-|KS 7C", "2C 3C 4C 5C");
    f.game().RedrawAll();
    type(f, Qt::Key_1);
    type(f, Qt::Key_1);
    type(f, Qt::Key_4, Qt::ControlModifier);
    QCOMPARE(columnsText(f.game()), QString("7C|9H|-|KS"));
    QTRY_COMPARE_WITH_TIMEOUT(f.child<QLabel>("lblWynik")->text(), QString("2"), NextTick);
    for (int i = 0; i < 4; ++i) // one more than there is to take back
        type(f, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(columnsText(f.game()), QString("4H 5H|9H|-|KS 7C"));
    QVERIFY(f.game().Discards.empty());
    QCOMPARE(f.game().Score, 0);
    QCOMPARE(part(backingStoreOf(f.form.get()), QRect(0, 0, 563, 410)),
             modelBoard(f.game(), f.form->devicePixelRatioF(), f.form->stockFrameShown()));
    QTRY_COMPARE_WITH_TIMEOUT(f.child<QLabel>("lblWynik")->text(), QString("0"), NextTick);

    // After a deal, and after a new game, there is nothing to take back.
    type(f, Qt::Key_1);
    type(f, Qt::Key_5);
    const QString dealt = columnsText(f.game());
    type(f, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(columnsText(f.game()), dealt);
    QCOMPARE(f.game().Score, 1);
    QTest::mouseClick(f.child("btnNowa"), Qt::LeftButton);
    const QString fresh = columnsText(f.game());
    type(f, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(columnsText(f.game()), fresh);
    QCOMPARE(readAll(f.scoreFile()), QByteArray("001 = Vav7\r\n"));
}

void TestMainWindow::heldKeyActsOnce_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<bool>("marked"); // Qt marks the repeats, or not (X at times)
    QTest::addColumn<QString>("after");
    const int ctrl = int(Qt::ControlModifier);
    for (const bool marked : {true, false}) {
        const char *how = marked ? "marked" : "a release and a press at one moment";
        QTest::addRow("1, %s", how) << int(Qt::Key_1) << 0 << marked << "2H 3H|9H|-|-";
        QTest::addRow("5, %s", how) << int(Qt::Key_5) << 0 << marked << "2H 3H 4H 2C|9H 3C|4C|5C";
        QTest::addRow("Ctrl+Z, %s", how)
            << int(Qt::Key_Z) << ctrl << marked << "2H 3H 4H 5H|9H|-|-";
    }
}

// A held key acts once, however the window system sends its repeats.
void TestMainWindow::heldKeyActsOnce()
{
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(bool, marked);
    QFETCH(QString, after);
    BoardFixture f;
    setBoard(f.game(), "2H 3H 4H 5H 6H|9H|-|-", "2C 3C 4C 5C 6C 7C 8C 9C");
    f.game().RedrawAll();
    type(f, Qt::Key_1);
    type(f, Qt::Key_1);
    QCOMPARE(columnsText(f.game()), QString("2H 3H 4H|9H|-|-"));
    const auto modifiers = Qt::KeyboardModifiers(mods);
    auto send = [&](QEvent::Type type, quint64 at, bool repeat) {
        QKeyEvent e(type, key, modifiers, 38, 0, 0, QString(), repeat);
        e.setTimestamp(at);
        QApplication::sendEvent(QApplication::focusWidget(), &e);
    };
    send(QEvent::KeyPress, 1000, false);
    for (quint64 at = 1500; at <= 1620; at += 40) { // the key held down
        send(QEvent::KeyRelease, at, marked);
        send(QEvent::KeyPress, at, marked);
    }
    send(QEvent::KeyRelease, 1700, false);
    QCOMPARE(columnsText(f.game()), after);
}

// With a screen reader running, key events reach the window without their
// moment (timestamp 0): three quick presses of 1 still throw out three cards.
void TestMainWindow::pressesWithoutTheirMomentEachAct()
{
    BoardFixture f;
    setBoard(f.game(), "2H 3H 4H 5H 6H|9H|-|-", "2C 3C 4C 5C");
    f.game().RedrawAll();
    for (int i = 0; i < 3; ++i)
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent e(type, Qt::Key_1, Qt::NoModifier, 10, 0, 0, QStringLiteral("1"));
            e.setTimestamp(0);
            QApplication::sendEvent(QApplication::focusWidget(), &e);
        }
    QCOMPARE(columnsText(f.game()), QString("2H 3H|9H|-|-"));
}

namespace {
QString said(QWidget *w, QAccessible::Text what)
{
    return QAccessible::queryAccessibleInterface(w)->text(what);
}
} // namespace

// Every drawing area has a Polish name, and a description that follows each
// change (that the screen reader is told of each is tested through AT-SPI,
// tests/e2e/a11y.sh).
void TestMainWindow::screenReaderHearsTheBoard()
{
    BoardFixture f;
    setBoard(f.game(), "5H|9H|-|KS 10S", "2C 3C 4C 5C");
    f.game().RedrawAll();
    QCOMPARE(said(f.child("PaintBox1"), QAccessible::Name), QString("Stos 1"));
    QCOMPARE(said(f.child("PaintBox1"), QAccessible::Description),
             QString("na wierzchu piątka kier, 1 karta"));
    QCOMPARE(said(f.child("PaintBox3"), QAccessible::Description), QString("pusty"));
    QCOMPARE(said(f.child("PaintBox4"), QAccessible::Description),
             QString("na wierzchu dziesiątka pik, 2 karty"));
    QCOMPARE(said(f.child("PaintBox5"), QAccessible::Name), QString("Talia"));
    QCOMPARE(said(f.child("PaintBox5"), QAccessible::Description), QString("4 karty"));
    QCOMPARE(said(f.child("Magazyn"), QAccessible::Name), QString("Magazyn"));
    QCOMPARE(said(f.child("Magazyn"), QAccessible::Description), QString("pusty"));

    type(f, Qt::Key_1);
    QCOMPARE(said(f.child("PaintBox1"), QAccessible::Description), QString("pusty"));
    QCOMPARE(said(f.child("Magazyn"), QAccessible::Description),
             QString("1 karta, ostatnia odrzucona: piątka kier"));
    QTRY_COMPARE_WITH_TIMEOUT(said(f.child("lblWynik"), QAccessible::Description), QString("1"),
                              NextTick);
    QCOMPARE(said(f.child("lblWynik"), QAccessible::Name), QString("Wynik: 1"));
    QCOMPARE(said(f.child("Edit1"), QAccessible::Name), QString("Gracz"));
    type(f, Qt::Key_5);
    QCOMPARE(said(f.child("PaintBox5"), QAccessible::Description), QString("pusta"));

    // The buttons name their keys.
    QVERIFY(f.child("btnNowa")->toolTip().contains("Alt+N"));
    QVERIFY(f.child("btnWynik")->toolTip().contains("Alt+W"));
    QVERIFY(f.child("btnKoniec")->toolTip().contains("Alt+K"));
    for (const char *keys : {"Alt+P", "1, 2, 3, 4", "Ctrl+1", "5 ", "Ctrl+Z", "F2 ", "Enter "})
        QVERIFY2(f.child("btnPomoc")->toolTip().contains(keys), keys);
}

namespace {

void playWinnableTo47(BoardFixture &f);

// A screen reader running while it lives; `heard` the sentences the windows
// it listens to told it, in order.
struct ScreenReader {
    QStringList heard;
    QObject listening;
    ScreenReader()
    {
        UseScreenReaderRoles(); // as the main window does, before anything is told
        QAccessible::setActive(true);
    }
    ~ScreenReader() { QAccessible::setActive(false); }
    void listen(BoardFixture &f)
    {
        QObject::connect(f.form->findChild<Announcer *>(), &Announcer::said, &listening,
                         [this](const QString &sentence) { heard << sentence; });
    }
};

// Keys as the table below writes them: "1", "^1" (Ctrl+1), "5", "z" (Ctrl+Z),
// "0", "Enter", "S-Enter" (Shift+Enter), "Right".
void typeAll(BoardFixture &f, const QString &keys)
{
    for (const QString &k : keys.split(u' ', Qt::SkipEmptyParts)) {
        if (k == "Enter")
            type(f, Qt::Key_Return);
        else if (k == "S-Enter")
            type(f, Qt::Key_Return, Qt::ShiftModifier);
        else if (k == "Right")
            type(f, Qt::Key_Right);
        else if (k == "z")
            type(f, Qt::Key_Z, Qt::ControlModifier);
        else if (k.startsWith(u'^'))
            type(f, Qt::Key(Qt::Key_0 + k.mid(1).toInt()), Qt::ControlModifier);
        else
            type(f, Qt::Key(Qt::Key_0 + k.toInt()));
    }
}

} // namespace

// With a screen reader each action is answered by one sentence, and a key
// that does nothing says why.
void TestMainWindow::everyActionIsSaid_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("said");
    const QString deck = "2C 3C 4C 5C 6C 7C 8C 9C";
    QTest::newRow("throw-out") << "2H 3H|9H|-|-" << deck << "1"
                               << QStringList{"Odrzucono trójkę kier, wynik 1."};
    QTest::newRow("two in a row, then taken back")
        << "2H 3H|9H|-|-" << deck << "1 1 z"
        << QStringList{"Odrzucono trójkę kier, wynik 1.", "Odrzucono dwójkę kier, wynik 2.",
                       "Cofnięto: dwójka kier wraca na stos 1."};
    QTest::newRow("not beaten, she")
        << "9H|2H|-|-" << deck << "1" << QStringList{"Dziewiątka kier nie jest pobita."};
    QTest::newRow("not beaten, he")
        << "AS|2S|-|-" << deck << "1" << QStringList{"As pik nie jest pobity."};
    QTest::newRow("empty column") << "2H|3H|-|-" << deck << "3 ^3"
                                  << QStringList{"Stos 3 jest pusty.", "Stos 3 jest pusty."};
    QTest::newRow("move, and back")
        << "QD KS|2H|-|-" << deck << "^1 z"
        << QStringList{"Przeniesiono króla pik na stos 3.", "Cofnięto: król pik wraca na stos 1."};
    QTest::newRow("no empty column")
        << "2H|3H|4D|5D" << deck << "^1" << QStringList{"Nie ma pustego stosu."};
    QTest::newRow("deal") << "2H|3H|4D|5D" << deck << "5"
                          << QStringList{"Rozdano: dwójka trefl, trójka trefl, czwórka trefl, "
                                         "piątka trefl, talia 4 karty."};
    QTest::newRow("nothing to take back after a deal")
        << "2H|3H|4D|5D" << deck << "5 z"
        << QStringList{"Rozdano: dwójka trefl, trójka trefl, czwórka trefl, piątka trefl, "
                       "talia 4 karty.",
                       "Nie ma czego cofnąć od ostatniego rozdania."};
    QTest::newRow("Enter and Shift+Enter on a column")
        << "2H|3H|-|JS" << deck << "Enter S-Enter"
        << QStringList{"Odrzucono dwójkę kier, wynik 1.", "Stos 1 jest pusty."};
    QTest::newRow("Shift+Enter moves")
        << "2H 3S|3H|-|-" << deck << "S-Enter" << QStringList{"Przeniesiono trójkę pik na stos 3."};
    QTest::newRow("Enter on the stock deals")
        << "2H|3H|4D|5D" << deck << "Right Right Right Right Enter"
        << QStringList{"Rozdano: dwójka trefl, trójka trefl, czwórka trefl, piątka trefl, "
                       "talia 4 karty."};
    QTest::newRow("the board") << "2H 3H|-|JS|AD"
                               << "2C 3C 4C 5C"
                               << "0"
                               << QStringList{"Stos 1: na wierzchu trójka kier, 2 karty. "
                                              "Stos 2: pusty. Stos 3: na wierzchu walet pik, "
                                              "1 karta. Stos 4: na wierzchu as karo, 1 karta. "
                                              "Talia: 4 karty. Magazyn: pusty. Wynik: 0."};
}

void TestMainWindow::everyActionIsSaid()
{
    QFETCH(QString, columns);
    QFETCH(QString, stock);
    QFETCH(QString, keys);
    QFETCH(QStringList, said);
    ScreenReader reader;
    BoardFixture f;
    reader.listen(f);
    setBoard(f.game(), columns, stock);
    f.game().RedrawAll();
    typeAll(f, keys);
    QCOMPARE(reader.heard, said);
}

// With a screen reader the piles take the focus, the first column first;
// without one the window is as it always was.
void TestMainWindow::pilesTakeTheFocusWithAScreenReader()
{
    {
        BoardFixture plain;
        QCOMPARE(QApplication::focusWidget(), plain.child("btnKoniec"));
        QCOMPARE(plain.child("PaintBox1")->focusPolicy(), Qt::NoFocus);
        QCOMPARE(plain.child("Magazyn")->focusPolicy(), Qt::NoFocus);
        ScreenReader lateReader; // one that starts after the window: the focus moves
        QCOMPARE(QApplication::focusWidget(), plain.child("PaintBox1"));
    }
    ScreenReader reader;
    BoardFixture f;
    reader.listen(f);
    QCOMPARE(QApplication::focusWidget(), f.child("PaintBox1"));
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char *focused;
    } steps[] = {
        {Qt::Key_Left, {}, "PaintBox1"},
        {Qt::Key_Right, {}, "PaintBox2"},
        {Qt::Key_End, {}, "Magazyn"},
        {Qt::Key_Right, {}, "Magazyn"},
        {Qt::Key_Tab, {}, "btnKoniec"},
        {Qt::Key_Tab, {}, "btnPomoc"},
        {Qt::Key_Tab, Qt::ShiftModifier, "btnKoniec"},
        {Qt::Key_Tab, Qt::ShiftModifier, "Magazyn"},
        {Qt::Key_Left, {}, "PaintBox5"},
        {Qt::Key_Home, {}, "PaintBox1"},
    };
    for (const auto &step : steps) {
        type(f, step.key, step.mods);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString(step.focused));
    }
    QCOMPARE(f.game().Stock.size(), std::size_t(48)); // none of it played
    QCOMPARE(reader.heard, QStringList());

    QAccessible::setActive(false); // the screen reader stops: the piles give the focus back
    QCOMPARE(QApplication::focusWidget(), f.child("btnKoniec"));
    QCOMPARE(f.child("PaintBox1")->focusPolicy(), Qt::NoFocus);
}

// The end of a game and the deal's answer are said once known; F2 says why
// it shows nothing, or each step of the replay.
void TestMainWindow::theEndAndTheReplayAreSaid()
{
    ScreenReader reader;
    BoardFixture f;
    reader.listen(f);
    setBoard(f.game(), "AC KC|AD QC|AS|AH");
    fillPack(f.game());
    f.game().RedrawAll();
    // The deal's answer, searched from the deal on, found before the game is
    // over: the end and the answer are then said in one.
    const DealAnalysis *analysis = f.form->findChild<DealAnalysis *>();
    QTRY_VERIFY_WITH_TIMEOUT(analysis->verdict().outcome != Verdict::Unsettled, 20000);
    type(f, Qt::Key_F2);
    type(f, Qt::Key_2);
    QTRY_VERIFY_WITH_TIMEOUT(!reader.heard.filter("Najwyższy").isEmpty(), 20000);
    QCOMPARE(reader.heard, (QStringList{"F2 pokazuje wygraną dopiero po skończonej grze.",
                                        "Odrzucono damę trefl, wynik 47.",
                                        "Koniec gry, wynik 47. Najwyższy wynik możliwy w tym "
                                        "rozdaniu: 47."}));
    reader.heard.clear();
    type(f, Qt::Key_F2);
    QCOMPARE(reader.heard, QStringList{"Tego rozdania nie dało się wygrać."});

    BoardFixture won;
    reader.listen(won);
    reader.heard.clear();
    playWinnableTo47(won);
    // Said in one or, should the answer come after the end, one after the other.
    QTRY_VERIFY_WITH_TIMEOUT(reader.heard.join(' ').contains("Koniec gry, wynik 47. To rozdanie "
                                                             "dało się wygrać. F2 pokaże jak."),
                             20000);
    reader.heard.clear();
    type(won, Qt::Key_F2);
    QTRY_COMPARE_WITH_TIMEOUT(reader.heard.last(), QString("Koniec pokazu."), 10000);
    QVERIFY(reader.heard.first().startsWith("Pokaz wygranej"));
    const QStringList steps = reader.heard.mid(1, reader.heard.size() - 2);
    QVERIFY(!steps.isEmpty());
    for (const QString &step : steps)
        QVERIFY2(
            QRegularExpression("^(Odrzucono|Przeniesiono|Rozdano) .*\\.$").match(step).hasMatch(),
            qPrintable(step));
    QVERIFY(steps.last().endsWith("wynik 48."));
    reader.heard.clear();
    type(won, Qt::Key_F2); // and a key ends it at once
    type(won, Qt::Key_Space);
    QCOMPARE(reader.heard.last(), QString("Koniec pokazu."));
}

// Roles a screen reader can use: one window with panels, the results window
// a dialog that Escape closes, no layer with nothing to say.
void TestMainWindow::windowsAsAScreenReaderSeesThem()
{
    BoardFixture f;
    auto role = [](QWidget *w) { return QAccessible::queryAccessibleInterface(w)->role(); };
    QCOMPARE(role(f.form.get()), QAccessible::Window);
    QCOMPARE(role(f.child("Panel1")), QAccessible::Pane);
    QCOMPARE(role(f.form->resultsWindow()), QAccessible::Dialog);
    for (QWidget *w : f.form->findChildren<QWidget *>()) {
        QAccessibleInterface *i = QAccessible::queryAccessibleInterface(w);
        if (!i->state().invisible && !w->isHidden() && w->width() > 200 && w->height() > 200)
            QFAIL(qPrintable("a large object covers the board: " + w->objectName()));
    }

    QTest::mouseClick(f.child("btnWynik"), Qt::LeftButton);
    TForm2 *results = f.form->resultsWindow();
    QVERIFY(results->isVisible());
    QTest::keyClick(results, Qt::Key_Escape); // without a screen reader, as before
    QVERIFY(results->isVisible());
    ScreenReader reader;
    QTest::keyClick(results, Qt::Key_Escape);
    QVERIFY(!results->isVisible());

    // The board's menu, from the keyboard and for a screen reader only, lists
    // the key that reads the board.
    reader.listen(f);
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(10, 10),
                            f.form->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(f.form.get(), &mouse); // a right click is a move, never a menu
    QVERIFY(!f.form->findChild<QMenu *>("BoardMenu"));
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(10, 10),
                              f.form->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(f.form.get(), &menuKey);
    auto *menu = f.form->findChild<QMenu *>("BoardMenu");
    QVERIFY(menu && menu->isVisible());
    QCOMPARE(menu->actions().value(0)->text(), QString("Czytaj stół\t0"));
    menu->actions().value(0)->trigger();
    QVERIFY(reader.heard.value(0).startsWith("Stos 1: na wierzchu "));
    menu->close();
}

void TestMainWindow::cardNames_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("name");
    QTest::newRow("10S") << "10S"
                         << "dziesiątka pik";
    QTest::newRow("AH") << "AH"
                        << "as kier";
    QTest::newRow("QC") << "QC"
                        << "dama trefl";
    QTest::newRow("JD") << "JD"
                        << "walet karo";
    QTest::newRow("KS") << "KS"
                        << "król pik";
    QTest::newRow("2D") << "2D"
                        << "dwójka karo";
    QTest::newRow("8C") << "8C"
                        << "ósemka trefl";
}

void TestMainWindow::cardNames()
{
    QFETCH(QString, card);
    QFETCH(QString, name);
    QCOMPARE(CardName(cardCode(card)), name);
    QCOMPARE(CardCount(1), QString("1 karta"));
    QCOMPARE(CardCount(4), QString("4 karty"));
    QCOMPARE(CardCount(5), QString("5 kart"));
    QCOMPARE(CardCount(12), QString("12 kart"));
    QCOMPARE(CardCount(22), QString("22 karty"));
    QCOMPARE(CardCount(48), QString("48 kart"));
}

// The player goes wrong on a deal that could have been won: the stock's "X"
// says so once the game can go no further, and F2 replays a winning line
// from the first position, leaving the game as it was.
void TestMainWindow::winnableDealIsShownByF2()
{
    BoardFixture f;
    setBoard(f.game(), "AC KC|AD QC|-|AH AS");
    fillPack(f.game()); // the stock is out; 46 cards thrown out
    f.game().RedrawAll();
    auto *stock = f.child("PaintBox5");
    type(f, Qt::Key_4, Qt::ControlModifier); // the ace of spades takes the empty column
    type(f, Qt::Key_2);                      // 47, and nothing more can be done
    QCOMPARE(columnsText(f.game()), QString("AC KC|AD|AS|AH"));
    QTRY_VERIFY_WITH_TIMEOUT(stock->toolTip().startsWith("To rozdanie"), 20000); // not "Sprawdzam…"
    QCOMPARE(stock->toolTip(), QString("To rozdanie dało się wygrać: wszystkie 48 kart można było "
                                       "odrzucić. Twój wynik: 47.\nF2 pokaże jak."));
    QTRY_COMPARE_WITH_TIMEOUT(f.child<QLabel>("lblWynik")->text(), QString("47"), NextTick);

    ModalCloser closer;
    type(f, Qt::Key_F2);
    QCOMPARE(said(f.child("Magazyn"), QAccessible::Description).left(8), QString("46 kart,"));
    QTRY_VERIFY_WITH_TIMEOUT(
        said(f.child("Magazyn"), QAccessible::Description).startsWith("48 kart"), 10000);
    QCOMPARE(f.game().Score, 47); // the game itself is untouched
    QCOMPARE(f.child<QLabel>("lblWynik")->text(), QString("47"));
    QVERIFY(!f.form->timerRunning(2));
    QCOMPARE(closer.count(), 0); // no win message for a replay
    // The replay ends by itself and the board shows the game again.
    QTRY_COMPARE_WITH_TIMEOUT(said(f.child("Magazyn"), QAccessible::Description),
                              QString("47 kart, ostatnia odrzucona: dama trefl"), 10000);
    QCOMPARE(part(backingStoreOf(f.form.get()), QRect(0, 0, 563, 410)),
             modelBoard(f.game(), f.form->devicePixelRatioF(), f.form->stockFrameShown()));

    // Any key ends a replay, and does nothing else.
    type(f, Qt::Key_F2);
    QCOMPARE(said(f.child("Magazyn"), QAccessible::Description).left(8), QString("46 kart,"));
    type(f, Qt::Key_1);
    QCOMPARE(said(f.child("Magazyn"), QAccessible::Description),
             QString("47 kart, ostatnia odrzucona: dama trefl"));
    QCOMPARE(columnsText(f.game()), QString("AC KC|AD|AS|AH"));
    QCOMPARE_BOARD(f);
    QVERIFY(!QFile::exists(f.scoreFile()));

    QTest::mouseClick(f.child("btnNowa"), Qt::LeftButton); // a new deal: nothing to say yet
    QCOMPARE(stock->toolTip(), QString("Rozdanie nr %1").arg(*f.form->dealNumber()));
}

void TestMainWindow::lostDealTellsTheBestScore()
{
    BoardFixture f;
    setBoard(f.game(), "AC KC|AD QC|AS|AH");
    fillPack(f.game());
    f.game().RedrawAll();
    type(f, Qt::Key_2);
    auto *stock = f.child("PaintBox5");
    QTRY_VERIFY_WITH_TIMEOUT(stock->toolTip().startsWith("Najwyższy"), 20000);
    QCOMPARE(stock->toolTip(),
             QString("Najwyższy wynik możliwy w tym rozdaniu: 47. Twój wynik: 47."));
    type(f, Qt::Key_F2); // nothing to show
    QCOMPARE(said(f.child("Magazyn"), QAccessible::Description),
             QString("47 kart, ostatnia odrzucona: dama trefl"));
}

namespace {

const QString WinnableTip = "To rozdanie dało się wygrać: wszystkie 48 kart można było odrzucić. "
                            "Twój wynik: %1.\nF2 pokaże jak.";

// A deal that could have been won, played to 47 with nothing more to be done,
// and the stock's "X" saying so.
void playWinnableTo47(BoardFixture &f)
{
    setBoard(f.game(), "AC KC|AD QC|-|AH AS");
    fillPack(f.game());
    f.game().RedrawAll();
    type(f, Qt::Key_4, Qt::ControlModifier);
    type(f, Qt::Key_2);
    QTRY_COMPARE_WITH_TIMEOUT(f.child("PaintBox5")->toolTip(), WinnableTip.arg(47), 20000);
}

} // namespace

// A take-back after the game is over opens it again: the stock's "X" says
// nothing, F2 shows nothing, and once the game is over again the verdict is
// told again.
void TestMainWindow::takeBackOpensTheGameAgain()
{
    BoardFixture f;
    playWinnableTo47(f);
    auto *stock = f.child("PaintBox5");
    type(f, Qt::Key_Z, Qt::ControlModifier); // the queen of clubs back
    QCOMPARE(columnsText(f.game()), QString("AC KC|AD QC|AS|AH"));
    QCOMPARE(stock->toolTip(), QString());
    type(f, Qt::Key_F2);
    QVERIFY(!f.form->replaying());
    QCOMPARE(said(f.child("PaintBox2"), QAccessible::Description),
             QString("na wierzchu dama trefl, 2 karty"));
    QCOMPARE(said(f.child("Magazyn"), QAccessible::Description).left(8), QString("46 kart,"));
    type(f, Qt::Key_Z, Qt::ControlModifier); // and the move of the ace of spades
    QCOMPARE(columnsText(f.game()), QString("AC KC|AD QC|-|AH AS"));
    QTest::qWait(200); // the check of the new position finds more to be done
    QCOMPARE(stock->toolTip(), QString());

    // Over again: told at once, the deal's verdict kept, no search again.
    bool searched = false;
    connect(f.form->findChild<DealAnalysis *>(), &DealAnalysis::changed, this,
            [&] { searched |= stock->toolTip().startsWith("Sprawdzam"); });
    type(f, Qt::Key_4, Qt::ControlModifier);
    type(f, Qt::Key_2);
    QTRY_COMPARE_WITH_TIMEOUT(stock->toolTip(), WinnableTip.arg(47), 20000);
    QVERIFY(!searched);
    type(f, Qt::Key_F2);
    QVERIFY(f.form->replaying());
}

void TestMainWindow::replayIsOnlyEnded_data()
{
    QTest::addColumn<int>("key"); // 0: a mouse press on `button`
    QTest::addColumn<int>("mods");
    QTest::addColumn<QString>("button");
    const int alt = int(Qt::AltModifier);
    QTest::newRow("Alt+N") << int(Qt::Key_N) << alt << "";
    QTest::newRow("Alt+W") << int(Qt::Key_W) << alt << "";
    QTest::newRow("Alt+P") << int(Qt::Key_P) << alt << "";
    QTest::newRow("Alt+K") << int(Qt::Key_K) << alt << "";
    QTest::newRow("Enter on Koniec") << int(Qt::Key_Return) << 0 << "";
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier) << "";
    QTest::newRow("F2") << int(Qt::Key_F2) << 0 << "";
    QTest::newRow("click on Pomoc") << 0 << 0 << "btnPomoc";
}

// During a replay a key or a mouse press ends it and does nothing else: no
// button acts, no card moves, no box opens; the next key acts again.
void TestMainWindow::replayIsOnlyEnded()
{
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(QString, button);
    BoardFixture f;
    playWinnableTo47(f);
    QCOMPARE(QApplication::focusWidget(), f.child("btnKoniec"));
    ModalCloser closer(Qt::Key_Escape);
    type(f, Qt::Key_F2);
    QVERIFY(f.form->replaying());
    if (key)
        type(f, Qt::Key(key), Qt::KeyboardModifiers(mods));
    else
        press(f, qPrintable(button), QPoint(10, 10));
    QVERIFY(!f.form->replaying());
    QTest::qWait(300); // a shortcut clicks its button a moment later
    QCOMPARE(closer.count(), 0);
    QVERIFY(f.form->isVisible());
    QVERIFY(!f.form->resultsWindow()->isVisible());
    QVERIFY(!QFile::exists(f.scoreFile()));
    QCOMPARE(columnsText(f.game()), QString("AC KC|AD|AS|AH"));
    QCOMPARE(f.game().Score, 47);
    QCOMPARE_BOARD(f);

    type(f, Qt::Key_P, Qt::AltModifier); // keys act again
    QTRY_COMPARE(closer.count(), 1);
    QCOMPARE(closer.box().title, QString("Pomoc"));
}

void TestMainWindow::replayLeavesTheBoardAsItStood_data()
{
    QTest::addColumn<QString>("end"); // "": the replay runs to its end
    QTest::newRow("to its end") << "";
    QTest::newRow("ended by a key") << "key";
    QTest::newRow("ended by a press") << "press";
}

// After a replay of a won game the board is as it was: the four aces and the
// cards the win scattered, where they lay.
void TestMainWindow::replayLeavesTheBoardAsItStood()
{
    QFETCH(QString, end);
    BoardFixture f;
    setBoard(f.game(), "AC|AD 2C 3H|AH|AS");
    fillPack(f.game());
    f.game().RedrawAll();
    // Where the replay's column 2, three cards high, reaches below any of the game's.
    const QRect below(100, 240, 12, 12);
    ModalCloser closer(Qt::Key_Return, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(!isGreen(part(backingStoreOf(f.form.get()), below)), 20000);
    });
    type(f, Qt::Key_2);
    type(f, Qt::Key_2);
    QCOMPARE(closer.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(f.child("PaintBox5")->toolTip(), WinnableTip.arg(48), 20000);
    const QImage won = part(backingStoreOf(f.form.get()), QRect(0, 0, 563, 410));

    type(f, Qt::Key_F2);
    QVERIFY(f.form->replaying());
    QTest::qWait(500); // a step of it
    if (end == "key")
        type(f, Qt::Key_3);
    else if (end == "press")
        press(f, "PaintBox3", QPoint(10, 10));
    QTRY_VERIFY_WITH_TIMEOUT(!f.form->replaying(), 10000);
    QCOMPARE(part(backingStoreOf(f.form.get()), QRect(0, 0, 563, 410)), won);
    QCOMPARE(closer.count(), 1);
}

// A deal the solver cannot settle: the range says how many positions were
// searched, the best-score search and the one for a win alone together.
void TestMainWindow::rangeTellsThePositionsSearched()
{
    BoardFixture f;
    // A deal the solver cannot settle within 64 MiB, a quarter of the game's
    // cap (it settles it within that cap, in seconds more than a test is worth).
    f.form->findChild<DealAnalysis *>()->setMemoryCap(std::uint64_t(64) << 20);
    SeedRandom(34);
    f.game().NewGame();
    setBoard(f.game(), "AC KC|AD QC|AS|AH"); // its game over at 47, set by hand
    fillPack(f.game());
    type(f, Qt::Key_2);
    auto *stock = f.child("PaintBox5");
    // Seconds; under the sanitizers a minute or two.
    QTRY_VERIFY_WITH_TIMEOUT(stock->toolTip().startsWith("Najwyższy"), 300000);
    QCOMPARE(stock->toolTip(),
             QString("Najwyższy wynik możliwy w tym rozdaniu: od 39 do 48 (nie rozstrzygnięto po "
                     "przeszukaniu 3,1 mln pozycji). Twój wynik: 47."));
}

// A new game or closing the window stops the solver at once, even on a deal
// that takes it seconds.
void TestMainWindow::analysisStopsAtOnce()
{
    SeedRandom(34); // a deal the solver runs out of its 2,000,000 positions on
    Game hard;
    hard.NewGame();
    Game over;
    setBoard(over, "AC KC|AD QC|AS|AH");
    fillPack(over);
    over.ThrowOut(2); // 47, and nothing more can be done
    DealAnalysis analysis;
    analysis.setFirstPosition(hard);
    analysis.gameChanged(over);
    QTRY_COMPARE(analysis.state(), DealAnalysis::State::Working);
    QTest::qWait(100);
    QElapsedTimer stopping;
    stopping.start();
    analysis.cancel(); // what a new game and closing do
    QCOMPARE(analysis.state(), DealAnalysis::State::None);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(1500)); // unstopped: seconds
    qInfo("stopped in %lld ms", stopping.elapsed());
}

// The search failing on a worker thread (the position set failing to grow,
// say) ends nothing: the deal is not settled, and the stock's "X" says so.
void TestMainWindow::analysisThatFailsIsNotSettled_data()
{
    QTest::addColumn<bool>("whileChecking"); // whether the game is over, or else the first position
    QTest::addColumn<bool>("outOfMemory");   // else something that is no std::exception
    QTest::addColumn<QString>("tip");
    const QString failed("Nie udało się rozstrzygnąć tego rozdania. Twój wynik: 47.");
    QTest::newRow("out of memory in the first position") << false << true << failed;
    QTest::newRow("anything thrown in the first position") << false << false << failed;
    QTest::newRow("out of memory in the check") << true << true << QString(); // not known over
}

void TestMainWindow::analysisThatFailsIsNotSettled()
{
    QFETCH(bool, whileChecking);
    QFETCH(bool, outOfMemory);
    QFETCH(QString, tip);
    // The first position is a whole deal; the search throws from within, the
    // first time it asks whether to go on.
    auto failing = [=](const Game &game, std::uint64_t budget,
                       const std::function<bool()> &keepGoing) {
        if (whileChecking && !game.Stock.empty())
            return Verdict(); // the first position, searched from the deal on
        if (whileChecking != game.Stock.empty())
            return Solve(game, budget, keepGoing);
        if (whileChecking)
            throw std::bad_alloc();
        return Solve(game, budget, [outOfMemory]() -> bool {
            if (outOfMemory)
                throw std::bad_alloc();
            throw 48;
        });
    };
    SeedRandom(34);
    Game first;
    first.NewGame();
    Game over;
    setBoard(over, "AC KC|AD QC|AS|AH");
    fillPack(over);
    over.ThrowOut(2); // 47, and nothing more can be done
    DealAnalysis analysis(failing);
    analysis.setFirstPosition(first);
    analysis.gameChanged(over);
    for (int stage = 0; stage < 2; ++stage) { // the check, then the first position
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        QCoreApplication::processEvents();
    }
    QCOMPARE(analysis.toolTip(47), tip);
    QCOMPARE(analysis.state(),
             tip.isEmpty() ? DealAnalysis::State::None : DealAnalysis::State::Done);
    QCOMPARE(analysis.verdict().outcome, Verdict::Unsettled);
}

// The analysis goes only once its work on the worker threads has ended.
void TestMainWindow::analysisWaitsForItsWorkBeforeItGoes()
{
    auto ended = std::make_shared<std::atomic<int>>(0); // 1 working, 2 done
    auto slow = [ended](const Game &, std::uint64_t, const std::function<bool()> &keepGoing) {
        *ended = 1;
        while (keepGoing())
            QThread::msleep(1);
        QThread::msleep(200); // a search that takes its time to see it is told to stop
        *ended = 2;
        return Verdict();
    };
    Game over;
    setBoard(over, "AC KC|AD QC|AS|AH");
    fillPack(over);
    {
        DealAnalysis analysis(slow);
        analysis.setFirstPosition(over);
        analysis.gameChanged(over);
        QTRY_COMPARE(ended->load(), 1);
    }
    QCOMPARE(ended->load(), 2);
}

namespace {

bool sameDeal(const Game &a, const Game &b)
{
    for (int k = 1; k <= 4; ++k) {
        if (a.column(k) != b.column(k))
            return false;
    }
    return a.Stock == b.Stock && a.Discards == b.Discards;
}

QAction *boardAction(BoardFixture &f, const QString &text)
{
    for (QAction *a : f.form->boardActions()) {
        if (a->text().section(u'\t', 0, 0) == text)
            return a;
    }
    qFatal("no action %s", qPrintable(text));
}

// A card of the deal thrown out, dealing from the stock until one can be.
void throwOutOne(BoardFixture &f)
{
    while (f.game().Score == 0 && !f.game().Stock.empty()) {
        for (int k = 1; k <= 4 && f.game().Score == 0; ++k)
            f.game().ThrowOut(k);
        if (f.game().Score == 0)
            type(f, Qt::Key_5);
    }
    QCOMPARE(f.game().Score, 1);
}

// Fills the deal-number dialog once it is up with `typed` and presses Enter,
// as ModalCloser closes a box; then says what the dialog showed.
struct NumberTyper {
    QString typed;
    QTimer poll;
    bool seen = false, openAfterEnter = false;
    QString title, label, error;
    QStringList buttons;

    explicit NumberTyper(QString text) : typed(std::move(text))
    {
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog || dialog->objectName() != "DealNumberDialog")
                return;
            poll.stop();
            seen = true;
            title = dialog->windowTitle();
            label = dialog->findChild<QLabel *>()->text();
            for (QAbstractButton *b : dialog->findChild<QDialogButtonBox *>()->buttons())
                buttons << b->text();
            auto *edit = dialog->findChild<QLineEdit *>("DealNumber");
            QTest::keyClicks(edit, typed);
            QTest::keyClick(edit, Qt::Key_Return);
            openAfterEnter = dialog->isVisible();
            auto *message = dialog->findChild<QLabel *>("DealNumberError");
            error = message->isVisible() ? message->text() : QString();
            if (openAfterEnter)
                QTest::keyClick(edit, Qt::Key_Escape);
        });
        poll.start();
    }
};

} // namespace

// Each deal's number is the seed the odds tool deals it from: the first the
// one the window was started with, each later one drawn right after the deal
// before, whatever else draws from the generator meanwhile.
void TestMainWindow::dealNumbersAreTheOddsToolsSeeds()
{
    BoardFixture f;
    QCOMPARE(f.form->dealNumber(), std::optional<std::uint32_t>(1234));
    QVERIFY(sameDeal(f.game(), odds::dealOf(1234)));
    QVERIFY(sameDeal(f.game(), DealOfNumber(1234)));
    auto *stock = f.child("PaintBox5");
    QCOMPARE(stock->toolTip(), QString("Rozdanie nr 1234"));
    QCOMPARE(said(stock, QAccessible::Description), QString("48 kart. Rozdanie nr 1234."));
    {
        ScreenReader reader;
        reader.listen(f);
        type(f, Qt::Key_0);
        QVERIFY2(reader.heard.value(0).contains(" Talia: 48 kart. Rozdanie nr 1234. Magazyn: "),
                 qPrintable(reader.heard.value(0)));
    }

    for (int i = 0; i < 25; ++i)
        Random(52); // as the cards scattered after a win draw
    const std::uint32_t second = NumberAfter(1234);
    QTest::mouseClick(f.child("btnNowa"), Qt::LeftButton);
    QCOMPARE(f.form->dealNumber(), std::optional<std::uint32_t>(second));
    QVERIFY(!f.form->dealtForAWin());
    QVERIFY(sameDeal(f.game(), odds::dealOf(second)));
    QCOMPARE(stock->toolTip(), QString("Rozdanie nr %1").arg(second));
    QTest::mouseClick(f.child("btnNowa"), Qt::LeftButton);
    QVERIFY(sameDeal(f.game(), odds::dealOf(NumberAfter(second))));

    // Piles set by hand are no numbered deal.
    setBoard(f.game(), "5H|9H|-|KS", "2C 3C 4C 5C");
    f.game().RedrawAll();
    QCOMPARE(f.form->dealNumber(), std::nullopt);
    QCOMPARE(said(stock, QAccessible::Description), QString("4 karty"));
    QCOMPARE(stock->toolTip(), QString());
}

void TestMainWindow::playAgainDealsTheSameCards()
{
    BoardFixture f;
    Game first = f.game();
    first.setView(nullptr);
    type(f, Qt::Key_5);
    type(f, Qt::Key_5);
    throwOutOne(f);
    type(f, Qt::Key_R, Qt::ControlModifier);
    QVERIFY(sameDeal(f.game(), first));
    QCOMPARE(f.game().Score, 0);
    QCOMPARE(f.form->dealNumber(), std::optional<std::uint32_t>(1234));
    QCOMPARE_BOARD(f);
    // and the deal after it is the one it would have been
    QTest::mouseClick(f.child("btnNowa"), Qt::LeftButton);
    QCOMPARE(f.form->dealNumber(), std::optional<std::uint32_t>(NumberAfter(1234)));

    // Piles set by hand have no number to deal again.
    setBoard(f.game(), "5H|9H|-|KS", "2C 3C 4C 5C");
    f.game().RedrawAll();
    const QString before = columnsText(f.game());
    type(f, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(columnsText(f.game()), before);
}

void TestMainWindow::dealNumberDialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("number"); // -1: not a deal number
    QTest::newRow("letters") << "abc" << qint64(-1);
    QTest::newRow("a sign") << "-1" << qint64(-1);
    QTest::newRow("a plus") << "+5" << qint64(-1);
    QTest::newRow("one too many") << "4294967296" << qint64(-1);
    QTest::newRow("past 64 bits") << "123456789012345678901" << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
    QTest::newRow("a space") << "12 " << qint64(-1);
    QTest::newRow("zero") << "0" << qint64(0);
    QTest::newRow("the last") << "4294967295" << qint64(4294967295);
    QTest::newRow("leading zeros") << "0050403000" << qint64(50403000);
}

// Only a number closes the dialog; anything else keeps it open with the
// message, and there is no new game.
void TestMainWindow::dealNumberDialog()
{
    QFETCH(QString, typed);
    QFETCH(qint64, number);
    BoardFixture f;
    throwOutOne(f);
    const Game before = f.game();
    NumberTyper typer(typed);
    type(f, Qt::Key_G, Qt::ControlModifier);
    QVERIFY(typer.seen);
    QCOMPARE(typer.title, QString("Tarvik"));
    QCOMPARE(typer.label, QString("Numer rozdania (0\u20134294967295):"));
    QCOMPARE(typer.buttons, QStringList({"OK", "Anuluj"}));
    if (number < 0) {
        QVERIFY(typer.openAfterEnter);
        QCOMPARE(typer.error,
                 QString("To nie jest numer rozdania: wpisz liczbę od 0 do 4294967295."));
        QCOMPARE(f.form->dealNumber(), std::optional<std::uint32_t>(1234));
        QVERIFY(sameDeal(f.game(), before));
        QVERIFY(!QFile::exists(f.scoreFile()));
    } else {
        QVERIFY(!typer.openAfterEnter);
        QCOMPARE(f.form->dealNumber(), std::optional<std::uint32_t>(std::uint32_t(number)));
        QVERIFY(sameDeal(f.game(), odds::dealOf(std::uint32_t(number))));
        QCOMPARE(readAll(f.scoreFile()), QByteArray("001 = Vav7\r\n"));
    }
}

void TestMainWindow::everyNewGameRecordsTheGameLeft_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("Nowa gra") << "btnNowa";
    QTest::newRow("Alt+N") << "Alt+N";
    QTest::newRow("the menu's Nowa gra") << "menu";
    QTest::newRow("jeszcze raz") << "Ctrl+R";
    QTest::newRow("o numerze") << "Ctrl+G";
    QTest::newRow("do wygrania") << "Ctrl+Shift+N";
}

// Every way to a new game first does what "Nowa gra" does: the missing-name
// message and nothing else, or the merge of the game left, the default name,
// the name box and "Wyniki" enabled.
void TestMainWindow::everyNewGameRecordsTheGameLeft()
{
    QFETCH(QString, path);
    BoardFixture f;
    auto go = [&] {
        if (path == "btnNowa") {
            QTest::mouseClick(f.child("btnNowa"), Qt::LeftButton);
        } else if (path == "Alt+N") {
            type(f, Qt::Key_N, Qt::AltModifier);
            QTest::qWait(300); // a shortcut clicks its button a moment later
        } else if (path == "menu") {
            QTest::mouseClick(f.form->windowHandle(), Qt::RightButton, {}, QPoint(400, 250));
            auto *menu = f.form->findChild<QMenu *>("BoardMenu");
            QVERIFY(menu && menu->isVisible());
            QTest::mouseClick(menu, Qt::LeftButton, {},
                              menu->actionGeometry(boardAction(f, "Nowa gra")).center());
        } else if (path == "Ctrl+R") {
            type(f, Qt::Key_R, Qt::ControlModifier);
        } else if (path == "Ctrl+G") {
            NumberTyper typer("77");
            type(f, Qt::Key_G, Qt::ControlModifier);
            QVERIFY(typer.seen);
        } else {
            type(f, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
            QTRY_VERIFY_WITH_TIMEOUT(!f.form->searchingForAWin(), 20000);
        }
    };

    f.child<QLineEdit>("Edit1")->setEnabled(true);
    f.child<QLineEdit>("Edit1")->clear();
    {
        ModalCloser closer;
        go();
        QCOMPARE(closer.box().text, QString("Brakuje mi nazwiska gracza. Uzupełnij proszę!"));
    }
    QCOMPARE(f.form->dealNumber(), std::optional<std::uint32_t>(1234));
    QVERIFY(sameDeal(f.game(), odds::dealOf(1234)));
    QVERIFY(!QFile::exists(f.scoreFile()));

    f.child<QLineEdit>("Edit1")->setText("Vav7");
    f.child<QLineEdit>("Edit1")->setEnabled(false);
    throwOutOne(f);
    type(f, Qt::Key_5); // "Wyniki" off until the stock is out
    f.now = QTime(9, 42);
    go();
    QCOMPARE(readAll(f.scoreFile()), QByteArray("001 = Vav7\r\n"));
    QCOMPARE(f.child<QLineEdit>("Edit1")->text(), QString("Vav42"));
    QVERIFY(f.child("Edit1")->isEnabled());
    QVERIFY(f.child("btnWynik")->isEnabled());
    QCOMPARE(f.game().Score, 0);
    QCOMPARE(f.game().Stock.size(), std::size_t(48));
    const std::uint32_t n = *f.form->dealNumber();
    if (path == "Ctrl+R" || path == "Ctrl+G")
        QCOMPARE(n, path == "Ctrl+R" ? 1234u : 77u);
    else if (path != "Ctrl+Shift+N")
        QCOMPARE(n, NumberAfter(1234));
    QCOMPARE(f.form->dealtForAWin(), path == "Ctrl+Shift+N");
    QVERIFY(sameDeal(f.game(), odds::dealOf(n)));
    QCOMPARE_BOARD(f);
}

void TestMainWindow::boardMenuOpensOffThePiles_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("opens");
    QTest::newRow("the green") << QPoint(400, 250) << true;
    QTest::newRow("the discard row") << QPoint(30, 330) << true;
    QTest::newRow("the panel beside its controls") << QPoint(558, 427) << true;
    QTest::newRow("a column: a move") << QPoint(10, 10) << false;
    QTest::newRow("below a column's card, in its area") << QPoint(10, 110) << false;
    QTest::newRow("the stock") << QPoint(300, 20) << false;
    QTest::newRow("a button") << QPoint(250, 427) << false;
    QTest::newRow("the score's name") << QPoint(20, 427) << false;
    QTest::newRow("Shift+F10") << QPoint() << true;
}

// A right click opens the board's menu only where it does nothing else; it
// lists every action of the board with its keys.
void TestMainWindow::boardMenuOpensOffThePiles()
{
    QFETCH(QPoint, at);
    QFETCH(bool, opens);
    BoardFixture f;
    setBoard(f.game(), "5H 6H 7H|9H|-|KS", "2C 3C 4C 5C");
    f.game().RedrawAll();
    if (at.isNull())
        type(f, Qt::Key_F10, Qt::ShiftModifier);
    else
        QTest::mouseClick(f.form->windowHandle(), Qt::RightButton, {}, at);
    auto *menu = f.form->findChild<QMenu *>("BoardMenu");
    QCOMPARE(menu && menu->isVisible(), opens);
    if (!opens)
        return;
    QStringList listed;
    for (QAction *a : menu->actions()) {
        if (a->isVisible() && !a->isSeparator())
            listed << a->text() + u'|' + a->shortcut().toString() + (a->isEnabled() ? "" : " off");
    }
    QCOMPARE(listed, QStringList({"Nowa gra|Alt+N", "Nowa gra do wygrania|Ctrl+Shift+N",
                                  "Zagraj to rozdanie jeszcze raz|Ctrl+R off",
                                  "Rozdanie o numerze\u2026|Ctrl+G", "Cofnij|Ctrl+Z",
                                  "Podpowiedź|H", "Pokaż, jak wygrać|F2 off", "Wyniki|Alt+W",
                                  "Statystyki|F3", "Pomoc\tF1, Alt+P|F1", "Koniec|Alt+K"}));
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(boardAction(f, "Cofnij")).center());
    QVERIFY(!menu->isVisible());
    QCOMPARE(columnsText(f.game()), QString("5H 6H 7H|9H|-|KS")); // nothing to take back

    // The menu's keys take none from the buttons: Alt+P still clicks "Pomoc".
    ModalCloser closer(Qt::Key_Escape);
    type(f, Qt::Key_P, Qt::AltModifier);
    QTRY_COMPARE(closer.count(), 1);
    QCOMPARE(closer.box().title, QString("Pomoc"));
    type(f, Qt::Key_F1);
    QTRY_COMPARE(closer.count(), 2);
}

// "Nowa gra do wygrania" searches while the window goes on: a search that
// takes long leaves the board to be played, and the deal it finds is one
// the solver wins.
void TestMainWindow::dealForAWinLeavesTheWindowFree()
{
    // The first try holds the search until the board has been played; the
    // later ones take the solver's own time, so that even a busy machine
    // finds the deal well within the search's few seconds.
    auto tries = std::make_shared<std::atomic<int>>(0);
    auto played = std::make_shared<std::atomic<bool>>(false);
    BoardFixture f(true, [tries, played](const Game &game, std::uint64_t budget,
                                         const std::function<bool()> &keepGoing) {
        if (++*tries == 1) {
            while (!*played && keepGoing())
                QThread::msleep(10);
        }
        return SolveForAWin(game, budget, keepGoing);
    });
    ModalCloser closer; // none should come: a failure is told, not waited on
    auto *stock = f.child("PaintBox5");
    type(f, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(f.form->searchingForAWin());
    QCOMPARE(f.form->cursor().shape(), Qt::BusyCursor);
    QCOMPARE(stock->toolTip(), QString("Szukam rozdania do wygrania\u2026\nRozdanie nr 1234"));
    type(f, Qt::Key_5); // the board is played meanwhile
    QCOMPARE(f.game().Stock.size(), std::size_t(44));
    QVERIFY(f.form->searchingForAWin());
    QCOMPARE(f.form->dealNumber(), std::optional<std::uint32_t>(1234));
    *played = true;

    QTRY_VERIFY_WITH_TIMEOUT(f.form->dealtForAWin(), 20000);
    QCOMPARE(closer.count(), 0);
    QVERIFY(*tries >= 1);
    QCOMPARE(f.form->cursor().shape(), Qt::ArrowCursor);
    const std::uint32_t n = *f.form->dealNumber();
    QVERIFY(sameDeal(f.game(), odds::dealOf(n)));
    QCOMPARE(SolveForAWin(odds::dealOf(n), DealAnalysis::Budget).outcome, Verdict::Won);
    QCOMPARE(stock->toolTip(), QString("Rozdanie nr %1 (do wygrania)").arg(n));
    QCOMPARE(said(stock, QAccessible::Description),
             QString("48 kart. Rozdanie nr %1 (do wygrania).").arg(n));
    QCOMPARE(readAll(f.scoreFile()), QByteArray("000 = Vav7\r\n"));

    // A new game meanwhile drops the search, and so does closing.
    type(f, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(f.form->searchingForAWin());
    QTest::mouseClick(f.child("btnNowa"), Qt::LeftButton);
    QVERIFY(!f.form->searchingForAWin());
    QCOMPARE(f.form->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(f.form->dealNumber(), std::optional<std::uint32_t>(NumberAfter(n)));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
    QCoreApplication::processEvents();
    QCOMPARE(f.form->dealNumber(), std::optional<std::uint32_t>(NumberAfter(n)));
    QVERIFY(!f.form->dealtForAWin());
    type(f, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(f.form->close());
    QVERIFY(!f.form->searchingForAWin());
}

void TestMainWindow::dealForAWinGivesUpInTime()
{
    BoardFixture f(true, [](const Game &, std::uint64_t, const std::function<bool()> &) {
        QThread::msleep(20);
        Verdict lost;
        lost.outcome = Verdict::Lost;
        return lost;
    });
    ModalCloser closer;
    type(f, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY_WITH_TIMEOUT(closer.count() == 1, 20000);
    QCOMPARE(closer.box().text, QString("Nie udało się w kilka sekund znaleźć rozdania do "
                                        "wygrania. Rozdaję zwykłą nową grę."));
    QCOMPARE(f.form->dealNumber(), std::optional<std::uint32_t>(NumberAfter(1234)));
    QVERIFY(!f.form->dealtForAWin());
    QVERIFY(!f.form->searchingForAWin());
    QCOMPARE(readAll(f.scoreFile()), QByteArray("000 = Vav7\r\n"));
}

// A deal dealt with its proof is told at once once the game is over: its
// first position is never searched again.
void TestMainWindow::knownVerdictIsToldAtOnce()
{
    auto firstSearched = std::make_shared<std::atomic<int>>(0);
    auto counting = [firstSearched](const Game &game, std::uint64_t budget,
                                    const std::function<bool()> &keepGoing) {
        if (!game.Stock.empty())
            ++*firstSearched;
        return Solve(game, budget, keepGoing);
    };
    const Game first = DealOfNumber(1234);
    Game over;
    setBoard(over, "AC KC|AD QC|AS|AH");
    fillPack(over);
    over.ThrowOut(2); // 47, and nothing more can be done
    Verdict won;
    won.outcome = Verdict::Won;
    won.lowest = won.highest = 48;
    DealAnalysis analysis(counting);
    analysis.setFirstPosition(first);
    analysis.setKnownVerdict(won);
    analysis.gameChanged(over);
    QTRY_COMPARE_WITH_TIMEOUT(analysis.state(), DealAnalysis::State::Done, 20000);
    QCOMPARE(analysis.verdict().outcome, Verdict::Won);
    QCOMPARE(firstSearched->load(), 0);

    // A new deal forgets it.
    analysis.setFirstPosition(first);
    analysis.gameChanged(over);
    QTRY_COMPARE_WITH_TIMEOUT(analysis.state(), DealAnalysis::State::Done, 60000);
    QCOMPARE(firstSearched->load(), 1);
}

// The first position is searched from the deal on, on a worker thread at
// the lowest priority, and its verdict is told only once the game is over,
// then at once, with no search again.
void TestMainWindow::analysisStartsAtTheDeal()
{
    auto firstSearches = std::make_shared<std::atomic<int>>(0);
    auto atLowest = std::make_shared<std::atomic<bool>>(false);
    auto watched = [=](const Game &game, std::uint64_t budget,
                       const std::function<bool()> &keepGoing) {
        if (!game.Stock.empty()) { // the first position, not the check
            ++*firstSearches;
#if defined(__linux__)
            *atLowest = sched_getscheduler(0) == SCHED_IDLE;
#else
            *atLowest = QThread::currentThread()->priority() == QThread::IdlePriority;
#endif
        }
        return Solve(game, budget, keepGoing);
    };
    SeedRandom(6); // lost with 38 in a few dozen positions
    Game first;
    first.NewGame();
    DealAnalysis analysis(watched);
    analysis.setFirstPosition(first);
    QTRY_COMPARE(firstSearches->load(), 1);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
    QCoreApplication::processEvents();
    QVERIFY(atLowest->load());
    QCOMPARE(analysis.state(), DealAnalysis::State::None); // found, not told
    QCOMPARE(analysis.toolTip(30), QString());
    QCOMPARE(analysis.sentence(), QString());

    Game over; // a board whose game is over, standing in for the deal's end
    setBoard(over, "AC KC|AD QC|AS|AH");
    fillPack(over);
    over.ThrowOut(2);
    analysis.gameChanged(over);
    QTRY_COMPARE(analysis.state(), DealAnalysis::State::Done);
    QCOMPARE(analysis.toolTip(47),
             QString("Najwyższy wynik możliwy w tym rozdaniu: 38. Twój wynik: 47."));
    QCOMPARE(firstSearches->load(), 1);
}

#if defined(__linux__)
namespace {
// Whether a thread of this process may leave the lowest priority: not
// without the right to raise priorities, as for most ordinary users.
bool mayLeaveTheLowestPriority()
{
    bool may = false;
    std::thread probe([&may] {
        const sched_param zero{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &zero);
        may = pthread_setschedparam(pthread_self(), SCHED_OTHER, &zero) == 0;
    });
    probe.join();
    return may;
}

} // namespace
#endif

// A search still at work when the game is over is what the player waits
// for: it leaves the lowest priority, which a busy machine would starve,
// where the system lets it; where not, the answer still comes.
void TestMainWindow::analysisWaitedForIsNoLongerLowest()
{
#if defined(__linux__)
    auto startedLowest = std::make_shared<std::atomic<bool>>(false);
    auto raised = std::make_shared<std::atomic<bool>>(false);
    auto go = std::make_shared<std::atomic<bool>>(false);
    auto watched = [=](const Game &game, std::uint64_t budget,
                       const std::function<bool()> &keepGoing) {
        if (!game.Stock.empty()) { // the first position: at work until let go
            *startedLowest = sched_getscheduler(0) == SCHED_IDLE;
            while (keepGoing() && !*go) {
                *raised = sched_getscheduler(0) != SCHED_IDLE;
                QThread::msleep(1);
            }
        }
        return Solve(game, budget, keepGoing);
    };
    const bool may = mayLeaveTheLowestPriority();
    SeedRandom(6); // lost with 38
    Game first;
    first.NewGame();
    DealAnalysis analysis(watched);
    analysis.setFirstPosition(first);
    QTRY_VERIFY(startedLowest->load());
    QTest::qWait(50);
    QVERIFY(!raised->load()); // the player plays on: spare time only

    Game over;
    setBoard(over, "AC KC|AD QC|AS|AH");
    fillPack(over);
    over.ThrowOut(2);
    analysis.gameChanged(over);
    if (may)
        QTRY_VERIFY(raised->load());
    *go = true;
    QTRY_COMPARE(analysis.state(), DealAnalysis::State::Done);
    QCOMPARE(analysis.verdict().lowest, 38);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
#else
    QSKIP("the lowest priority is Linux's SCHED_IDLE here");
#endif
}

// The search begun at the deal stops at once for a new deal and for the
// window closing, long before the game is over.
void TestMainWindow::analysisAtTheDealStops_data()
{
    QTest::addColumn<QString>("by");
    QTest::newRow("a new deal") << "new deal";
    QTest::newRow("closing") << "closing";
    QTest::newRow("the analysis going") << "going";
}

void TestMainWindow::analysisAtTheDealStops()
{
    QFETCH(QString, by);
    auto started = std::make_shared<std::atomic<int>>(0);
    auto stopped = std::make_shared<std::atomic<int>>(0);
    auto endless = [=](const Game &, std::uint64_t, const std::function<bool()> &keepGoing) {
        ++*started;
        while (keepGoing())
            QThread::msleep(1);
        ++*stopped;
        return Verdict();
    };
    SeedRandom(6);
    Game first;
    first.NewGame();
    auto analysis = std::make_unique<DealAnalysis>(endless);
    analysis->setFirstPosition(first);
    QTRY_COMPARE(started->load(), 1);
    QTest::qWait(50);
    QCOMPARE(stopped->load(), 0);
    QElapsedTimer stopping;
    stopping.start();
    if (by == "new deal") {
        analysis->setFirstPosition(first); // what a new game or a replay of the deal does
        QTRY_COMPARE_WITH_TIMEOUT(stopped->load(), 1, 1000);
        QTRY_COMPARE(started->load(), 2); // the new deal's own search
        QCOMPARE(stopped->load(), 1);
        analysis.reset();
        QCOMPARE(stopped->load(), 2);
    } else if (by == "closing") {
        analysis->cancel(); // what closing the window does
        QTRY_COMPARE_WITH_TIMEOUT(stopped->load(), 1, 1000);
    } else {
        analysis.reset();
        QCOMPARE(stopped->load(), 1);
    }
    QVERIFY(stopping.elapsed() < 1000);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(1000));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
