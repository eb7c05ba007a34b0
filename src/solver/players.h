// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Players that never look into the stock: a random one and a sensible one.
// The solver takes the sensible player's score for its first floor; the expert
// player (expert.h) builds on both.

#include "actions.h"

#include <optional>
#include <random>

// Random legal actions until none is left (or a generous cap on moves that
// only shuffle single cards between empty columns).
void PlayRandom(Game &game, std::mt19937 &rng);

// Throws out whatever it can, moves a card into an empty column when that lets
// it throw out more, and deals otherwise.
void PlaySensible(Game &game);
// The sensible player's next action, none once it would stop.
std::optional<Action> SensibleAction(const Game &game);
