// SPDX-License-Identifier: GPL-3.0-or-later
// The expert player: samples the orders the unseen cards may come in and plays
// each choice on as the sensible player would; the solver ends the game.

#include "expert.h"

#include "cards.h"
#include "players.h"
#include "solver.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// A card that can beat no card still in play only stands in the way of the
// card below it.
bool beatsNothingLeft(const Game &game, int code)
{
    auto lower = [&](int other) {
        return other % 4 == code % 4 && CardValue(other) < CardValue(code);
    };
    if (std::any_of(game.Stock.begin(), game.Stock.end(), lower))
        return false;
    for (int k = 1; k <= 4; ++k) {
        if (std::any_of(game.column(k).begin(), game.column(k).end(), lower))
            return false;
    }
    return true;
}

} // namespace

std::optional<Action> ExpertChoice(const Game &game, std::mt19937 &rng, int samples)
{
    constexpr int win = 8; // a won game counts for more than its last card
    // Moving a lone card between empty columns is left out, as the
    // sensible player leaves it out.
    Actions choices;
    for (const Action &a : LegalActions(game)) {
        if (a.kind != Action::Move || game.column(a.column).size() > 1)
            choices.list[choices.count++] = a;
    }
    if (choices.empty())
        return std::nullopt;
    const Action *chosen = choices.count == 1 ? &choices.list[0] : nullptr;
    for (const Action &a : choices) {
        if (!chosen && a.kind == Action::Discard &&
            beatsNothingLeft(game, game.column(a.column).back()))
            chosen = &a;
    }
    if (!chosen) {
        // The unseen cards as a set: what a player knows of the stock.
        std::vector<int> unseen(game.Stock.begin(), game.Stock.end());
        std::sort(unseen.begin(), unseen.end());
        std::array<int, 9> total{};
        Game trial;
        auto playOn = [&](int i) {
            trial = game;
            trial.setView(nullptr);
            trial.Stock = unseen;
            Apply(trial, choices.list[i]);
            PlaySensible(trial);
            total[std::size_t(i)] += trial.Score + (trial.Score == 48 ? win : 0);
        };
        for (int s = 0; s < samples; ++s) {
            std::shuffle(unseen.begin(), unseen.end(), rng);
            for (int i = 0; i < choices.count; ++i)
                playOn(i);
        }
        // The two best choices (there are two at least) get three times
        // as many orders again.
        std::array<int, 9> order{0, 1, 2, 3, 4, 5, 6, 7, 8};
        std::stable_sort(order.begin(), order.begin() + choices.count, [&](int a, int b) {
            return total[std::size_t(a)] > total[std::size_t(b)];
        });
        for (int s = 0; s < 3 * samples; ++s) {
            std::shuffle(unseen.begin(), unseen.end(), rng);
            playOn(order[0]);
            playOn(order[1]);
        }
        const int best =
            total[std::size_t(order[1])] > total[std::size_t(order[0])] ? order[1] : order[0];
        chosen = &choices.list[best];
    }
    return *chosen;
}

void PlayExpert(Game &game, std::mt19937 &rng, int samples)
{
    for (int step = 0; step < 500; ++step) {
        if (game.Stock.size() < 4) {
            // Every card left is in sight: play the rest as well as it goes.
            const Verdict verdict = Solve(game, 200'000);
            if (verdict.outcome != Verdict::Unsettled) {
                const std::vector<Action> &line =
                    verdict.outcome == Verdict::Won ? verdict.winningLine : verdict.bestLine;
                for (const Action &a : line)
                    Apply(game, a);
                if (line.empty()) // the sensible player's play reaches the best score
                    PlaySensible(game);
                return;
            }
        }
        const std::optional<Action> chosen = ExpertChoice(game, rng, samples);
        if (!chosen)
            return;
        Apply(game, *chosen);
    }
}
