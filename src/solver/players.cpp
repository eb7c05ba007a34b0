// SPDX-License-Identifier: GPL-3.0-or-later
// The random and the sensible player: simple rules of thumb on the actions a
// position allows, with no look ahead.

#include "players.h"

#include <vector>

namespace {

const Action *firstDiscard(const Actions &actions)
{
    for (const Action &a : actions) {
        if (a.kind == Action::Discard)
            return &a;
    }
    return nullptr;
}

} // namespace

void PlayRandom(Game &game, std::mt19937 &rng)
{
    for (int step = 0; step < 2000; ++step) {
        const Actions actions = LegalActions(game);
        if (actions.empty())
            return;
        Apply(game, actions.list[rng() % unsigned(actions.count)]);
    }
}

std::optional<Action> SensibleAction(const Game &game)
{
    const Actions actions = LegalActions(game);
    if (const Action *discard = firstDiscard(actions))
        return *discard;
    // A move into the empty column that uncovers a card to throw out.
    for (const Action &a : actions) {
        if (a.kind != Action::Move || game.column(a.column).size() < 2)
            continue;
        Game trial = game;
        trial.setView(nullptr);
        Apply(trial, a);
        if (firstDiscard(LegalActions(trial)))
            return a;
    }
    if (game.Stock.size() < 4)
        return std::nullopt;
    return Action{Action::Deal, 0};
}

void PlaySensible(Game &game)
{
    while (const std::optional<Action> next = SensibleAction(game))
        Apply(game, *next);
}
