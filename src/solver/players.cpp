// SPDX-License-Identifier: GPL-3.0-or-later
#include "players.h"

#include "cards.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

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

// The fewest throw-outs and moves that take `from` to `to` without a deal,
// when a search of at most `limit` positions finds them.
bool shortestWithoutDeal(const Game &from, const std::vector<int> &to, std::vector<Action> *path,
                         std::size_t limit = 100'000)
{
    struct Node {
        Game game;
        std::size_t parent;
        Action action;
    };
    std::vector<Node> nodes{{from, 0, {Action::Deal, 0}}};
    std::set<std::vector<int>> seen{positionOf(from)};
    for (std::size_t at = 0; at < nodes.size() && nodes.size() < limit; ++at) {
        if (positionOf(nodes[at].game) == to) {
            path->clear();
            for (std::size_t n = at; n != 0; n = nodes[n].parent)
                path->insert(path->begin(), nodes[n].action);
            return true;
        }
        for (const Action &a : LegalActions(nodes[at].game)) {
            if (a.kind == Action::Deal)
                continue;
            Game next = nodes[at].game;
            Apply(next, a);
            if (seen.insert(positionOf(next)).second)
                nodes.push_back({std::move(next), at, a});
        }
    }
    return false;
}

// Each stretch between two deals replaced by the shortest one that leaves
// the same position for the deal.
std::vector<Action> shortestStretches(const Game &game, const std::vector<Action> &line)
{
    Game at = game;
    at.setView(nullptr);
    std::vector<Action> out;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t end = i;
        Game after = at;
        while (end < line.size() && line[end].kind != Action::Deal)
            Apply(after, line[end++]);
        std::vector<Action> path;
        if (end - i > 1 && shortestWithoutDeal(at, positionOf(after), &path))
            out.insert(out.end(), path.begin(), path.end());
        else
            out.insert(out.end(), line.begin() + std::ptrdiff_t(i),
                       line.begin() + std::ptrdiff_t(end));
        if (end < line.size()) {
            out.push_back(line[end]);
            Apply(after, line[end++]);
        }
        at = std::move(after);
        i = end;
    }
    return out;
}

} // namespace

std::vector<Action> CleanLine(const Game &game, std::vector<Action> line)
{
    const int target = ScoreAfter(game, line);
    line = shortestStretches(game, line);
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
        if (game.Stock.size() < 4)
            return;
        game.Deal();
    }
}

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

void PlayExpert(Game &game, std::mt19937 &rng, int samples)
{
    constexpr int win = 8; // a won game counts for more than its last card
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
        // Moving a lone card between empty columns is left out, as the
        // sensible player leaves it out.
        Actions choices;
        for (const Action &a : LegalActions(game)) {
            if (a.kind != Action::Move || game.column(a.column).size() > 1)
                choices.list[choices.count++] = a;
        }
        if (choices.empty())
            return;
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
        Apply(game, *chosen);
    }
}
