// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as the player sees it: the fixed design of the window and
// its panel, and what the board shows after each change of the piles.

#include "boardfixture.h"
#include "boardtext.h"
#include "Unit2.h"
#include "forms.h"
#include "modalbox.h"

#include <QApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

class TestBoard : public QObject
{
    Q_OBJECT

private slots:
    void windowIsFixedMainWindow();
    void placeInside_data();
    void placeInside();
    void windowsFitTheScreen();
    void closingMainWindowEndsProgram();
    void controlsAsDesigned_data();
    void controlsAsDesigned();
    void tabOrderAndAccelerators();
    void textsFitTheirBoxes();
    void newGameLaysOutAreasEdgeToEdge();
    void emptyColumnShowsOnlyRing();
    void emptyStockShowsOnlyCross();
    void emptyDiscardRowShowsPlaceholderThenFirstCard();
    void cardThatLeftLeavesNoImage();
    void stockGrowsOnePixelPerCard();
    void discardRowRunsPastWindowEdge();
    void discardsShowThroughColumnArea();
    void facesFollowPixelRatio();
};

// Builds a shown window through the fixture and checks its fixed size (the minimum equals the
// maximum), its design place, and that the board's green and the panel differ in colour.
void TestBoard::windowIsFixedMainWindow()
{
    BoardFixture f;
    TForm1 &w = *f.form;
    QCOMPARE(w.windowTitle(), QString("Tarvik"));
    QCOMPARE(w.size(), QSize(563, 444));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QCOMPARE(w.pos(), QPoint(522, 331));
    // A main window in the task bar, not a tool window: a close box and no other.
    QCOMPARE(w.windowType(), Qt::Window);
    QVERIFY(w.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(w.windowFlags() & (Qt::WindowMinMaxButtonsHint)));
    // The point (300, 250) lies on the board above the panel, which starts at y 410, so it must be
    // the plain board green.
    QCOMPARE(screenOf(&w).pixelColor(300, 250), QColor(0, 128, 0));
    QVERIFY(f.child<QWidget>("Panel1")->palette().color(QPalette::Window) != QColor(0, 128, 0));
}

void TestBoard::placeInside_data()
{
    QTest::addColumn<QRect>("outer");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("expected");
    // The window at its design place: its right edge is 522 + 563 = 1085 and its bottom 331 + 444
    // = 775, the exact size of the "fits exactly" area.
    const QRect board(522, 331, 563, 444);
    QTest::newRow("fits: kept") << board << QRect(0, 0, 1280, 1024) << QPoint(522, 331);
    QTest::newRow("fits exactly") << board << QRect(0, 0, 1085, 775) << QPoint(522, 331);
    // The area is 720 high and the bottom at 775 overshoots it by 55, so only the top moves: 331 -
    // 55 = 276.
    QTest::newRow("too low: up only") << board << QRect(0, 0, 1280, 720) << QPoint(522, 276);
    // Both edges overshoot: x becomes 640 - 563 = 77 and y becomes 512 - 444 = 68.
    QTest::newRow("too far right and low") << board << QRect(0, 0, 640, 512) << QPoint(77, 68);
    // An area from y 30 to 750 leaves the bottom 25 too low, giving 331 - 25 = 306; x stays, as
    // 522 already lies inside 40 to 1280.
    QTest::newRow("panel above and left") << board << QRect(40, 30, 1240, 720) << QPoint(522, 306);
    // A window wider and taller than the area cannot fit either way; the expected place is the
    // area's top left.
    QTest::newRow("larger than the area: its top left")
        << QRect(500, 400, 700, 600) << QRect(40, 30, 640, 512) << QPoint(40, 30);
    // A window starting left of the area moves right to its edge, x 0, while its y of 10 already
    // fits.
    QTest::newRow("left of the area")
        << QRect(-50, 10, 100, 100) << QRect(0, 0, 800, 600) << QPoint(0, 10);
}

// A window moves just enough to lie inside the free area, and no further.
void TestBoard::placeInside()
{
    QFETCH(QRect, outer);
    QFETCH(QRect, area);
    QFETCH(QPoint, expected);
    QCOMPARE(PlaceInside(outer, area), expected);
}

// Each window lies inside the free area of the screen, at its design place
// wherever that fits. Run on screens of several sizes (see CMakeLists.txt).
void TestBoard::windowsFitTheScreen()
{
    // A bare window at the design place shows where the platform puts it.
    QWidget twin(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint);
    twin.setFixedSize(563, 444);
    twin.move(522, 331);
    twin.show();
    QVERIFY(QTest::qWaitForWindowExposed(&twin));
    // The frame geometry includes the platform's title bar and borders, so the main window's frame
    // can be compared with it size for size.
    const QRect design = twin.frameGeometry();
    twin.close();

    BoardFixture f;
    const QRect area = f.form->screen()->availableGeometry();
    const QRect main = f.form->frameGeometry();
    QCOMPARE(main.size(), design.size());
    QVERIFY(area.contains(main));
    // QRect's right() is inclusive, so right() + 1 - width is the furthest left the frame may
    // start; e.g. on a 1280-wide area from 0 that is 1280 - frame width, used only when it is left
    // of the design place.
    QCOMPARE(main.left(), qMin(design.left(), area.right() + 1 - main.width()));
    QCOMPARE(main.top(), qMin(design.top(), area.bottom() + 1 - main.height()));
    QVERIFY(f.form->isVisible());

    // The help window: centred over the board where that fits.
    QRect help;
    {
        // The closer presses Escape on the help box and, before that, records the box's frame, so
        // the box's place can be checked after it is gone.
        ModalCloser closer(Qt::Key_Escape,
                           [&] { help = QApplication::activeModalWidget()->frameGeometry(); });
        QTest::mouseClick(f.child("btnPomoc"), Qt::LeftButton);
        QCOMPARE(closer.count(), 1);
    }
    QVERIFY(area.contains(help));
    QRect centred(QPoint(), help.size());
    centred.moveCenter(main.center());
    // The help box sits centred on the main window when that fits; otherwise it must be where
    // PlaceInside moves the centred frame.
    if (area.contains(centred))
        QCOMPARE(help, centred);
    else
        QCOMPARE(help.topLeft(), PlaceInside(centred, area));

    // The results window, the first time it is shown.
    QTest::mouseClick(f.child("btnWynik"), Qt::LeftButton);
    // "Wyniki" opens the results window; this checks its place on its first showing only.
    TForm2 *results = f.form->resultsWindow();
    QVERIFY(results->isVisible());
    QVERIFY(area.contains(results->frameGeometry()));
}

void TestBoard::closingMainWindowEndsProgram()
{
    BoardFixture f;
    f.child<QPushButton>("btnWynik")->click(); // the results window is open too
    QVERIFY(f.form->resultsWindow()->isVisible());
    bool timedOut = false;
    // The close is queued to run once the event loop below is running, so exec() has a loop to
    // end.
    QTimer::singleShot(0, f.form.get(), [&] { f.form->close(); });
    QTimer safety;
    safety.setSingleShot(true);
    // If closing does not end the loop, this timer ends it after five seconds and marks the
    // failure, so the test cannot hang.
    connect(&safety, &QTimer::timeout, qApp, [&] {
        timedOut = true;
        qApp->quit();
    });
    safety.start(5000);
    QApplication::exec(); // the program's message loop
    QVERIFY2(!timedOut, "closing the main window did not end the message loop");
    QVERIFY(!f.form->isVisible());
    // The results window must be hidden as well, not merely the main window.
    QVERIFY(!f.form->resultsWindow()->isVisible());
}

void TestBoard::controlsAsDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    // The panel lies under the 410-pixel board and is 34 high, reaching the window's bottom at
    // 444.
    QTest::newRow("Panel1") << "Panel1" << QRect(0, 410, 563, 34) << "";
    QTest::newRow("StaticText2") << "StaticText2" << QRect(8, 10, 42, 17) << "Wynik:";
    QTest::newRow("lblWynik") << "lblWynik" << QRect(50, 10, 14, 13) << "00";
    QTest::newRow("StaticText1") << "StaticText1" << QRect(86, 10, 39, 17) << "Gracz:";
    QTest::newRow("Edit1") << "Edit1" << QRect(126, 6, 97, 21) << "Vav";
    QTest::newRow("btnNowa") << "btnNowa" << QRect(236, 6, 75, 25) << "&Nowa gra";
    QTest::newRow("btnWynik") << "btnWynik" << QRect(320, 6, 70, 25) << "&Wyniki";
    QTest::newRow("btnPomoc") << "btnPomoc" << QRect(400, 6, 70, 25) << "&Pomoc";
    QTest::newRow("btnKoniec") << "btnKoniec" << QRect(480, 6, 70, 25) << "&Koniec";
}

void TestBoard::controlsAsDesigned()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    // Not shown, so the geometry checked is the one set when the window is built, not what showing
    // it may change.
    BoardFixture f(false); // as designed, before the window is shown
    QWidget *w = f.form->findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometry);
    if (auto *b = qobject_cast<QPushButton *>(w))
        QCOMPARE(b->text(), text);
    else if (auto *l = qobject_cast<QLabel *>(w))
        QCOMPARE(l->text(), text);
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        QCOMPARE(e->text(), text);
    // Every control row but the panel must use an 11-pixel bold font; the panel has no text of its
    // own.
    if (name != "Panel1") {
        QCOMPARE(w->font().pixelSize(), 11);
        QVERIFY(w->font().bold());
    }
}

void TestBoard::tabOrderAndAccelerators()
{
    BoardFixture f;
    QStringList order;
    QWidget *w = f.child("btnKoniec");
    // Walks the focus chain once round, from btnKoniec back to it, keeping only widgets that take
    // focus from Tab.
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != f.child("btnKoniec"));
    // Tab runs from right to left across the panel, from "Koniec" to the name box.
    QCOMPARE(order, QStringList({"btnKoniec", "btnPomoc", "btnWynik", "btnNowa", "Edit1"}));
    QCOMPARE(f.child<QPushButton>("btnNowa")->shortcut(), QKeySequence("Alt+N"));
    QCOMPARE(f.child<QPushButton>("btnKoniec")->shortcut(), QKeySequence("Alt+K"));
    QCOMPARE(f.child<QLabel>("StaticText2")->palette().color(QPalette::WindowText),
             QColor(Qt::blue));
    QCOMPARE(f.child<QLabel>("lblWynik")->palette().color(QPalette::WindowText), QColor(Qt::red));
}

// The stand-in fonts must keep every text inside its box.
void TestBoard::textsFitTheirBoxes()
{
    BoardFixture f;
    for (const char *name : {"StaticText2", "StaticText1", "lblWynik"}) {
        auto *l = f.child<QLabel>(name);
        // Each label's own text is checked, and for the score label also "48", as wide a score as
        // the tests show.
        for (const QString &text : {l->text(), QStringLiteral("48")}) {
            if (QLatin1String(name) != "lblWynik" && text == "48")
                continue;
            QVERIFY2(l->fontMetrics().horizontalAdvance(text) <= l->width(), name);
            // The line height may exceed the label's height by one pixel.
            QVERIFY2(l->fontMetrics().height() <= l->height() + 1, name);
        }
    }
    for (const char *name : {"btnNowa", "btnWynik", "btnPomoc", "btnKoniec"}) {
        auto *b = f.child<QPushButton>(name);
        // The '&' only marks the accelerator and is not drawn, so it is left out of the width.
        const QString plain = QString(b->text()).remove(u'&');
        // Eight pixels are kept for the button's frame and margins.
        QVERIFY2(b->fontMetrics().horizontalAdvance(plain) + 8 <= b->width(), name);
    }
}

void TestBoard::newGameLaysOutAreasEdgeToEdge()
{
    BoardFixture f;
    for (int k = 1; k <= 4; ++k) {
        auto *area = f.child(qPrintable(QString("PaintBox%1").arg(k)));
        // The four column areas stand side by side, 71 wide each; with one card each they are 96 +
        // 32 high.
        QCOMPARE(area->geometry(), QRect(71 * (k - 1), 0, 71, 96 + 32)); // one card each
    }
    // The stock area starts after the four columns at 284 and, holding 48 cards, is 48 pixels
    // wider and taller than one card.
    QCOMPARE(f.child("PaintBox5")->geometry(), QRect(4 * 71, 0, 48 + 71, 48 + 96));
}

void TestBoard::emptyColumnShowsOnlyRing()
{
    BoardFixture f;
    // In these strings "|" separates the four columns and "-" is an empty one; the second argument
    // is the stock.
    setBoard(f.game(), "5H|-|9C|KS", "2C 3C 4C 5C");
    // The piles were set directly, so the window is told to draw them all again.
    f.game().RedrawAll();
    QCOMPARE(f.child("PaintBox2")->geometry(), QRect(71, 0, 71, 96));
    const QImage screen = screenOf(f.form.get());
    QCOMPARE(part(screen, QRect(71, 0, 71, 96)), cardOnGreen(cdtRing, cdtBack, 1));
    QVERIFY(isGreen(part(screen, QRect(71, 96, 71, 200)))); // nothing below it
    QCOMPARE_BOARD(f);
}

void TestBoard::emptyStockShowsOnlyCross()
{
    BoardFixture f;
    // No stock is given, so the stock is empty.
    setBoard(f.game(), "5H|8D|9C|KS");
    f.game().RedrawAll();
    QCOMPARE(f.child("PaintBox5")->geometry(), QRect(284, 0, 71, 96));
    const QImage screen = screenOf(f.form.get());
    QCOMPARE(part(screen, QRect(284, 0, 71, 96)), cardOnGreen(cdtCross, cdtBack, 1));
    // Everything right of the cross, to the window's edge, must be green.
    QVERIFY(isGreen(part(screen, QRect(355, 0, 563 - 355, 200))));
}

void TestBoard::emptyDiscardRowShowsPlaceholderThenFirstCard()
{
    BoardFixture f;
    // The discard row's first card lies at y 444 - 140 = 304.
    const QRect first(0, 444 - (96 + 44), 71, 96);
    QCOMPARE(part(screenOf(f.form.get()), first), cardOnGreen(cdtEmptyDiscards, cdtBack, 1));

    setBoard(f.game(), "5H|9H|-|KS", "2C 3C 4C 5C");
    f.game().RedrawAll();
    // The five of hearts is beaten by the nine of hearts in column 2, so it is thrown out and
    // becomes the first discard.
    f.game().ThrowOut(1);
    QCOMPARE(part(screenOf(f.form.get()), first), cardOnGreen(cardCode("5H"), cdtFaceUp, 1));
    f.game().MoveToEmptyColumn(2); // 9H into column 1
    QCOMPARE_BOARD(f);
}

void TestBoard::cardThatLeftLeavesNoImage()
{
    BoardFixture f;
    setBoard(f.game(), "2D 7D 5H|9H|-|KS", "2C 3C 4C 5C 6C 7C 8C 9C");
    f.game().RedrawAll();
    // Going by these numbers, a column area is cards × 96 + 32 high: 320 for three cards here, 224
    // once one has gone.
    QCOMPARE(f.child("PaintBox1")->height(), 3 * 96 + 32);
    f.game().ThrowOut(1); // the five of hearts goes
    QCOMPARE(f.child("PaintBox1")->height(), 2 * 96 + 32);
    // This strip lies below the second card, where the third card used to be drawn; no trace of it
    // may stay.
    QVERIFY(isGreen(part(screenOf(f.form.get()), QRect(0, 32 + 96, 71, 64))));
    QCOMPARE_BOARD(f);

    // The card on top of column 1 goes to column 3, the first empty column.
    f.game().MoveToEmptyColumn(1); // 7D into column 3
    QCOMPARE_BOARD(f);
    // Each deal takes four of the eight cards in the stock, so two deals empty it.
    f.game().Deal();
    QCOMPARE_BOARD(f);
    f.game().Deal(); // the stock is gone: the "X" alone is left
    QCOMPARE(f.child("PaintBox5")->geometry(), QRect(284, 0, 71, 96));
    QCOMPARE_BOARD(f);
    f.game().NewGame();
    QCOMPARE_BOARD(f);
}

void TestBoard::stockGrowsOnePixelPerCard()
{
    BoardFixture f;
    // The stock is cut to 48, 44 and 4 cards; its area grows one pixel right and down for each
    // card.
    for (int n : {48, 44, 4}) {
        f.game().Stock.resize(std::size_t(n));
        f.game().RedrawAll();
        QCOMPARE(f.child("PaintBox5")->geometry(), QRect(284, 0, n + 71, n + 96));
        const QImage screen = screenOf(f.form.get());
        // The strip from the stock area's right edge, 284 + n + 71, to the window's edge at 563
        // must be green.
        QVERIFY(isGreen(part(screen, QRect(284 + n + 71, 0, 563 - 355 - n, 200))));
        QCOMPARE_BOARD(f);
    }
}

void TestBoard::discardRowRunsPastWindowEdge()
{
    BoardFixture f;
    setBoard(f.game(), "AC|AD|AH|AS");
    // Card codes 4 to 43 are pushed straight onto the discards, making 40 cards in the row.
    for (int c = 4; c < 44; ++c)
        f.game().Discards.push_back(c);
    f.game().RedrawAll();
    QCOMPARE_BOARD(f); // the model draws all 40; the 36th shows 3 pixels, the 40th none
}

void TestBoard::discardsShowThroughColumnArea()
{
    BoardFixture f;
    setBoard(f.game(), "2C 3C 4C 5C 6C 7C 8C 9C 10C|-|-|-", "", "2D 3D 4D");
    f.game().RedrawAll();
    QCOMPARE(f.child("PaintBox1")->height(), 9 * 96 + 32); // past the row and the window
    // The model draws the discards and then the column's cards over them, so wherever the long
    // column area holds no card the discard row must still show through.
    QCOMPARE_BOARD(f);
}

// At any pixel ratio the faces are drawn from the deck at full resolution;
// CTest runs this once more at a scale factor of 2.
void TestBoard::facesFollowPixelRatio()
{
    BoardFixture f;
    // The window's own device pixel ratio; with a scale factor of 2 the grab has twice the pixels
    // per logical unit.
    const qreal ratio = f.form->devicePixelRatioF();
    setBoard(f.game(), "QD|-|-|-", "2C 3C 4C 5C");
    f.game().RedrawAll();
    const QImage screen = screenOf(f.form.get());
    QCOMPARE(screen.devicePixelRatio(), ratio);
    const QImage face = part(screen, QRect(0, 0, 71, 96));
    // The logical 71 × 96 rectangle must cover the rounded number of device pixels at this ratio.
    QCOMPARE(face.size(), QSize(qRound(71 * ratio), qRound(96 * ratio)));
    QCOMPARE(face, cardOnGreen(cardCode("QD"), cdtFaceUp, ratio));
    // Rendered into an image of another ratio, the faces follow the image.
    const qreal other = ratio == 2 ? 1 : 2;
    QImage image(QSize(71, 96) * other, QImage::Format_RGB32);
    image.setDevicePixelRatio(other);
    f.form->render(&image, QPoint(), QRegion(0, 0, 71, 96));
    // The ratio is reset to 1 so that the comparison looks at pixels alone, as part() and
    // cardOnGreen() do.
    image.setDevicePixelRatio(1);
    QCOMPARE(image, cardOnGreen(cardCode("QD"), cdtFaceUp, other));
    // Set by the scaled run, so that the test fails if the scale factor was not applied at all.
    if (qEnvironmentVariableIsSet("TARVIK_EXPECT_RATIO"))
        QCOMPARE(ratio, qEnvironmentVariable("TARVIK_EXPECT_RATIO").toDouble());
}

// Creates the QApplication the widgets need and runs every private slot of TestBoard in turn.
QTEST_MAIN(TestBoard)
#include "tst_board.moc"
