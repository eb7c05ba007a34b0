// SPDX-License-Identifier: GPL-3.0-or-later
// The hint: the expert's choice while the stock lasts, the solver's after.

#include "hint.h"

#include "expert.h"
#include "line.h"
#include "players.h"
#include "solver.h"

#include <random>
#include <vector>

std::optional<Action> HintFor(const Game &game, const std::function<bool()> &keepGoing,
                              std::uint64_t budget)
{
    Game now = game;
    now.setView(nullptr);
    if (now.Stock.size() < 4) {
        const Verdict verdict = Solve(now, budget, keepGoing);
        if (keepGoing && !keepGoing())
            return std::nullopt;
        if (verdict.outcome == Verdict::Won)
            return verdict.winningLine.empty() ? std::nullopt
                                               : std::optional<Action>(verdict.winningLine[0]);
        if (verdict.outcome == Verdict::Lost) {
            if (verdict.lowest <= now.Score)
                return std::nullopt; // nothing raises the score any more
            // A line the search found, or else the sensible player's play,
            // reaches the best score known; shown without detours.
            const std::vector<Action> line = CleanLine(now, verdict.bestLine);
            if (!line.empty())
                return line[0];
            return SensibleAction(now);
        }
    }
    // Orders of the unseen cards drawn from a seed of the hint's own: nothing
    // of the stock's order reaches the choice.
    std::mt19937 rng(20261217u);
    return ExpertChoice(now, rng);
}
