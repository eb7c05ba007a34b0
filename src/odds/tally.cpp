// SPDX-License-Identifier: GPL-3.0-or-later
// The figures of a row of the table.

#include "tally.h"

#include <cmath>
#include <cstdio>

namespace odds {

Interval wilson(double wins, double n)
{
    // With no deals the interval spans everything, 0 to 1.
    if (n <= 0)
        return {0, 1};
    const double p = wins / n, z = 1.96;
    const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
    const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

void Tally::print() const
{
    const double n = double(scores.size());
    double sum = 0;
    int buckets[7] = {};
    for (int s : scores) {
        sum += s;
        // A score of 47 goes to column 47/8 = 5, "40-47"; only 48 reaches the seventh column.
        ++buckets[s == 48 ? 6 : s / 8];
    }
    // won() times the count gives back the number of 48s.
    const Interval i = wilson(won() * n, n);
    std::printf("%-9s %7.3f%%  [%6.3f%%, %6.3f%%]  %6.2f  ", player, 100 * won(), 100 * i.low,
                100 * i.high, sum / n);
    for (int b : buckets)
        std::printf(" %6.2f%%", 100.0 * b / n);
    std::printf("\n");
}

} // namespace odds
