// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The expert player: never looks into the stock, and weighs each choice by
// playing it on through many orders the unseen cards may come in.

#include "actions.h"
#include "game.h"

#include <optional>
#include <random>

// Sees what a player sees: the board, the cards thrown out, and so which cards
// are still in the stock, never their order. Before each choice it deals the
// unseen cards in `samples` random orders and plays each choice on through
// every one of them as the sensible player would; the two best choices are
// played on through three times as many orders again, and the one with the
// higher total score (a won game counting 8 more) is taken. Once the stock is
// out every card is in sight, and it plays the rest as well as it goes.
void PlayExpert(Game &game, std::mt19937 &rng, int samples = 64);

// The choice PlayExpert makes now by sampling the unseen cards, as above;
// none when nothing is left but moving a lone card between empty columns.
std::optional<Action> ExpertChoice(const Game &game, std::mt19937 &rng, int samples = 64);
