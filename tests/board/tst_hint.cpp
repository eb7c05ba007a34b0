// SPDX-License-Identifier: GPL-3.0-or-later
// The hint as the player meets it: the sentence it is said in, and the
// outline it draws over the board, which leaves the board as it was.

#include "boardfixture.h"
#include "boardspeech.h"
#include "boardtext.h"
#include "forms.h"
#include "hint.h"
#include "line.h"

#include <QAccessible>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolTip>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A screen reader running while it lives; `heard` the sentences said.
struct ScreenReader {
    QStringList heard;
    QObject listening;
    ScreenReader()
    {
        UseScreenReaderRoles();
        QAccessible::setActive(true);
    }
    ~ScreenReader() { QAccessible::setActive(false); }
    void listen(BoardFixture &f)
    {
        QObject::connect(f.form->findChild<Announcer *>(), &Announcer::said, &listening,
                         [this](const QString &sentence) { heard << sentence; });
    }
};

// The stock out and one card to throw out: the seven of hearts, beaten by
// the ace; nothing else on the board moves, so it stands still.
void oneThrowOutLeft(Game &game)
{
    setBoard(game, "AC 5C|AD 7H|AH|AS KS");
    fillPack(game); // 45 cards thrown out
    game.RedrawAll();
}

void pressH(BoardFixture &f)
{
    QTest::keyClick(f.form->windowHandle(), Qt::Key_H);
}

} // namespace

class TestHint : public QObject
{
    Q_OBJECT

private slots:
    void sentences_data();
    void sentences();
    void outlineGoesAndLeavesTheBoardAsItWas_data();
    void outlineGoesAndLeavesTheBoardAsItWas();
    void nextActionEndsTheHint();
    void windowNeverWaitsAndAStaleHintIsDropped();
    void menuGivesTheHintAndTheNameBoxKeepsItsH();
};

// Each rank as the object of the sentence, in both sentences that name a
// card, and the two that name none.
void TestHint::sentences_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("hint"); // a line of one action, empty for none
    QTest::addColumn<QString>("sentence");
    const auto row = [](const char *name, const char *columns, const char *hint,
                        const char *sentence) {
        QTest::newRow(name) << QString::fromUtf8(columns) << QString::fromUtf8(hint)
                            << QString::fromUtf8(sentence);
    };
    row("ace", "5C|-|AS|-", "m3", "Podpowiedź: przenieś asa pik ze stosu 3 na pusty stos.");
    row("two", "2H|AH|-|-", "d1", "Podpowiedź: odrzuć dwójkę kier ze stosu 1.");
    row("three", "KD|3D|-|-", "m2", "Podpowiedź: przenieś trójkę karo ze stosu 2 na pusty stos.");
    row("four", "9C|4C|5D|6D", "d2", "Podpowiedź: odrzuć czwórkę trefl ze stosu 2.");
    row("five", "AS|2D|5S|-", "m3", "Podpowiedź: przenieś piątkę pik ze stosu 3 na pusty stos.");
    row("six", "AH|2D|3S|6H", "d4", "Podpowiedź: odrzuć szóstkę kier ze stosu 4.");
    row("seven", "AH|7H|3S|6D", "d2", "Podpowiedź: odrzuć siódemkę kier ze stosu 2.");
    row("eight", "-|2S|8D|AC", "m3", "Podpowiedź: przenieś ósemkę karo ze stosu 3 na pusty stos.");
    row("nine", "9C|KC|-|-", "d1", "Podpowiedź: odrzuć dziewiątkę trefl ze stosu 1.");
    row("ten", "-|-|-|10S", "m4", "Podpowiedź: przenieś dziesiątkę pik ze stosu 4 na pusty stos.");
    row("jack", "JD|QD|-|-", "d1", "Podpowiedź: odrzuć waleta karo ze stosu 1.");
    row("queen", "3C|QH|-|5D", "m2", "Podpowiedź: przenieś damę kier ze stosu 2 na pusty stos.");
    row("king", "AS|2C|KS|-", "d3", "Podpowiedź: odrzuć króla pik ze stosu 3.");
    row("deal", "2C|3D|4H|5S", "s", "Podpowiedź: rozdaj cztery karty.");
    row("nothing", "AC|AD|AH|AS", "", "Podpowiedź: nic więcej nie da się tu zrobić.");
}

void TestHint::sentences()
{
    QFETCH(QString, columns);
    QFETCH(QString, hint);
    QFETCH(QString, sentence);
    Game game;
    setBoard(game, columns);
    const std::vector<Action> line = LineFromText(hint.toStdString());
    const std::optional<Action> action =
        line.empty() ? std::nullopt : std::optional<Action>(line.front());
    QCOMPARE(HintSentence(game, action), sentence);
}

// H outlines the card to act on (or the stock), says the hint and shows it
// in a tooltip; two seconds later the outline is gone and the window shows
// what it showed before, pixel for pixel.
void TestHint::outlineGoesAndLeavesTheBoardAsItWas_data()
{
    QTest::addColumn<bool>("stockOut");
    QTest::newRow("a throw-out, the stock out") << true;
    QTest::newRow("the first position of a deal") << false;
}

void TestHint::outlineGoesAndLeavesTheBoardAsItWas()
{
    QFETCH(bool, stockOut);
    ScreenReader reader;
    BoardFixture f;
    reader.listen(f);
    if (stockOut)
        oneThrowOutLeft(f.game());
    const QString sentence = HintSentence(f.game(), HintFor(f.game()));
    if (stockOut)
        QCOMPARE(sentence, QString("Podpowiedź: odrzuć siódemkę kier ze stosu 2."));
    auto *layer = f.child("HintLayer");
    const QImage before = backingStoreOf(f.form.get());

    pressH(f);
    QTRY_VERIFY(layer->isVisible());
    QCOMPARE(QToolTip::text(), sentence);
    QCOMPARE(reader.heard.value(reader.heard.size() - 1), sentence);
    if (stockOut) { // the outline lies around the seven of hearts, and only there
        const QImage during = backingStoreOf(f.form.get());
        const QRect seven(71, 32, 71, 96);
        QVERIFY(part(during, seven.adjusted(-3, -3, 3, 3)) !=
                part(before, seven.adjusted(-3, -3, 3, 3)));
        QCOMPARE(part(during, QRect(0, 200, 563, 244)), part(before, QRect(0, 200, 563, 244)));
    }
    QCOMPARE(f.form->hintsUsed(), 1);
    pressH(f); // the same board: the same hint, counted once
    QTRY_COMPARE(reader.heard.count(sentence), 2);
    QCOMPARE(f.form->hintsUsed(), 1);

    QTRY_VERIFY_WITH_TIMEOUT(!layer->isVisible(), 3000);
    if (stockOut) // the board above the panel, where the score label ticks
        QCOMPARE(part(backingStoreOf(f.form.get()), QRect(0, 0, 563, 410)),
                 part(before, QRect(0, 0, 563, 410)));
    QCOMPARE_BOARD(f);
    f.game().NewGame();
    QCOMPARE(f.form->hintsUsed(), 0);
}

// Throwing the card out ends the hint at once.
void TestHint::nextActionEndsTheHint()
{
    BoardFixture f;
    oneThrowOutLeft(f.game());
    auto *layer = f.child("HintLayer");
    pressH(f);
    QTRY_VERIFY(layer->isVisible());
    QTest::keyClick(f.form->windowHandle(), Qt::Key_2);
    QVERIFY(!layer->isVisible());
    QTRY_VERIFY(!QToolTip::isVisible()); // it fades
    QCOMPARE(f.game().Discards.back(), cardCode("7H"));
    QCOMPARE_BOARD(f);
    // The next hint is for the board as it is now, and counts again.
    pressH(f);
    QTRY_VERIFY(layer->isVisible());
    QCOMPARE(QToolTip::text(), QString("Podpowiedź: nic więcej nie da się tu zrobić."));
    QCOMPARE(f.form->hintsUsed(), 2);
}

// A hint that takes long: the window says "Sprawdzam…" and goes on, the
// player acts, and the hint for the board gone by is stopped and says nothing.
void TestHint::windowNeverWaitsAndAStaleHintIsDropped()
{
    std::atomic<bool> started = false, stopped = false;
    BoardFixture f(true, {}, [&](const Game &, const std::function<bool()> &keepGoing) {
        started = true;
        while (keepGoing())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stopped = true;
        return std::optional<Action>(Action{Action::Deal, 0});
    });
    ScreenReader reader;
    reader.listen(f);
    oneThrowOutLeft(f.game());
    auto *layer = f.child("HintLayer");
    pressH(f);
    QTRY_VERIFY(started);
    QTRY_COMPARE(QToolTip::text(), QString("Sprawdzam…"));
    QTest::keyClick(f.form->windowHandle(), Qt::Key_2); // while the hint is worked out
    QCOMPARE(f.game().Discards.back(), cardCode("7H"));
    QTRY_VERIFY(stopped);
    QTest::qWait(100);
    QVERIFY(!layer->isVisible());
    QTRY_VERIFY(!QToolTip::isVisible());
    QCOMPARE(reader.heard.filter("Podpowiedź"), QStringList());
    QCOMPARE(f.form->hintsUsed(), 0);
}

// "Podpowiedź" in the board's menu gives the hint as H does (a player with
// the mouse alone has it too); typed into the name box, H is a letter.
void TestHint::menuGivesTheHintAndTheNameBoxKeepsItsH()
{
    BoardFixture f;
    oneThrowOutLeft(f.game());
    auto *layer = f.child("HintLayer");
    auto *name = f.child<QLineEdit>("Edit1");
    name->setEnabled(true);
    name->setFocus();
    name->clear();
    QTest::keyClick(name, Qt::Key_H);
    QCOMPARE(name->text(), QString("h"));
    QTest::qWait(50);
    QVERIFY(!layer->isVisible());

    QTest::mouseClick(f.form->windowHandle(), Qt::RightButton, {}, QPoint(400, 200));
    auto *menu = f.form->findChild<QMenu *>("BoardMenu");
    QVERIFY(menu && menu->isVisible());
    QAction *hint = nullptr;
    for (QAction *a : menu->actions()) {
        if (a->text() == QString("Podpowiedź"))
            hint = a;
    }
    QVERIFY(hint && hint->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(hint).center());
    QTRY_VERIFY(layer->isVisible());
    QCOMPARE(QToolTip::text(), QString("Podpowiedź: odrzuć siódemkę kier ze stosu 2."));
    QCOMPARE(f.form->hintsUsed(), 1);
}

QTEST_MAIN(TestHint)
#include "tst_hint.moc"
