// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The hint: what the expert player would do now, from what a player sees.

#include "actions.h"
#include "game.h"

#include <cstdint>
#include <functional>
#include <optional>

// Positions the solver may search for a hint once the stock is out.
inline constexpr std::uint64_t HintBudget = 2'000'000;

// The action to take now, none when nothing left can raise the score. While
// cards are in the stock it is the expert player's choice (expert.h), drawn
// from the board, the cards thrown out and the set of cards still in the
// stock, never their order, with orders of its own from a fixed seed: the
// same hint for any order of the unseen cards, and the same again when asked
// twice. Once the stock is out every card is in sight, and the hint is the
// first action of a line the exact solver finds to the best score (the
// expert's choice only should the search not settle within `budget`).
//
// `keepGoing`, when given, is asked now and then; once it answers false the
// hint is given up and what comes back means nothing.
std::optional<Action> HintFor(const Game &game, const std::function<bool()> &keepGoing = {},
                              std::uint64_t budget = HintBudget);
