// SPDX-License-Identifier: GPL-3.0-or-later
// The odds of this game: plays deals dealt from consecutive seeds through the
// rules, and prints for a random player, a sensible and an expert player
// (neither looks into the stock) and the exact solver, which sees the stock's
// order, the share of deals won with its 95% confidence interval, the mean
// score and the distribution of scores.
//
//   odds [DEALS] [FIRST-SEED] [BUDGET]
//   odds [--deals N] [--first-seed S] [--budget B] [--retry-budget R]
//        [--out FILE [--resume]] [--plot FILE.svg]
//   odds --merge FILE... [--prefer FILE]... [--plot FILE.svg]
//   odds --no-solver ...   (the players only, to be merged with a solver's run)
//   odds --book-rules [--keep-beaten] [--deal-any-time] [--move-only-card] ...
//
// Two threads share the solver's work, taking the next deal in turn; every
// win it claims is replayed through the rules. Its row covers the deals it
// settled within BUDGET positions a search (25,000,000 unless given), or
// within R when searched again, one at a time once the rest are done,
// because the budget left them open or their best score a range (R is
// 100,000,000 when neither budget is given, none when only BUDGET is); one
// still open then is searched for a win alone with 2R, which rules a win out
// (its best score left a range) in far fewer positions. The others are
// counted apart.
//
// --out writes one JSON object a line per deal (seed, columns, stock,
// outcome, best, line, positions, the random, sensible and expert players'
// scores, and the solver's seconds on one core), each as soon as the deal is
// settled, in seed order, those searched again after their search; an
// earlier file is cut only when the first line goes in. --resume reads the
// file first, leaves out a last line cut off when a job was stopped, and
// searches only the seeds it lacks, adding their lines to it. --merge prints
// the table of any number of such files, once it has checked every line;
// two files that disagree on a seed stop it unless --prefer names the one
// to take. --plot draws the players' best-score distributions as an SVG
// chart. --book-rules searches by the rules most books print (every beaten
// card out at once, a deal only when nothing more can be done, no column's
// only card moved), each freedom option adding one of this game's; the rules
// go into the table and each line.
// Arguments are checked before anything is read or written: a wrong one is
// named on one line, exit status 2.
// While it works, a line on standard error tells how far it has got: rewritten
// in place on a terminal, else printed every ten seconds (--progress-every).
// Everything it prints is the same in every locale.

#include "arguments.h"
#include "run.h"

#include <QGuiApplication>

#include <clocale>

int main(int argc, char *argv[])
{
    odds::Options options;
    if (const int status = odds::parse(argc, argv, options))
        return status;

    // The chart's text needs fonts; nothing is shown.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Qt hands the user's locale to the C library. Everything this tool
    // writes, the table included, is read by scripts and merges, so its
    // numbers are written alike in every locale, with a decimal point.
    std::setlocale(LC_NUMERIC, "C");

    return options.merge.isEmpty() ? odds::runJob(options) : odds::mergeFiles(options);
}
