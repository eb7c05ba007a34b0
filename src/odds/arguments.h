// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The odds tool's command line, read strictly: every argument checked before
// anything is read or written.

#include "bookrules.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace odds {

struct Options {
    std::uint64_t deals = 1000;
    unsigned firstSeed = 1;
    std::uint64_t budget = 25'000'000, retryBudget = 0;
    double every = 10;
    bool solve = true, resume = false;
    QString outFile, plotFile;
    QStringList merge, prefer;
    // --book-rules and its freedoms: the book's search in place of the
    // solver; none for this game's own rules.
    std::optional<Rules> rules;
};

// Reads the command line into `o`; 0, or 2 after one line on what is wrong.
int parse(int argc, char *argv[], Options &o);

} // namespace odds
