// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Players for the benchmarks and the odds tool: a random player, a sensible
// player and an expert player, the last two never looking into the stock.
// All play through the rules of Game.

#include "solver.h"

#include <random>

// Random legal actions until none is left (or a generous cap on moves that
// only shuffle single cards between empty columns).
void PlayRandom(Game &game, std::mt19937 &rng);

// Throws out whatever it can, moves a card into an empty column when that lets
// it throw out more, and deals otherwise.
void PlaySensible(Game &game);

// Sees what a player sees: the board, the cards thrown out, and so which cards
// are still in the stock, never their order. Before each choice it deals the
// unseen cards in `samples` random orders and plays each choice on through
// every one of them as the sensible player would; the two best choices are
// played on through three times as many orders again, and the one with the
// higher total score (a won game counting 8 more) is taken. Once the stock is
// out every card is in sight, and it plays the rest as well as it goes.
void PlayExpert(Game &game, std::mt19937 &rng, int samples = 64);
