// SPDX-License-Identifier: GPL-3.0-or-later
// The exact solver against a plain search through the rules of every position
// a deal can reach, on deals with a few deals of the stock left and on
// positions of a few cards.

#include "boardtext.h"
#include "bounds.h"
#include "cards.h"
#include "expert.h"
#include "game.h"
#include "hint.h"
#include "players.h"
#include "positionset.h"
#include "smallsearch.h"
#include "solver.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <unordered_set>

namespace {

enum { Clubs, Diamonds, Hearts, Spades };

// A card by its rank as players count it, 2 .. 14 (the ace).
int card(int rank, int suit)
{
    return MakeCard(rank == 14 ? 0 : rank - 1, suit);
}

// Whether a winning line is one a player could watch: every action changes
// the board, no position comes twice, no single action can be left out.
QString whyNotClean(const Game &start, const std::vector<Action> &line)
{
    Game game = start;
    std::unordered_set<std::string> seen{keyOf(game) + char(game.Score)};
    for (std::size_t i = 0; i < line.size(); ++i) {
        const std::string before = keyOf(game) + char(game.Score);
        Apply(game, line[i]);
        const std::string after = keyOf(game) + char(game.Score);
        if (after == before)
            return QString("action %1 changes nothing").arg(i);
        if (!seen.insert(after).second)
            return QString("action %1 comes back to a position").arg(i);
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
        std::vector<Action> without = line;
        without.erase(without.begin() + std::ptrdiff_t(i));
        if (ScoreAfter(start, without) == 48)
            return QString("action %1 can be left out").arg(i);
    }
    return QString();
}

} // namespace

class TestSolver : public QObject
{
    Q_OBJECT

private slots:
    void matchesPlainSearch_data();
    void matchesPlainSearch();
    void keepsABeatenCardForLater();
    void fewerMarksNeverStandInForMore();
    void cardsDealtLastCapTheScore_data();
    void cardsDealtLastCapTheScore();
    void rulesEasyToGetWrong_data();
    void rulesEasyToGetWrong();
    void stretchesBetweenDealsAreShortest();
    void expertNeverLooksIntoTheStock();
    void hintNeverLooksIntoTheStock_data();
    void hintNeverLooksIntoTheStock();
    void hintOnceTheStockIsOutReachesTheBest_data();
    void hintOnceTheStockIsOutReachesTheBest();
    void looksForAWinPastTheBudget_data();
    void looksForAWinPastTheBudget();
    void looksForAWinAlone_data();
    void looksForAWinAlone();
    void stopsWhenTold();
    void positionSetLosesNothingAsItGrows();
    void boundsNeverCutTheBest_data();
    void boundsNeverCutTheBest();
};

void TestSolver::matchesPlainSearch_data()
{
    QTest::addColumn<int>("dealsLeft");
    QTest::addColumn<int>("deals");
    QTest::addColumn<bool>("few"); // positions of a few cards in place of dealt games
    QTest::newRow("last deal") << 1 << 150 << false;
    QTest::newRow("two deals left") << 2 << 100 << false;
    QTest::newRow("three deals left") << 3 << 100 << false;
    QTest::newRow("four deals left") << 4 << 30 << false;
    QTest::newRow("five deals left") << 5 << 40 << false;
    QTest::newRow("six deals left") << 6 << 20 << false;
    QTest::newRow("a few cards, last deal") << 1 << 3000 << true;
    QTest::newRow("a few cards, two deals left") << 2 << 500 << true;
    // Take-offs from several columns before a deal, in each order
    QTest::newRow("a few cards, three deals left") << 3 << 300 << true;
}

void TestSolver::matchesPlainSearch()
{
    QFETCH(int, dealsLeft);
    QFETCH(int, deals);
    QFETCH(bool, few);
    int won = 0;
    for (int i = 0; i < deals; ++i) {
        const unsigned seed = unsigned(1000 * dealsLeft + i);
        const Game game = few ? fewCards(seed, dealsLeft) : midGame(seed, dealsLeft);
        const int expected = plainBest(game);
        const Verdict verdict = Solve(game, 10'000'000);
        const QByteArray where = QByteArray::number(seed);
        QVERIFY2(verdict.outcome != Verdict::Unsettled, where);
        QCOMPARE(verdict.lowest, expected);
        QCOMPARE(verdict.highest, expected);
        QCOMPARE(verdict.outcome == Verdict::Won, expected == 48);
        if (!verdict.bestLine.empty())
            QCOMPARE(ScoreAfter(game, verdict.bestLine), expected);
        const Verdict forAWin = SolveForAWin(game, 10'000'000);
        QCOMPARE(int(forAWin.outcome), int(expected == 48 ? Verdict::Won : Verdict::Lost));
        QVERIFY2(forAWin.lowest <= expected && expected <= forAWin.highest, where);
        if (forAWin.outcome == Verdict::Won)
            QVERIFY2(ScoreAfter(game, forAWin.winningLine) == 48, where);
        if (verdict.outcome == Verdict::Won) {
            ++won;
            QVERIFY2(ScoreAfter(game, verdict.winningLine) == 48, where);
            QCOMPARE(LineFromText(LineText(verdict.winningLine)).size(),
                     verdict.winningLine.size());
            QCOMPARE(ScoreAfter(game, LineFromText(LineText(verdict.winningLine))), 48);
            const QString why = whyNotClean(game, verdict.winningLine);
            QVERIFY2(why.isEmpty(), where + ": " + why.toUtf8());
        }
    }
    QVERIFY(won > 0); // the wins were put to the test as well
}

// Throwing out every beaten card before the deal costs three cards here: the
// nine of hearts, beaten by the king now, is the one that beats the five of
// hearts the deal brings, once the king lies under the king of spades.
void TestSolver::keepsABeatenCardForLater()
{
    Game game;
    game.Column1 = {card(14, Spades), card(13, Hearts)};
    game.Column2 = {card(14, Diamonds), card(9, Hearts)};
    game.Column3 = {card(11, Spades)};
    game.Column4 = {card(13, Clubs)};
    game.Stock = {card(13, Spades), card(2, Clubs), card(5, Hearts), card(12, Clubs)};
    game.Score = 52 - 10; // the cards left out count as thrown out

    // Thrown out at once: the nine, the two of clubs; the five stays on the jack.
    Game greedy = game;
    greedy.ThrowOut(2);
    greedy.Deal();
    for (int k = 1; k <= 4; ++k)
        greedy.ThrowOut(k);
    QCOMPARE(greedy.Score, 44);

    const int best = plainBest(game);
    QCOMPARE(best, 47);
    const Verdict verdict = Solve(game, 1'000'000);
    QCOMPARE(verdict.outcome, Verdict::Lost);
    QCOMPARE(verdict.lowest, best);
    QCOMPARE(verdict.highest, best);
}

// A position kept with more marks stands in for one with fewer, never the
// other way round: on this deal, the other way round finds 44 where 45 can
// be had.
void TestSolver::fewerMarksNeverStandInForMore()
{
    SeedRandom(182);
    Game game;
    game.NewGame();
    const Verdict verdict = Solve(game, 3'000'000);
    QCOMPARE(verdict.outcome, Verdict::Lost);
    QCOMPARE(verdict.lowest, 45);
    QCOMPARE(verdict.highest, 45);
    if (!verdict.bestLine.empty())
        QCOMPARE(ScoreAfter(game, verdict.bestLine), 45);
}

// Once four cards that cannot beat one another are dealt, nothing moves
// again, whatever lies below them: the score stops where it stands. When one
// of them can beat another, the cards below come into play.
void TestSolver::cardsDealtLastCapTheScore_data()
{
    QTest::addColumn<std::vector<int>>("stock");
    QTest::addColumn<int>("best");
    QTest::newRow("four twos") << std::vector{card(2, Clubs), card(2, Diamonds), card(2, Hearts),
                                              card(2, Spades)}
                               << 44;
    QTest::newRow("a three beats a two")
        << std::vector{card(2, Clubs), card(2, Diamonds), card(2, Hearts), card(3, Hearts)} << 47;
}

void TestSolver::cardsDealtLastCapTheScore()
{
    QFETCH(std::vector<int>, stock);
    QFETCH(int, best);
    Game game;
    game.Column1 = {card(14, Clubs), card(13, Hearts)};
    game.Column2 = {card(14, Hearts)};
    game.Column3 = {card(14, Diamonds)};
    game.Column4 = {card(14, Spades)};
    game.Stock = stock;
    game.Score = 52 - 9; // the cards left out count as thrown out

    QCOMPARE(plainBest(game), best);
    QVERIFY(solver::ScoreBoundByStuckCards(solver::Position(game)) >= best);
    const Verdict verdict = Solve(game, 1'000'000);
    QCOMPARE(verdict.outcome, best == 48 ? Verdict::Won : Verdict::Lost);
    QCOMPARE(verdict.lowest, best);
    QCOMPARE(verdict.highest, best);
}

// Small positions, each built so that a rule of the search or of its bounds
// decides the answer: the board and the stock, with the best score.
void TestSolver::rulesEasyToGetWrong_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<QString>("stock");
    QTest::addColumn<int>("best");

    // A win that needs a move before the last deal: the ace of hearts goes
    // onto the column the two of clubs leaves, gets the three of clubs dealt
    // onto it, and is on top again once the king of clubs beats that, to beat
    // the nine of hearts and lay bare the five of diamonds for the king dealt
    // beside it. A bound that left moves out would rule the win out.
    QTest::newRow("a moved card comes back after the deal") << "5D AH|2C|QC|AS"
                                                            << "9H 3C KC KD" << 48;

    // A win that lays the ace of spades bare after the deal, from under the
    // seven of spades and the ace of clubs dealt onto it: the ace of hearts
    // that lay on the seven went before the deal, onto the column the seven of
    // clubs left for the one the nine of diamonds left, and two columns are
    // emptied after the deal for the two cards. A bound that still counted the
    // ace of hearts as in the way, or that let no card have three standing
    // cards above it in its column (those two and the ace of hearts, now at
    // the foot of another), would rule the win out.
    QTest::newRow("a card moved away no longer stands in the way") << "10D|7C|9D|AS 7S AH"
                                                                   << "KC AD QD AC" << 48;

    // A move takes a card into the first other empty column, not the one a
    // line would choose. The ace of clubs would win from the fourth column:
    // the two and the ace of diamonds dealt onto it come off, and it is on top
    // again to beat the seven of clubs. But a move from the second takes it to
    // the first, and there, or left where it is, it loses with 47; a search
    // that let moves choose their column would call the deal won.
    QTest::newRow("a move takes the first empty column") << "-|AC|-|-"
                                                         << "2C AS AH 2D KD 7C 4D AD" << 47;

    // A column whose cards are all marked is empty on the line played (a
    // marked card is thrown out when it is marked), so a move from another
    // column lands there first unless the line kept the column's top card. On
    // this deal the search comes to such a move: the four of clubs goes to the
    // fourth column while the jack of spades, beaten by the ace of spades, lies
    // marked and alone on the third. A search that did not keep the jack for
    // the move would hand back a winning line that does not win when played.
    QTest::newRow("a move goes past a column only while its card stays") << "JS|AS 4C|-|3C"
                                                                         << "4D AC AD AH" << 48;

    // A marked card that can never beat anything may still steer a move: the
    // two of diamonds, beaten by the ten and the lowest diamond left, goes to
    // the first column so that the ten, moved next, lands in the third column,
    // not the first, as the winning line needs. So under the real rules
    // positions that differ only in where such a card lies are kept apart:
    // taken as one, they would make this deal lost with 47.
    QTest::newRow("a card of no use as a beater still steers a move")
        << "-|10D|2D|-"
        << "AC 2C AS AH AD 7C QH 6C" << 48;

    // A column laid bare, by taking a marked card off it, holds back the deal
    // until the card it laid bare is used; the same cards with no column laid
    // bare may deal at once. So a position kept with a column laid bare stands
    // in for nothing that lays none bare: here the search meets the first
    // before the second, and taken as one, they would lose the deal with 45.
    QTest::newRow("a column laid bare holds back a deal") << "7H 5S|4H JS|5C AD KH|JC AH"
                                                          << "4D AS 8C 9S QC AC QS 7S" << 48;

    // Once the stock is out a marked card comes off at once only while a
    // higher card of its suit lies on top. The jack of hearts, marked before
    // the deal when the ace of hearts is laid bare, is on top again after it,
    // with the ace under the ace of clubs, and it is the one card that can
    // beat the two of hearts the deal brings. Taking off every marked card
    // once the stock is out would lose that throw-out, with 46.
    QTest::newRow("a marked card outranked no longer may still be of use")
        << "-|-|AD QS JH|AH 7D 10C"
        << "AS 2H 9S AC" << 47;

    // Before that, only a card that every deal still to come outranks comes
    // off at once. The six of diamonds, beaten by the ace of diamonds now and
    // outranked by the jack the next deal brings, is the one card that beats
    // the three of diamonds of the last deal, when the ace lies under the ace
    // of spades. Taken off because the next deal outranks it, it would leave
    // the deal with 42.
    QTest::newRow("a marked card comes off only if every deal outranks it")
        << "4C AH 9S|AD|2H QC|6H AC 6D"
        << "2C 6C JD 7C 3D AS QH 3H" << 43;

    // A deal takes four cards or none, so the last one to three cards of a
    // stock set by hand never come out: the five of hearts would not count.
    QTest::newRow("a stock too short to deal") << "5H|9H|-|KS"
                                               << "2C 3C 4C" << 47;
    QTest::newRow("a card left after the last deal") << "AC|AD|AH|AS"
                                                     << "KC QC 2D 3D 5H" << 46;
    // Aces left there are never thrown out either, and do not stand in the way.
    QTest::newRow("aces left in a stock too short") << "2C|AC|AS|-"
                                                    << "AD AH" << 48;
    // The five of clubs has its only beater left below it and must be moved,
    // but the four of clubs it beats goes first and leaves the column it
    // needs: a bound that held the four to its column would rule the win out.
    QTest::newRow("a card beaten by one that must move goes first") << "AC 5C|4C|AD|AH AS"
                                                                    << "" << 48;
}

void TestSolver::rulesEasyToGetWrong()
{
    QFETCH(QString, board);
    QFETCH(QString, stock);
    QFETCH(int, best);
    Game game;
    setBoard(game, board, stock);
    int cards = int(game.Stock.size());
    for (int k = 1; k <= 4; ++k)
        cards += int(game.column(k).size());
    game.Score = 52 - cards; // the cards left out count as thrown out

    QCOMPARE(plainBest(game), best);
    QVERIFY(solver::ScoreBoundByStuckCards(solver::Position(game)) >= best);
    const Verdict verdict = Solve(game, 1'000'000);
    QCOMPARE(verdict.outcome, best == 48 ? Verdict::Won : Verdict::Lost);
    QCOMPARE(verdict.lowest, best);
    QCOMPARE(verdict.highest, best);
    if (best == 48)
        QCOMPARE(ScoreAfter(game, verdict.winningLine), 48);
}

// A winning line of seed 1 that first moves the three lone cards left round
// the columns nineteen times; cleaned, three actions leave the board as those
// twenty did.
void TestSolver::stretchesBetweenDealsAreShortest()
{
    SeedRandom(1);
    Game game;
    game.NewGame();
    const std::string roundabout = "d1 m3 m2 m1 m3 m4 m1 m2 m3 m1 m2 m3 m4 m2 m1 m3 m2 m1 m3 m4";
    Game after = game;
    for (const Action &a : LineFromText(roundabout))
        Apply(after, a);
    const Verdict verdict = Solve(after, 1'000'000);
    QCOMPARE(verdict.outcome, Verdict::Won);
    std::vector<Action> line = LineFromText(roundabout);
    line.insert(line.end(), verdict.winningLine.begin(), verdict.winningLine.end());
    QCOMPARE(ScoreAfter(game, line), 48);

    const std::vector<Action> clean = CleanLine(game, line);
    QCOMPARE(ScoreAfter(game, clean), 48);
    const std::size_t firstDeal = LineText(clean).find('s');
    QVERIFY(firstDeal != std::string::npos);
    QVERIFY2(firstDeal == 9, LineText(clean).c_str()); // three actions before it
    QVERIFY(clean.size() + 18 <= line.size());
}

// The expert sees the board and which cards are still in the stock, never
// their order: two stocks that differ only past the next deal give it the
// same play up to that deal.
void TestSolver::expertNeverLooksIntoTheStock()
{
    struct FirstDeal : GameView {
        Game *game = nullptr;
        std::vector<std::vector<int>> columns;
        void stockDealt() override
        {
            if (columns.empty()) {
                for (int k = 1; k <= 4; ++k)
                    columns.push_back(game->column(k));
            }
        }
    };
    int differentPlays = 0;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SeedRandom(seed);
        Game game;
        game.NewGame();
        Game other = game;
        std::reverse(other.Stock.begin() + 4, other.Stock.end());
        FirstDeal seen[2];
        Game *games[2] = {&game, &other};
        int scores[2];
        for (int i = 0; i < 2; ++i) {
            seen[i].game = games[i];
            games[i]->setView(&seen[i]);
            std::mt19937 rng(seed);
            PlayExpert(*games[i], rng, 8);
            scores[i] = games[i]->Score;
        }
        QVERIFY(!seen[0].columns.empty());
        QCOMPARE(seen[0].columns, seen[1].columns);
        differentPlays += scores[0] != scores[1];
    }
    QVERIFY(differentPlays > 0); // the stocks did differ where it mattered
}

namespace {

QString hintText(const std::optional<Action> &hint)
{
    return hint ? QString::fromStdString(LineText({*hint})) : QStringLiteral("none");
}

} // namespace

// A game played by its hints, to the end of the stock: at every step a stock
// of the same cards in another order gets the same hint.
void TestSolver::hintNeverLooksIntoTheStock_data()
{
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed : {3u, 17u, 42u, 1001u})
        QTest::addRow("seed %u", seed) << seed;
}

void TestSolver::hintNeverLooksIntoTheStock()
{
    QFETCH(unsigned, seed);
    SeedRandom(seed);
    Game game;
    game.NewGame();
    std::mt19937 rng(seed);
    int steps = 0, deals = 0;
    while (!game.Stock.empty()) {
        Game other = game;
        std::shuffle(other.Stock.begin(), other.Stock.end(), rng);
        if (other.Stock == game.Stock)
            std::reverse(other.Stock.begin(), other.Stock.end());
        const std::optional<Action> hint = HintFor(game);
        QCOMPARE(hintText(HintFor(other)), hintText(hint));
        QVERIFY(hint); // a deal at least is always worth it
        deals += hint->kind == Action::Deal;
        Apply(game, *hint);
        ++steps;
    }
    QVERIFY(deals >= 10);
    QVERIFY(steps > deals); // throw-outs and moves were asked too
}

// Once the stock is out, each hint keeps the best score the position allows
// within reach, and when there is none the score is the best already.
void TestSolver::hintOnceTheStockIsOutReachesTheBest_data()
{
    QTest::addColumn<unsigned>("seed");
    // Seeds 176 onwards: the expert's play alone falls short of the best.
    for (unsigned seed : {2u, 13u, 89u, 176u, 199u, 1291u, 2087u, 2983u})
        QTest::addRow("seed %u", seed) << seed;
}

void TestSolver::hintOnceTheStockIsOutReachesTheBest()
{
    QFETCH(unsigned, seed);
    Game game = midGame(seed, 0); // just after the last deal
    auto best = [](const Game &position) {
        const Verdict verdict = Solve(position, 2'000'000);
        return verdict.outcome == Verdict::Won ? 48
               : verdict.outcome == Verdict::Lost && verdict.lowest == verdict.highest
                   ? verdict.lowest
                   : -1;
    };
    const int target = best(game);
    QVERIFY(target >= 0);
    int hints = 0;
    while (const std::optional<Action> hint = HintFor(game)) {
        QVERIFY2(++hints < 60, "the hints go round in circles");
        Apply(game, *hint);
        QCOMPARE(best(game), target);
    }
    QCOMPARE(game.Score, target);
}

// A search that uses up its budget goes on, asking only for a win: it may
// find one or rule one out, and where it does neither the deal stays open.
// Each agrees with a search given room enough.
void TestSolver::looksForAWinPastTheBudget_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<int>("outcome");
    QTest::newRow("a win found past it") << 33u << int(Verdict::Won);
    QTest::newRow("a loss") << 26u << int(Verdict::Lost);
    QTest::newRow("another loss") << 130u << int(Verdict::Lost);
    QTest::newRow("a win further off") << 11u << int(Verdict::Unsettled);
}

void TestSolver::looksForAWinPastTheBudget()
{
    QFETCH(unsigned, seed);
    QFETCH(int, outcome);
    SeedRandom(seed);
    Game game;
    game.NewGame();
    const Verdict verdict = Solve(game, 20'000);
    QVERIFY(verdict.positions > 20'000);
    QCOMPARE(int(verdict.outcome), outcome);
    const Verdict full = Solve(game, 1'000'000);
    QCOMPARE(full.lowest, full.highest);
    if (verdict.outcome == Verdict::Won) {
        QCOMPARE(ScoreAfter(game, verdict.winningLine), 48);
    } else if (verdict.outcome == Verdict::Lost) {
        QCOMPARE(full.outcome, Verdict::Lost);
        QVERIFY(verdict.lowest < verdict.highest); // the best score is left a range
        QVERIFY(verdict.lowest <= full.lowest && full.lowest <= verdict.highest);
        if (!verdict.bestLine.empty())
            QCOMPARE(ScoreAfter(game, verdict.bestLine), verdict.lowest);
    } else {
        QCOMPARE(full.outcome, Verdict::Won);
    }
}

// Asking only for a win settles deals that a search for the best score of
// as many positions leaves open: it finds the win, or rules it out and
// leaves the best score a range, or neither. Each agrees with a search given
// room enough.
void TestSolver::looksForAWinAlone_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<int>("outcome");
    QTest::newRow("a win") << 27u << int(Verdict::Won);
    QTest::newRow("a loss") << 347u << int(Verdict::Lost);
    QTest::newRow("neither") << 13u << int(Verdict::Unsettled);
}

void TestSolver::looksForAWinAlone()
{
    QFETCH(unsigned, seed);
    QFETCH(int, outcome);
    SeedRandom(seed);
    Game game;
    game.NewGame();
    QCOMPARE(Solve(game, 20'000).outcome, Verdict::Unsettled);
    const Verdict verdict = SolveForAWin(game, 40'000);
    QCOMPARE(int(verdict.outcome), outcome);
    const Verdict full = Solve(game, 3'000'000);
    QCOMPARE(full.lowest, full.highest);
    if (verdict.outcome == Verdict::Won) {
        QCOMPARE(ScoreAfter(game, verdict.winningLine), 48);
        QVERIFY(whyNotClean(game, verdict.winningLine).isEmpty());
    } else if (verdict.outcome == Verdict::Lost) {
        QCOMPARE(full.outcome, Verdict::Lost);
        QCOMPARE(verdict.highest, 47);
        QVERIFY(verdict.lowest <= full.lowest);
    } else {
        QVERIFY(verdict.positions >= 40'000);
        QCOMPARE(full.outcome, Verdict::Lost); // a loss it did not finish ruling a win out of
    }
}

// A search told to stop gives up at once, unsettled, and asks again and again
// while it is let go on.
void TestSolver::stopsWhenTold()
{
    SeedRandom(34); // a deal that runs out of millions of positions
    Game game;
    game.NewGame();
    int asked = 0;
    const Verdict stopped = Solve(game, 3'000'000, [&] { return ++asked < 3; });
    QCOMPARE(stopped.outcome, Verdict::Unsettled);
    QVERIFY(asked >= 3);
    QVERIFY(stopped.positions < 3 * 65536 * 4);
    const Verdict free = Solve(game, 300'000, [&] { return true; });
    QVERIFY(free.positions > stopped.positions);
}

// A million positions kept, the table doubled from 2^16 slots to 2^21 on the
// way (the large ones where they lie): each is still found, covering the same
// position with fewer marks or more columns laid bare, and none covers one
// with a mark more.
void TestSolver::positionSetLosesNothingAsItGrows()
{
    std::mt19937_64 random(12);
    constexpr positions::Mask Cards = ((positions::Mask(1) << 52) - 1) & ~positions::Mask(0xF);
    auto someKey = [&] {
        positions::Key key;
        key.board = random() & Cards;
        key.marked = key.board & random() & random();
        key.bottoms = std::uint32_t(random() % (53 * 53 * 53 * 53));
        key.dealt = int(random() % 12);
        key.bare = int(random() % 16) & ~8;
        return key;
    };
    positions::PositionSet set;
    std::vector<positions::Key> kept;
    for (int i = 0; i < 1'000'000; ++i) {
        kept.push_back(someKey());
        set.insert(kept.back());
    }
    QCOMPARE(set.size(), kept.size());
    int lost = 0, wrong = 0;
    for (const positions::Key &key : kept) {
        positions::Key fewer = key, moreBare = key, more = key;
        fewer.marked &= fewer.marked - 1;
        moreBare.bare |= 8;
        const positions::Mask unmarked = key.board & ~key.marked;
        more.marked |= unmarked & (0 - unmarked);
        lost += set.covers(key) && set.covers(fewer) && set.covers(moreBare) ? 0 : 1;
        wrong += unmarked && set.covers(more) ? 1 : 0;
    }
    QCOMPARE(lost, 0);
    QCOMPARE(wrong, 0);
}

// The bounds on their own, on positions whose best score a plain search
// knows: none lies below it, and the bound the search asks, told the best
// is one less, never says it cannot be beaten.
void TestSolver::boundsNeverCutTheBest_data()
{
    QTest::addColumn<int>("dealsLeft");
    QTest::addColumn<int>("deals");
    QTest::addColumn<bool>("few");
    // The bound that allows for moves is asked once the stock is out too
    QTest::newRow("stock out") << 0 << 300 << false;
    QTest::newRow("last deal") << 1 << 150 << false;
    QTest::newRow("three deals left") << 3 << 60 << false;
    QTest::newRow("a few cards, stock out") << 0 << 2000 << true;
    QTest::newRow("a few cards, last deal") << 1 << 1000 << true;
    QTest::newRow("a few cards, two deals left") << 2 << 300 << true;
}

void TestSolver::boundsNeverCutTheBest()
{
    QFETCH(int, dealsLeft);
    QFETCH(int, deals);
    QFETCH(bool, few);
    int cutting = 0; // positions where some bound is below 48
    for (int i = 0; i < deals; ++i) {
        const unsigned seed = unsigned(1000 * dealsLeft + i);
        const Game game = few ? fewCards(seed, dealsLeft) : midGame(seed, dealsLeft);
        const int best = plainBest(game);
        const solver::Position at(game);
        const QByteArray where = QByteArray::number(seed);
        QVERIFY2(solver::MostEverThrownOut(at) >= best, where);
        QVERIFY2(solver::ScoreBoundByStuckCards(at) >= best, where);
        if (const int more = solver::MostStillThrownOut(at); more >= 0)
            QVERIFY2(at.score() + more >= best, where);
        QVERIFY2(at.score() + solver::MostThrownOutWithMoves(at, 48) >= best, where);
        if (best > at.score())
            QVERIFY2(solver::UpperBound(at, best - 1) >= best, where);
        cutting += std::min(solver::UpperBound(at, 47), solver::MostEverThrownOut(at)) < 48;
    }
    QVERIFY(cutting > 0); // the bounds were put to the test
}

QTEST_APPLESS_MAIN(TestSolver)
#include "tst_solver.moc"
