// SPDX-License-Identifier: GPL-3.0-or-later
#include "players.h"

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
    if (!game.Stock.empty())
        actions.list[actions.count++] = {Action::Deal, 0};
    return actions;
}

void Apply(Game &game, const Action &action)
{
    switch (action.kind) {
    case Action::Discard:
        game.PressColumn(action.column, MouseButton::Left);
        break;
    case Action::Move:
        game.PressColumn(action.column, MouseButton::Right);
        break;
    case Action::Deal:
        game.Deal();
        break;
    }
}

namespace {

// The stock's size, the columns and the score: what tells positions apart.
std::vector<int> positionOf(const Game &game)
{
    std::vector<int> position{int(game.Stock.size()), game.Score};
    for (int k = 1; k <= 4; ++k) {
        position.insert(position.end(), game.column(k).begin(), game.column(k).end());
        position.push_back(-1);
    }
    return position;
}

// Without the actions that change nothing and the stretches that come back
// to a position already passed.
std::vector<Action> withoutDetours(const Game &game, const std::vector<Action> &line)
{
    Game replay = game;
    replay.setView(nullptr);
    std::vector<std::vector<int>> passed{positionOf(replay)};
    std::vector<Action> kept;
    for (const Action &a : line) {
        Apply(replay, a);
        const std::vector<int> now = positionOf(replay);
        const auto seen = std::find(passed.begin(), passed.end(), now);
        if (seen != passed.end()) {
            const auto back = std::size_t(seen - passed.begin());
            kept.resize(back);
            passed.resize(back + 1);
            continue;
        }
        kept.push_back(a);
        passed.push_back(now);
    }
    return kept;
}

} // namespace

std::vector<Action> CleanLine(const Game &game, std::vector<Action> line)
{
    const int target = ScoreAfter(game, line);
    for (bool shorter = true; shorter;) {
        line = withoutDetours(game, line);
        shorter = false;
        for (std::size_t i = 0; i < line.size() && !shorter; ++i) {
            std::vector<Action> without = line;
            without.erase(without.begin() + std::ptrdiff_t(i));
            if (ScoreAfter(game, without) >= target) {
                line = std::move(without);
                shorter = true;
            }
        }
    }
    return line;
}

std::string LineText(const std::vector<Action> &line)
{
    std::string text;
    for (const Action &a : line) {
        if (!text.empty())
            text += ' ';
        if (a.kind == Action::Deal)
            text += 's';
        else
            text += (a.kind == Action::Discard ? 'd' : 'm') + std::to_string(a.column);
    }
    return text;
}

std::vector<Action> LineFromText(const std::string &text)
{
    std::vector<Action> line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string a = text.substr(at, end - at);
        at = end + 1;
        if (a == "s")
            line.push_back({Action::Deal, 0});
        else if (a.size() == 2 && (a[0] == 'd' || a[0] == 'm') && a[1] >= '1' && a[1] <= '4')
            line.push_back({a[0] == 'd' ? Action::Discard : Action::Move, a[1] - '0'});
    }
    return line;
}

int ScoreAfter(const Game &game, const std::vector<Action> &line)
{
    Game replay = game;
    replay.setView(nullptr);
    for (const Action &a : line)
        Apply(replay, a);
    return replay.Score;
}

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

void PlaySensible(Game &game)
{
    for (;;) {
        const Actions actions = LegalActions(game);
        if (const Action *discard = firstDiscard(actions)) {
            Apply(game, *discard);
            continue;
        }
        // A move into the empty column that uncovers a card to throw out.
        bool moved = false;
        for (const Action &a : actions) {
            if (a.kind != Action::Move || game.column(a.column).size() < 2)
                continue;
            Game trial = game;
            trial.setView(nullptr);
            Apply(trial, a);
            if (firstDiscard(LegalActions(trial))) {
                Apply(game, a);
                moved = true;
                break;
            }
        }
        if (moved)
            continue;
        if (game.Stock.empty())
            return;
        game.Deal();
    }
}
