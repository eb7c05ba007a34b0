// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The statistics in Polish words: numbers with a decimal comma and grouped
// thousands, nouns in the form their number asks for.

#include <QString>

#include <array>

// The form of a noun after `n`: "1 gra", "2 gry", "5 gier", "22 gry", "12 gier".
QString PolishPlural(qint64 n, const QString &one, const QString &few, const QString &many);

// A whole number as Polish writes it: "48", "1234", "12 345".
QString PolishNumber(qint64 n);

// One decimal after a comma: "23,4".
QString PolishDecimal(double value);

// "1 gra", "3 gry", "17 gier".
QString PolishGames(qint64 n);

// What a screen reader says of the chart: each score some game ended with
// and how many did.
QString ChartDescription(const std::array<int, 49> &scores);
