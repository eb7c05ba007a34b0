// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The player's deeds as values, for those who search and play through the
// rules: what a position allows, and doing one.

#include "game.h"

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
// Does it: ThrowOut, MoveToEmptyColumn or Deal.
void Apply(Game &game, const Action &action);
