// SPDX-License-Identifier: GPL-3.0-or-later
// The verdict on a deal: the relaxed rules searched first, the real rules
// after them only where the relaxed search left the question open.

#include "solver.h"

#include "players.h"
#include "search.h"

#include <algorithm>
#include <vector>

namespace {

using solver::Search;

// A sensible player's score is a real one, and a floor for the searches
// (below 48: a win needs its line).
int sensibleScore(const Game &game)
{
    Game sensible = game;
    sensible.setView(nullptr);
    PlaySensible(sensible);
    return std::min(sensible.Score, 47);
}

// Won by `line`, shown clean.
Verdict wonBy(Verdict verdict, const Game &game, const std::vector<Action> &line)
{
    verdict.outcome = Verdict::Won;
    verdict.lowest = verdict.highest = 48;
    verdict.winningLine = CleanLine(game, line);
    verdict.bestLine.clear(); // a line a search found short of the win
    return verdict;
}

// The order Solve and SolveForAWin share. The relaxed rules go first: they
// let more lines through but take useless cards off at once, which makes
// them quicker to exhaust. A deal they cannot win is lost, and their best
// score bounds the real one; a line of theirs counts for what it reaches by
// the real rules. The real rules then look for what is still open: a win the
// relaxed line did not reach by them and, when `bestScore` asks for it, a
// score between the best known and the relaxed bound.
//
// Searching for the best score asks for the win and for the best score at
// once (a search costs much the same whatever its floor); should it run out,
// it goes on for half its budget again asking only for a win, which is much
// quicker to rule out, so a deal it cannot settle may still be known lost.
// Asking only for a win takes 47 for the floor: only 48 counts.
//
// `winPast` is the budget of that search for a win alone, `realBudget` the
// real rules' budget.
Verdict relaxedThenReal(const Game &game, std::uint64_t budget, std::uint64_t winPast,
                        std::uint64_t realBudget, const std::function<bool()> &keepGoing,
                        bool bestScore)
{
    const std::function<bool()> *asked = keepGoing ? &keepGoing : nullptr;
    Verdict verdict;
    verdict.lowest = sensibleScore(game);

    const int floor = bestScore ? verdict.lowest : 47;
    Search relaxed(game, budget, floor, true, asked);
    if (bestScore)
        relaxed.lookForAWinPastTheBudget(winPast);
    const int bound = relaxed.run();
    verdict.positions = relaxed.positions();
    if ((relaxed.settled() || relaxed.winSettled()) && bound > floor) {
        const int reaches = ScoreAfter(game, relaxed.bestLine());
        if (reaches == 48)
            return wonBy(verdict, game, relaxed.bestLine());
        if (bestScore && reaches > verdict.lowest) {
            verdict.lowest = reaches;
            verdict.bestLine = relaxed.bestLine();
        }
    }
    // A relaxed search that ran out leaves the best score open (the real
    // rules, slower to exhaust, would run out as well), but not the outcome
    // when no win was left for it to find.
    if (!relaxed.settled()) {
        if (relaxed.winSettled()) {
            verdict.outcome = Verdict::Lost;
            verdict.highest = std::min(relaxed.ceiling(), 47);
        }
        return verdict;
    }
    if (bound < 48) {
        verdict.outcome = Verdict::Lost;
        verdict.highest = relaxed.highest();
    }

    // The real rules, for a win the relaxed line did not reach by them, or
    // for more than the real score known, up to the bound.
    const int realFloor = bestScore ? verdict.lowest : 47;
    if (realFloor >= verdict.highest)
        return verdict;
    relaxed.forgetPositions();
    Search real(game, realBudget, realFloor, false, asked, verdict.highest);
    const int found = real.run();
    verdict.positions += real.positions();
    if (found == 48)
        return wonBy(verdict, game, real.bestLine());
    if (found > realFloor) {
        verdict.lowest = found;
        verdict.bestLine = real.bestLine();
    }
    if (real.settled()) {
        verdict.outcome = Verdict::Lost;
        verdict.highest = real.highest();
    }
    return verdict;
}

} // namespace

Verdict Solve(const Game &game, std::uint64_t budget, const std::function<bool()> &keepGoing)
{
    return relaxedThenReal(game, budget, budget / 2, budget, keepGoing, true);
}

Verdict SolveWithin(const Game &game, std::uint64_t bytes, const std::function<bool()> &keepGoing)
{
    const std::uint64_t held = positions::PositionSet::capacityWithin(bytes);
    const std::uint64_t bestScore = held / 3 * 2;
    return relaxedThenReal(game, bestScore, held - bestScore, held, keepGoing, true);
}

Verdict SolveForAWin(const Game &game, std::uint64_t budget, const std::function<bool()> &keepGoing)
{
    return relaxedThenReal(game, budget, 0, budget, keepGoing, false);
}
