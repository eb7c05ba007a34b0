// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The exact solver of a deal: the best score a position allows when the order
// of the stock is known, and a line of play that reaches it. Plain C++: it
// plays through the rules of Game and knows nothing of windows.

#include "game.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Action {
    enum Kind { Discard, Move, Deal } kind;
    int column; // 1..4 for Discard and Move
};

// At most nine at a time: a discard and a move per column, and the deal.
struct Actions {
    Action list[9];
    int count = 0;
    const Action *begin() const { return list; }
    const Action *end() const { return list + count; }
    bool empty() const { return count == 0; }
};

// Every action that changes the board: throwing out a beaten top card, moving
// a top card into the first other empty column, dealing from the stock.
Actions LegalActions(const Game &game);
void Apply(Game &game, const Action &action);
// The score `line` reaches from `game`, played through the rules.
int ScoreAfter(const Game &game, const std::vector<Action> &line);

// A line in the odds tool's notation: "d1".."d4" a throw-out from a column,
// "m1".."m4" a move of a column's top card, "s" a deal, separated by spaces.
std::string LineText(const std::vector<Action> &line);
std::vector<Action> LineFromText(const std::string &text);

// `line` as a player should see it, reaching the same score: every action
// changes the board, no position comes twice, and no single action can be
// left out.
std::vector<Action> CleanLine(const Game &game, std::vector<Action> line);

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
    std::uint64_t states = 0; // positions searched
};
// `keepGoing`, when given, is asked now and then; once it answers false the
// search stops and the verdict is Unsettled.
Verdict Solve(const Game &game, std::uint64_t budget, const std::function<bool()> &keepGoing = {});

// Asks only whether the position can be won: won (with its line), lost (the
// best score left lowest..highest, `lowest` what a sensible player reaches),
// or not settled within the budget. Searching for 48 alone leaves out every
// position that cannot reach it, so it rules a win out in far fewer
// positions than Solve needs to settle the best score.
Verdict SolveForAWin(const Game &game, std::uint64_t budget,
                     const std::function<bool()> &keepGoing = {});
