// SPDX-License-Identifier: GPL-3.0-or-later
// The exact solver against a plain search through the rules of every position
// a deal can reach, on deals with a few deals of the stock left.

#include "cards.h"
#include "game.h"
#include "solver.h"

#include <QTest>

#include <random>
#include <string>
#include <unordered_set>

namespace {

std::string keyOf(const Game &game)
{
    std::string key(1, char(game.Stock.size()));
    for (int k = 1; k <= 4; ++k) {
        for (int code : game.column(k))
            key.push_back(char(code));
        key.push_back('|');
    }
    return key;
}

// The highest score among the positions reachable from `game`.
int plainBest(const Game &start)
{
    std::unordered_set<std::string> seen{keyOf(start)};
    std::vector<Game> todo{start};
    int best = start.Score;
    while (!todo.empty()) {
        const Game game = todo.back();
        todo.pop_back();
        best = std::max(best, game.Score);
        for (const Action &a : LegalActions(game)) {
            Game next = game;
            Apply(next, a);
            if (seen.insert(keyOf(next)).second)
                todo.push_back(next);
        }
    }
    return best;
}

// A deal played until `dealsLeft` deals remain in the stock: throwing out
// what it can, else moving or dealing at random.
Game midGame(unsigned seed, int dealsLeft)
{
    SeedRandom(seed);
    Game game;
    game.NewGame();
    std::mt19937 rng(seed);
    while (int(game.Stock.size()) > 4 * dealsLeft) {
        const Actions actions = LegalActions(game);
        const Action *chosen = &actions.list[rng() % unsigned(actions.count)];
        for (const Action &a : actions) {
            if (a.kind == Action::Discard)
                chosen = &a;
        }
        Apply(game, *chosen);
    }
    return game;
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
    void stopsWhenTold();
};

void TestSolver::matchesPlainSearch_data()
{
    QTest::addColumn<int>("dealsLeft");
    QTest::addColumn<int>("deals");
    QTest::newRow("last deal") << 1 << 150;
    QTest::newRow("two deals left") << 2 << 100;
    QTest::newRow("three deals left") << 3 << 100;
    QTest::newRow("four deals left") << 4 << 30;
}

void TestSolver::matchesPlainSearch()
{
    QFETCH(int, dealsLeft);
    QFETCH(int, deals);
    int won = 0;
    for (int i = 0; i < deals; ++i) {
        const unsigned seed = unsigned(1000 * dealsLeft + i);
        const Game game = midGame(seed, dealsLeft);
        const int expected = plainBest(game);
        const Verdict verdict = Solve(game, 10'000'000);
        const QByteArray where = QByteArray::number(seed);
        QVERIFY2(verdict.outcome != Verdict::Unsettled, where);
        QCOMPARE(verdict.lowest, expected);
        QCOMPARE(verdict.highest, expected);
        QCOMPARE(verdict.outcome == Verdict::Won, expected == 48);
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
    enum { Clubs, Diamonds, Hearts, Spades };
    auto card = [](int rank, int suit) { return MakeCard(rank == 14 ? 0 : rank - 1, suit); };
    Game game;
    game.Column1 = {card(14, Spades), card(13, Hearts)};
    game.Column2 = {card(14, Diamonds), card(9, Hearts)};
    game.Column3 = {card(11, Spades)};
    game.Column4 = {card(13, Clubs)};
    game.Stock = {card(13, Spades), card(2, Clubs), card(5, Hearts), card(12, Clubs)};
    game.Score = 52 - 10; // the cards left out count as thrown out

    // Thrown out at once: the nine, the two of clubs; the five stays on the jack.
    Game greedy = game;
    greedy.PressColumn(2, MouseButton::Left);
    greedy.Deal();
    for (int k = 1; k <= 4; ++k)
        greedy.PressColumn(k, MouseButton::Left);
    QCOMPARE(greedy.Score, 44);

    const int best = plainBest(game);
    QCOMPARE(best, 47);
    const Verdict verdict = Solve(game, 1'000'000);
    QCOMPARE(verdict.outcome, Verdict::Lost);
    QCOMPARE(verdict.lowest, best);
    QCOMPARE(verdict.highest, best);
}

// A search told to stop gives up at once, unsettled, and asks again and again
// while it is let go on.
void TestSolver::stopsWhenTold()
{
    SeedRandom(10); // a lost deal that takes millions of positions
    Game game;
    game.NewGame();
    int asked = 0;
    const Verdict stopped = Solve(game, 3'000'000, [&] { return ++asked < 3; });
    QCOMPARE(stopped.outcome, Verdict::Unsettled);
    QVERIFY(asked >= 3);
    QVERIFY(stopped.states < 3 * 65536 * 4);
    const Verdict free = Solve(game, 300'000, [&] { return true; });
    QVERIFY(free.states > stopped.states);
}

QTEST_APPLESS_MAIN(TestSolver)
#include "tst_solver.moc"
