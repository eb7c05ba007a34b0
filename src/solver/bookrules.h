// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rules most books print for this patience, and the freedoms this game's
// own rules add to them, with a small exact search of their own.
//
// By the book every beaten top card is thrown out at once (no choice), the
// four cards of the stock are dealt only when nothing more can be done, and
// the only decision is which top card fills an empty column; a column's only
// card is never moved (it would just change column). Each freedom can be
// added on its own:
//   keepBeaten    a beaten top card may stay: throw-outs are a choice;
//   dealAnyTime   the stock may be dealt whenever it is not empty;
//   moveOnlyCard  the only card of a column may move to an empty column.
// With all three they are this game's rules. "Nothing more can be done"
// means no top card can be thrown out and no empty column can be filled from
// a column of two cards or more: a single card changing column never holds
// up a deal. A card moved goes, as in the game, to the first other empty
// column.

#include "solver.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Rules {
    bool keepBeaten = false;
    bool dealAnyTime = false;
    bool moveOnlyCard = false;

    bool operator==(const Rules &) const = default;
};

// "book", or "book" and the freedoms, each after a "+":
// "book+keep-beaten+deal-any-time+move-only-card".
std::string RulesName(const Rules &rules);
std::optional<Rules> RulesFromName(const std::string &name);

// The actions `rules` allow in `game`: a subset of LegalActions.
Actions AllowedActions(const Game &game, const Rules &rules);

// Whether each action of `line` is allowed in turn from `game`.
bool FollowsRules(const Game &game, const std::vector<Action> &line, const Rules &rules);

// The best score `rules` allow from `game`, by a search of every position
// they reach (each kept once), and a winning line when there is one: won,
// lost with its best score exact, or unsettled once more than `budget`
// positions are kept (the best score then lowest..48). The line, in the
// actions of this game, wins it by both sets of rules.
Verdict SolveByRules(const Game &game, const Rules &rules, std::uint64_t budget);
