// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A line of play: the actions that change the board, played through the rules
// of Game, written in the odds tool's notation and cleaned for a player's eyes.

#include "actions.h"
#include "game.h"

#include <string>
#include <vector>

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
