// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A player's scores over the deals: the share won with its confidence
// interval, the mean, and the distribution, printed as a row of the table.

#include <algorithm>
#include <vector>

namespace odds {

struct Interval {
    double low, high;
};

// Wilson's interval for a share of `n`.
Interval wilson(double wins, double n);

struct Tally {
    const char *player;
    std::vector<int> scores;

    double won() const
    {
        return double(std::count(scores.begin(), scores.end(), 48)) / double(scores.size());
    }

    // Its row of the table, on standard output.
    void print() const;
};

} // namespace odds
