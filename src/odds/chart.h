// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The chart of the odds tool: each player's best-score distribution as an SVG
// drawing.

#include "tally.h"

#include <QString>

#include <vector>

namespace odds {

// The best-score distribution of each player: score 0..48 along the bottom,
// the share of deals up the side, one line a player, its won share in the
// legend; false after a line on what went wrong.
bool plot(const QString &file, const std::vector<Tally> &tallies, int deals);

} // namespace odds
