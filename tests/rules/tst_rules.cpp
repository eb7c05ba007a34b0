// SPDX-License-Identifier: GPL-3.0-or-later
// The rules without a window: discards, moves, deals, new games and the win,
// and the redraw points the board listens to.

#include "actions.h"
#include "boardtext.h"
#include "cards.h"
#include "game.h"

#include <QTest>

#include <algorithm>
#include <random>

namespace {

// Writes down every redraw point in the order the rules reach it.
class Recorder : public GameView
{
public:
    // The board test compares these tokens joined by spaces, so each hook leaves one word and the
    // order the rules reach them is what gets checked.
    QStringList calls;
    void repaintWindow() override { calls << "repaint"; }
    void drawDiscardRow() override { calls << "discards"; }
    void layoutBoard() override { calls << "layout"; }
    // The column number goes into the token, so tests can see which columns were redrawn and in
    // what order, such as col4 down to col1 after a new game.
    void drawColumn(int k) override { calls << QStringLiteral("col%1").arg(k); }
    void drawStock() override { calls << "stock"; }
    void stockDealt() override { calls << "dealt"; }
    void gameWon() override { calls << "won"; }
};

// The four column redraws in order 1 to 4. Most presses end with these, and a successful throw-out
// puts "discards" in front of them.
const QString AllColumns = "col1 col2 col3 col4";

// What each mouse button of the tables does to column k.
void pressColumn(Game &game, int k, const QString &button)
{
    // Any button other than "left" or "right" goes to LookAt, so the "middle" row exercises that
    // path.
    if (button == "left")
        game.ThrowOut(k);
    else if (button == "right")
        game.MoveToEmptyColumn(k);
    else
        game.LookAt(k);
}

} // namespace

class TestRules : public QObject
{
    Q_OBJECT

private slots:
    void press_data();
    void press();
    void suitMaxFollowsColumnTops();
    void dealTakesFrontOfStock();
    void twelveDealsEmptyTheStock();
    void shortStockIsNotDealt_data();
    void shortStockIsNotDealt();
    void newGameDealsFreshBoard();
    void winIsAnnouncedOnceBeforeColumnsRedraw();
    void randomPlayKeepsInvariants();
    void legalActionsAreThoseThatChangeTheBoard();
    void takeBack_data();
    void takeBack();
};

// Board text lists columns 1 to 4 separated by '|', each from bottom to top with its top card
// last; '-' marks an empty column or pile. "calls" is the expected redraw sequence, and "" means
// nothing was redrawn.
void TestRules::press_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("discards");
    QTest::addColumn<QString>("calls");

    // 9H is a higher heart on another column's top, so 5H is beaten. It goes to the discards, then
    // the discard row and all four columns redraw.
    QTest::newRow("beaten card is thrown out") << "5H|9H|-|KS" << 1 << "left"
                                               << "-|9H|-|KS"
                                               << "5H"
                                               << "discards " + AllColumns;
    // 9H is the highest heart among the tops. The board stays as it is, but the columns still
    // redraw and the discard row does not.
    QTest::newRow("highest of its suit stays") << "5H|9H|-|KS" << 2 << "left"
                                               << "5H|9H|-|KS"
                                               << "-" << AllColumns;
    // The ace counts above the king, so neither QC nor 2C can beat the AC on top of column 1.
    QTest::newRow("ace is never beaten") << "KC AC|QC|2C|-" << 1 << "left"
                                         << "KC AC|QC|2C|-"
                                         << "-" << AllColumns;
    // KH lies under 9C, so it does not beat 5H; only the card on top of each column is compared.
    QTest::newRow("only the tops count") << "5H|KH 9C|-|2S" << 1 << "left"
                                         << "5H|KH 9C|-|2S"
                                         << "-" << AllColumns;
    // Only the top card 5H leaves column 1, and 3D beneath it stays.
    QTest::newRow("card under the top is not played") << "3D 5H|9H|-|-" << 1 << "left"
                                                      << "3D|9H|-|-"
                                                      << "5H"
                                                      << "discards " + AllColumns;
    // Unlike a refused throw-out on a column with cards, a press on an empty column triggers no
    // redraw at all.
    QTest::newRow("left on empty column does nothing") << "5H|9H|-|KS" << 3 << "left"
                                                       << "5H|9H|-|KS"
                                                       << "-"
                                                       << "";
    QTest::newRow("right on empty column does nothing") << "5H|-|-|KS" << 2 << "right"
                                                        << "5H|-|-|KS"
                                                        << "-"
                                                        << "";
    // The top card 9D goes to column 2, the lowest-numbered empty column, and not to column 4.
    QTest::newRow("move to first other empty column") << "5H|-|7C 9D|-" << 3 << "right"
                                                      << "5H|9D|7C|-"
                                                      << "-" << AllColumns;
    // Column 1 is empty here, so the press moves nothing and redraws nothing.
    QTest::newRow("move skips its own column") << "-|4S|-|-" << 1 << "right"
                                               << "-|4S|-|-"
                                               << "-"
                                               << "";
    // 4S is column 2's only card. It goes to column 1, the only empty one, and leaves column 2
    // empty.
    QTest::newRow("only card changes column") << "-|4S|8H|2D" << 2 << "right"
                                              << "4S|-|8H|2D"
                                              << "-" << AllColumns;
    // With no empty column the board is unchanged, yet all columns redraw, as with a refused
    // throw-out.
    QTest::newRow("no empty column, nothing moves") << "5H|9H|JC|KS" << 4 << "right"
                                                    << "5H|9H|JC|KS"
                                                    << "-" << AllColumns;
    QTest::newRow("middle changes nothing") << "5H|9H|-|KS" << 1 << "middle"
                                            << "5H|9H|-|KS"
                                            << "-" << AllColumns;
}

void TestRules::press()
{
    QFETCH(QString, board);
    QFETCH(int, column);
    QFETCH(QString, button);
    QFETCH(QString, after);
    QFETCH(QString, discards);
    QFETCH(QString, calls);

    Recorder view;
    Game game(&view);
    setBoard(game, board);
    pressColumn(game, column, button);
    QCOMPARE(columnsText(game), after);
    QCOMPARE(pileText(game.Discards), discards);
    // After every press the score must equal the number of discarded cards.
    QCOMPARE(game.Score, static_cast<int>(game.Discards.size()));
    QCOMPARE(view.calls.join(u' '), calls);
}

void TestRules::suitMaxFollowsColumnTops()
{
    Game game;
    // The tops are 5H, 9H and AS, and column 4 is empty. Each suit's slot holds the value of its
    // highest top and is zero when that suit has no top; KH is ignored because it lies under 9H.
    setBoard(game, "5H|KH 9H|AS|-");
    game.UpdateSuitMax();
    QCOMPARE(game.SuitMax, (std::array<int, 4>{0, 0, 8, 14})); // a nine counts 8
    // With no tops at all, every slot drops back to zero.
    setBoard(game, "-|-|-|-");
    game.UpdateSuitMax();
    QCOMPARE(game.SuitMax, (std::array<int, 4>{0, 0, 0, 0}));
}

void TestRules::dealTakesFrontOfStock()
{
    Recorder view;
    Game game(&view);
    // The second argument is the stock. A deal puts the front four cards 3D, 4D, 5D and 6D on
    // columns 1 to 4 in turn, and the empty column 2 receives one too.
    setBoard(game, "5H|-|KS|2C", "3D 4D 5D 6D 7S 8S 9S 10S");
    game.Deal();
    QCOMPARE(columnsText(game), QString("5H 3D|4D|KS 5D|2C 6D"));
    QCOMPARE(pileText(game.Stock), QString("7S 8S 9S 10S"));
    // After a deal come the column redraws, then the stock, then the dealt notice.
    QCOMPARE(view.calls.join(u' '), AllColumns + " stock dealt");
}

void TestRules::twelveDealsEmptyTheStock()
{
    SeedRandom(5);
    Recorder view;
    Game game(&view);
    game.NewGame();
    // A new game leaves 48 cards in the stock and one on each column. With no throw-outs, twelve
    // deals of four empty the stock and give each column 1 + 12 = 13 cards.
    for (int i = 0; i < 12; ++i)
        game.Deal();
    QVERIFY(game.Stock.empty());
    for (int k = 1; k <= 4; ++k)
        QCOMPARE(game.column(k).size(), std::size_t(13));
    // The calls are cleared so that only what the thirteenth deal triggers is recorded.
    view.calls.clear();
    game.Deal();
    QVERIFY2(view.calls.isEmpty(), "a deal from an empty stock must do nothing");
}

void TestRules::shortStockIsNotDealt_data()
{
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QString>("columns"); // after three clicks on the stock
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("calls");
    // A single card is never dealt, so all three clicks leave the stock and columns unchanged and
    // trigger no redraw.
    QTest::newRow("one card") << "3D"
                              << "5H|-|KS|2C"
                              << "3D"
                              << "";
    QTest::newRow("three cards") << "3D 4D 5D"
                                 << "5H|-|KS|2C"
                                 << "3D 4D 5D"
                                 << "";
    // The first click deals four of the six cards. The next two clicks find only 7S and 8S and are
    // refused.
    QTest::newRow("a deal and two cards") << "3D 4D 5D 6D 7S 8S"
                                          << "5H 3D|4D|KS 5D|2C 6D"
                                          << "7S 8S" << AllColumns + " stock dealt";
}

// A deal takes four cards or none: a stock of fewer, which only a board set
// by hand can have, is refused as an empty one is.
void TestRules::shortStockIsNotDealt()
{
    QFETCH(QString, stock);
    QFETCH(QString, columns);
    QFETCH(QString, left);
    QFETCH(QString, calls);
    Recorder view;
    Game game(&view);
    setBoard(game, "5H|-|KS|2C", stock);
    for (int i = 0; i < 3; ++i)
        game.Deal();
    QCOMPARE(columnsText(game), columns);
    QCOMPARE(pileText(game.Stock), left);
    QCOMPARE(view.calls.join(u' '), calls);
}

void TestRules::newGameDealsFreshBoard()
{
    SeedRandom(9);
    Recorder view;
    Game game(&view);
    // The third argument is the discards. A new game must drop these and the leftover columns and
    // stock, whatever they held.
    setBoard(game, "5H 6H|-|KS|2C", "3D 4D 5D 6D", "7D 8D");
    game.NewGame();
    for (int k = 1; k <= 4; ++k)
        QCOMPARE(game.column(k).size(), std::size_t(1));
    QCOMPARE(game.Stock.size(), std::size_t(48));
    QVERIFY(game.Discards.empty());
    // Score restarts at zero along with the empty discard pile.
    QCOMPARE(game.Score, 0);
    QVERIFY(DeckExhausted());
    // The expected order is two repaints, then the discard row, the layout and the stock, then the
    // columns from 4 down to 1.
    QCOMPARE(view.calls.join(u' '),
             QString("repaint repaint discards layout stock col4 col3 col2 col1"));
    // SuitMax already reflects the new tops.
    const std::array<int, 4> before = game.SuitMax;
    game.UpdateSuitMax();
    QCOMPARE(game.SuitMax, before);
}

void TestRules::winIsAnnouncedOnceBeforeColumnsRedraw()
{
    Recorder view;
    Game game(&view);
    // AC beats the 2C on column 2. fillPack brings the score to 47, so throwing out 2C makes the
    // 48th discard, which is the win.
    setBoard(game, "AC|AD 2C|AH|AS");
    fillPack(game);
    QCOMPARE(game.Score, 47);
    game.ThrowOut(2);
    QCOMPARE(game.Score, 48);
    QCOMPARE(columnsText(game), QString("AC|AD|AH|AS"));
    // The win is announced after the discard row redraws and before any column does.
    QCOMPARE(view.calls.join(u' '), "discards won " + AllColumns);
    view.calls.clear();
    // Only aces remain, and none can be beaten, so these presses cannot announce the win a second
    // time.
    for (int k = 1; k <= 4; ++k)
        game.ThrowOut(k);
    QVERIFY(!view.calls.contains("won"));
    QVERIFY(!game.TakeBack()); // nothing is taken back once the 48th card is out
    QCOMPARE(game.Score, 48);
}

void TestRules::takeBack_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>(
        "actions"); // d = throw out, m = move (column), s = deal, z = take back
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("discards");
    QTest::addColumn<int>("takenBack");
    // Actions are separated by spaces. The column number follows d or m, and takenBack counts the
    // TakeBack calls that returned true.
    QTest::newRow("a throw-out") << "5H|9H|-|KS"
                                 << "d1 z"
                                 << "5H|9H|-|KS"
                                 << "-" << 1;
    QTest::newRow("a move") << "5H|9H 7C|-|KS"
                            << "m2 z"
                            << "5H|9H 7C|-|KS"
                            << "-" << 1;
    // d1 throws out 5H and then 4H, both beaten by 9H, and m4 moves 7C to column 3. The fourth z
    // finds nothing left to take back, so only 3 count.
    QTest::newRow("one a press, back to the deal") << "4H 5H|9H|-|KS 7C"
                                                   << "d1 d1 m4 z z z z"
                                                   << "4H 5H|9H|-|KS 7C"
                                                   << "-" << 3;
    // After the deal the columns hold 2C, 3C, 4C and 5C on top. The take-back is refused, and 5H
    // stays discarded.
    QTest::newRow("never past a deal") << "5H|9H|-|KS"
                                       << "d1 s z"
                                       << "2C|9H 3C|4C|KS 5C"
                                       << "5H" << 0;
    // 9H is the top heart and no column is empty, so neither action changes the board and nothing
    // is recorded to take back.
    QTest::newRow("nothing that changed nothing") << "5H|9H|7C|KS"
                                                  << "d2 m4 z"
                                                  << "5H|9H|7C|KS"
                                                  << "-" << 0;
}

// Each press of Ctrl+Z takes back one throw-out or move, as far as the deal.
void TestRules::takeBack()
{
    QFETCH(QString, start);
    QFETCH(QString, actions);
    QFETCH(QString, columns);
    QFETCH(QString, discards);
    QFETCH(int, takenBack);
    Game game;
    setBoard(game, start, "2C 3C 4C 5C");
    game.RedrawAll();
    int taken = 0;
    // TakeBack's bool result adds 0 or 1 to the count.
    for (const QString &a : actions.split(u' ')) {
        if (a == u"z")
            taken += game.TakeBack();
        else if (a == u"s")
            game.Deal();
        else if (a[0] == u'd')
            game.ThrowOut(a.mid(1).toInt());
        else
            game.MoveToEmptyColumn(a.mid(1).toInt());
    }
    QCOMPARE(columnsText(game), columns);
    QCOMPARE(pileText(game.Discards), discards);
    QCOMPARE(game.Score, int(game.Discards.size()));
    QCOMPARE(taken, takenBack);
}

// Thousands of games of random actions; after each action the piles must hold
// the pack exactly once, and a card leaves a column exactly when it is beaten.
void TestRules::randomPlayKeepsInvariants()
{
    Game game;
    std::mt19937 actions(2024);
    SeedRandom(2024);
    int wins = 0;
    for (int g = 0; g < 5000; ++g) {
        game.NewGame();
        for (int step = 0; step < 120; ++step) {
            // Choices 0 to 4 throw out, 5 moves, 6 looks, and 7 and 8 deal. Choice 9 starts a new
            // game one time in twenty.
            const int choice = static_cast<int>(actions() % 10);
            const int k = static_cast<int>(actions() % 4) + 1;
            bool beaten = false;
            // The test works out on its own whether the top of column k is beaten: another
            // column's top of the same suit (c % 4) with a higher value. Cards with c / 4 == 0
            // count 14, and the rest count c / 4.
            if (!game.column(k).empty()) {
                const int top = game.column(k).back();
                const auto value = [](int c) { return c / 4 == 0 ? 14 : c / 4; };
                for (int j = 1; j <= 4; ++j) {
                    const Game::Pile &other = game.column(j);
                    if (j != k && !other.empty() && other.back() % 4 == top % 4 &&
                        value(other.back()) > value(top))
                        beaten = true;
                }
            }
            const std::size_t discardsBefore = game.Discards.size();
            if (choice < 5) {
                game.ThrowOut(k);
                QCOMPARE(game.Discards.size(), discardsBefore + (beaten ? 1 : 0));
            } else if (choice < 7) {
                if (choice == 5)
                    game.MoveToEmptyColumn(k);
                else
                    game.LookAt(k);
                QCOMPARE(game.Discards.size(), discardsBefore);
            } else if (choice < 9) {
                game.Deal();
                QCOMPARE(game.Discards.size(), discardsBefore);
            } else if (actions() % 20 == 0) {
                game.NewGame();
            }

            // Every card 0 to 51 must appear exactly once across the stock, the four columns and
            // the discards.
            std::array<int, 52> count{};
            for (const Game::Pile *p : {&game.Stock, &game.Column1, &game.Column2, &game.Column3,
                                        &game.Column4, &game.Discards}) {
                for (int c : *p)
                    ++count[static_cast<std::size_t>(c)];
            }
            for (int c = 0; c < 52; ++c)
                QCOMPARE(count[static_cast<std::size_t>(c)], 1);
            // Cards with c / 4 == 0 count 14 in the beaten check, so no card can beat them, and
            // they must never reach the discards.
            for (int c : game.Discards)
                QVERIFY2(c / 4 != 0, "an ace was thrown out");
            QCOMPARE(game.Score, static_cast<int>(game.Discards.size()));
            // Deals take four cards or none, and a new game leaves 48, so the stock always stays a
            // multiple of four.
            QCOMPARE(game.Stock.size() % 4, std::size_t(0));
        }
        // A game counts as won when all 48 non-ace cards have been discarded.
        wins += game.Score == 48 ? 1 : 0;
    }
    qInfo("random play: %d of 5000 games won", wins);
}

// An action is legal exactly when it changes the board: over random games,
// every throw-out, move and deal is tried on a copy of each position.
void TestRules::legalActionsAreThoseThatChangeTheBoard()
{
    // The piles are copied out so that the position before and after an action can be compared
    // pile by pile.
    const auto piles = [](const Game &g) {
        return std::vector<Game::Pile>{g.Stock,   g.Column1, g.Column2,
                                       g.Column3, g.Column4, g.Discards};
    };
    // One deal plus a throw-out and a move for each column gives nine actions, and all of them are
    // tried at each step.
    std::vector<Action> every{{Action::Deal, 0}};
    for (int k = 1; k <= 4; ++k)
        every.insert(every.end(), {{Action::Discard, k}, {Action::Move, k}});
    std::mt19937 rng(7);
    SeedRandom(7);
    Game game;
    for (int g = 0; g < 300; ++g) {
        game.NewGame();
        for (int step = 0; step < 200; ++step) {
            const Actions legal = LegalActions(game);
            for (const Action &a : every) {
                // Each action is applied to a copy, so the game being played is left unchanged by
                // the trials.
                Game after = game;
                Apply(after, a);
                const bool listed = std::any_of(legal.begin(), legal.end(), [&](const Action &l) {
                    return l.kind == a.kind && l.column == a.column;
                });
                // The action must be listed exactly when applying it changed at least one pile.
                QCOMPARE(listed, piles(after) != piles(game));
            }
            // When no action is legal, the position can no longer change, so this game ends early.
            if (legal.empty())
                break;
            // The next position comes from one legal action, picked at random using the list's
            // count.
            Apply(game, legal.list[rng() % unsigned(legal.count)]);
        }
    }
}

QTEST_APPLESS_MAIN(TestRules)
#include "tst_rules.moc"
