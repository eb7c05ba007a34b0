// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The odds tool's two jobs: play and search a run of seeds, or merge files
// of earlier runs; each returns the tool's exit status.

#include "arguments.h"

namespace odds {

// Plays and searches the deals of seeds firstSeed.. in turn, writing each
// one's line as soon as it is settled.
int runJob(const Options &o);

// The table of any number of the tool's files.
int mergeFiles(const Options &o);

} // namespace odds
