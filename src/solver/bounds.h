// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Bounds on the best score a position allows, as functions of the position
// alone (nothing here changes it). Each may be higher than the truth, never
// lower: the search leaves out a position whose bound it has already reached.

#include "position.h"

namespace solver {

// A bound on the best score from `at`, given that `best` is had already: the
// least of the bounds below that are worth working out there.
int UpperBound(const Position &at, int best);

// How many more cards can be thrown out while no column is ever emptied, or
// -1 when a column might be emptied.
int MostStillThrownOut(const Position &at);

// How many more cards can be thrown out, moves into empty columns allowed;
// stops counting once more than `enough` are found.
int MostThrownOutWithMoves(const Position &at, int enough);

// A bound on the score of every position reached from `at`, as the deals to
// come decide it: worked out once, at the start of a search.
int MostEverThrownOut(const Position &at);

// A bound on the score: 48 less the cards that can never be thrown out, or 47
// when the aces, or the cards that lie above all their beaters, cannot all be
// moved out of the way.
int ScoreBoundByStuckCards(const Position &at);

} // namespace solver
