// SPDX-License-Identifier: GPL-3.0-or-later
// A line's score, its notation, and its clean form: shorter, with no
// detours, reaching the same score.

#include "line.h"

#include "cards.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

namespace {

// The stock's size, the columns and the score: what tells positions apart.
std::vector<int> positionOf(const Game &game)
{
    // Two positions are told apart by the stock's size, the score and each column from its bottom,
    // with -1 closing each column so that the columns {5, 9} and {} differ from {5} and {9}; for a
    // stock of 8 and a score of 3 with columns {5, 9}, {}, {}, {12} this gives 8 3 5 9 -1 -1 -1 12
    // -1.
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
    // passed[i] is the position after the first i kept actions, so passed always holds one entry
    // more than kept.
    std::vector<std::vector<int>> passed{positionOf(replay)};
    std::vector<Action> kept;
    for (const Action &a : line) {
        Apply(replay, a);
        const std::vector<int> now = positionOf(replay);
        const auto seen = std::find(passed.begin(), passed.end(), now);
        // Coming back to passed[back] drops every kept action after the first back. An action that
        // changes nothing lands on the last entry and drops only itself.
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
    // Breadth first from `from`: nodes is the queue, each node holding its parent's index and the
    // action that led to it. The root's action is never read, as the walk back stops at index 0.
    std::vector<Node> nodes{{from, 0, {Action::Deal, 0}}};
    std::set<std::vector<int>> seen{positionOf(from)};
    // Once the queue reaches `limit` nodes the search gives up, and the stretch is kept as it was.
    for (std::size_t at = 0; at < nodes.size() && nodes.size() < limit; ++at) {
        if (positionOf(nodes[at].game) == to) {
            path->clear();
            // Nodes are taken in the order they were found, so the first one that matches `to`
            // lies at the fewest actions from the root.
            for (std::size_t n = at; n != 0; n = nodes[n].parent)
                path->insert(path->begin(), nodes[n].action);
            return true;
        }
        for (const Action &a : LegalActions(nodes[at].game)) {
            if (a.kind == Action::Deal)
                continue;
            Game next = nodes[at].game;
            Apply(next, a);
            // Only the first way into a position is kept, so each position is expanded at most
            // once.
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
        // A stretch of one action or none is kept as it is, without a search.
        if (end - i > 1 && shortestWithoutDeal(at, positionOf(after), &path))
            out.insert(out.end(), path.begin(), path.end());
        else
            out.insert(out.end(), line.begin() + std::ptrdiff_t(i),
                       line.begin() + std::ptrdiff_t(end));
        // The deal that ends the stretch is kept as it is and played, so the next stretch starts
        // from the position after it.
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
    // Every shortening below is taken only when the score stays at least this high.
    const int target = ScoreAfter(game, line);
    line = shortestStretches(game, line);
    // Each pass that keeps going has dropped one action, so the loop ends. It stops when no single
    // action can be left out after the detours are gone.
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
        // The last word has no space after it, so find returns npos and the word runs to the end
        // of the text.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string a = text.substr(at, end - at);
        at = end + 1;
        // Words that fit neither form, and the empty words left by two spaces in a row, are
        // skipped. So "d2  x s" reads as a throw-out from column 2 and then a deal.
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
