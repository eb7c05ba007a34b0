// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The odds tool's table: a row a player, the solver's own lines beneath it.

#include "deal.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace odds {

// Prints the table of `deals` (and draws the chart when `plotFile` is
// given); the budgets are those the deals were searched with, 0 when not
// known. The tool's exit status.
int report(const std::vector<Deal> &deals, std::uint64_t budget, std::uint64_t retryBudget,
           const QString &plotFile);

} // namespace odds
