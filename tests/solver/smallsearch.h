// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the solver's tests and the odds tool's tests check a search against:
// positions of a few cards or of a game well under way, and a plain search
// over every position reachable from them.

#include "actions.h"
#include "cards.h"
#include "game.h"

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

inline std::string keyOf(const Game &game)
{
    std::string key(1, char(game.Stock.size()));
    for (int k = 1; k <= 4; ++k) {
        for (int code : game.column(k))
            key.push_back(char(code));
        key.push_back('|');
    }
    return key;
}

// The highest score among the positions reachable from `start`, one action at
// a time, taking the actions `actionsOf(game)` allows.
template <typename ActionsOf> int plainBest(const Game &start, ActionsOf actionsOf)
{
    std::unordered_set<std::string> seen{keyOf(start)};
    std::vector<Game> todo{start};
    int best = start.Score;
    while (!todo.empty()) {
        const Game game = todo.back();
        todo.pop_back();
        best = std::max(best, game.Score);
        for (const Action &a : actionsOf(game)) {
            Game next = game;
            Apply(next, a);
            if (seen.insert(keyOf(next)).second)
                todo.push_back(next);
        }
    }
    return best;
}

// The same under the game's own rules.
inline int plainBest(const Game &start)
{
    return plainBest(start, [](const Game &game) { return LegalActions(game); });
}

// A deal played until `dealsLeft` deals remain in the stock: throwing out
// what it can, else moving or dealing at random.
inline Game midGame(unsigned seed, int dealsLeft)
{
    SeedRandom(seed);
    Game game;
    game.NewGame();
    std::mt19937 rng(seed);
    while (int(game.Stock.size()) > 4 * dealsLeft) {
        const Actions actions = LegalActions(game);
        const Action *chosen = &actions.list[rng() % unsigned(actions.count)];
        for (const Action &a : actions) {
            if (a.kind == Action::Discard)
                chosen = &a;
        }
        Apply(game, *chosen);
    }
    return game;
}

// A position of a few cards: the four aces and some others, none to three in
// a column, and `dealsLeft` deals in the stock; the cards left out count as
// thrown out. Columns start empty here far more often than in a dealt game.
// With none left, the position of one left just after its deal.
inline Game fewCards(unsigned seed, int dealsLeft)
{
    if (dealsLeft == 0) {
        Game game = fewCards(seed, 1);
        Apply(game, {Action::Deal, 0});
        return game;
    }
    std::mt19937 rng(seed);
    std::vector<int> others;
    for (int code = 4; code < 52; ++code)
        others.push_back(code);
    std::shuffle(others.begin(), others.end(), rng);
    std::array<int, 4> heights{};
    int count = 4 * dealsLeft;
    for (int &height : heights) {
        height = int(rng() % 4);
        count += height;
    }
    std::vector<int> cards{0, 1, 2, 3}; // the aces
    cards.insert(cards.end(), others.begin(), others.begin() + (count - 4));
    std::shuffle(cards.begin(), cards.end(), rng);
    Game game;
    std::size_t next = 0;
    for (int k = 1; k <= 4; ++k) {
        for (int i = 0; i < heights[std::size_t(k - 1)]; ++i)
            game.column(k).push_back(cards[next++]);
    }
    while (next < cards.size())
        game.Stock.push_back(cards[next++]);
    game.Score = 52 - count;
    game.UpdateSuitMax();
    return game;
}
