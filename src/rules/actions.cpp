// SPDX-License-Identifier: GPL-3.0-or-later
#include "actions.h"

#include "cards.h"

#include <algorithm>
#include <array>

// A top card is beaten when it is not the highest top card of its suit.
Actions LegalActions(const Game &game)
{
    std::array<int, 4> top{}, highest{}; // highest: per suit, 0 for none on top
    bool anyEmpty = false;
    for (int k = 0; k < 4; ++k) {
        const Game::Pile &c = game.column(k + 1);
        top[std::size_t(k)] = c.empty() ? -1 : c.back();
        anyEmpty = anyEmpty || c.empty();
        if (!c.empty()) {
            int &h = highest[std::size_t(c.back() % 4)];
            h = std::max(h, CardValue(c.back()));
        }
    }
    Actions actions;
    for (int k = 0; k < 4; ++k) {
        const int t = top[std::size_t(k)];
        if (t < 0)
            continue;
        if (CardValue(t) < highest[std::size_t(t % 4)])
            actions.list[actions.count++] = {Action::Discard, k + 1};
        if (anyEmpty) // another column is empty: this one is not
            actions.list[actions.count++] = {Action::Move, k + 1};
    }
    if (game.Stock.size() >= 4) // a deal takes four cards or none
        actions.list[actions.count++] = {Action::Deal, 0};
    return actions;
}

void Apply(Game &game, const Action &action)
{
    switch (action.kind) {
    case Action::Discard:
        game.ThrowOut(action.column);
        break;
    case Action::Move:
        game.MoveToEmptyColumn(action.column);
        break;
    case Action::Deal:
        game.Deal();
        break;
    }
}
