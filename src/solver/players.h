// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Players for the benchmarks and the odds tool: a random player and a sensible
// player that never looks into the stock. Both play through the rules of Game.

#include "solver.h"

#include <random>

// Random legal actions until none is left (or a generous cap on moves that
// only shuffle single cards between empty columns).
void PlayRandom(Game &game, std::mt19937 &rng);

// Throws out whatever it can, moves a card into an empty column when that lets
// it throw out more, and deals otherwise.
void PlaySensible(Game &game);
