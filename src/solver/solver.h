// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The exact solver of a deal: the best score a position allows when the order
// of the stock is known, and a line of play that reaches it. Plain C++: it
// plays through the rules of Game and knows nothing of windows.

#include "line.h"

#include <cstdint>
#include <functional>
#include <vector>

// What the exact solver, which sees the order of the stock, makes of a deal:
// won (with a line of actions that wins it), lost, or not settled within the
// budget of positions. The best score a lost deal allows lies in
// lowest..highest (one figure when the search settled it). A search that
// uses up its budget goes on for half as many positions again asking only
// whether the deal can be won, so a deal may come out lost with its best
// score still a range.
struct Verdict {
    enum Outcome { Won, Lost, Unsettled } outcome = Unsettled;
    int lowest = 0, highest = 48;
    std::vector<Action> winningLine;
    // Of a lost deal, a line that reaches `lowest` when the search found one
    // (the sensible player's play may reach it instead); empty for a won one.
    std::vector<Action> bestLine;
    std::uint64_t positions = 0; // positions searched
};
// `keepGoing`, when given, is asked now and then; once it answers false the
// search stops and the verdict is Unsettled.
Verdict Solve(const Game &game, std::uint64_t budget, const std::function<bool()> &keepGoing = {});

// Solve within a cap on the memory of the position set, `bytes`, rather than
// on a count of positions: two thirds of the positions the cap holds for the
// best score, and should that not settle it, the rest for a win alone (so
// the deal may come out lost with its best score a range), each search's
// set never past the cap.
Verdict SolveWithin(const Game &game, std::uint64_t bytes,
                    const std::function<bool()> &keepGoing = {});

// Asks only whether the position can be won: won (with its line), lost (the
// best score left lowest..highest, `lowest` what a sensible player reaches),
// or not settled within the budget. Searching for 48 alone leaves out every
// position that cannot reach it, so it rules a win out in far fewer
// positions than Solve needs to settle the best score.
Verdict SolveForAWin(const Game &game, std::uint64_t budget,
                     const std::function<bool()> &keepGoing = {});
