// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One deal of the odds tool and what each player made of it: its seed, its
// cards, the players' scores and the solver's verdict.

#include "bookrules.h"
#include "game.h"
#include "solver.h"

#include <optional>

#include <string>
#include <vector>

namespace odds {

// One deal and what each player made of it.
struct Deal {
    unsigned seed = 0;
    std::vector<int> columns, stock;           // the four first cards; the stock in dealing order
    int random = 0, sensible = 0, expert = -1; // -1: not played
    Verdict verdict;
    double seconds = -1;        // the solver's time on one core, -1 when not known
    bool solved = true;         // false: the players only (--no-solver)
    bool wrong = false;         // a win claimed that does not replay through the rules
    std::optional<Rules> rules; // searched by the book's rules (--book-rules), else by the game's
};

// The deal the game deals from `seed`.
Game dealOf(unsigned seed);

// "won", "lost" or "unsettled", as the JSON lines and the messages write it.
const char *outcomeName(Verdict::Outcome o);

// The rules a solver's row was searched under, for the table and messages.
std::string rulesText(const std::optional<Rules> &rules);

} // namespace odds
