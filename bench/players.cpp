/*
 * Plays the game without a player, for benchmarks. LegalActions reads the top card of columns 1 to
 * 4 and lists discards, moves into an empty column and a deal. Apply carries out each action
 * through the same column presses and deal a player would use. PlayRandom picks actions at random.
 * PlaySensible throws out cards first, then makes a move that, tried on a copy, uncovers a card to
 * throw out, and deals otherwise.
 */
#include "players.h"

#include <algorithm>
#include <array>

namespace {

int valueOf(int code)
{
    // The value is code / 4, except that codes 0..3 count as 14, above every other card: code 9
    // gives 2, code 2 gives 14.
    return code / 4 == 0 ? 14 : code / 4;
}

// The top card of each column (0..3), -1 for an empty one.
using Tops = std::array<int, 4>;

// The lookup is passed in as a callable, so the 0-based k can be mapped onto the caller's own
// column numbers.
template <typename ColumnAt> Tops topsOf(ColumnAt column)
{
    Tops top;
    for (int k = 0; k < 4; ++k) {
        const Game::Pile &c = column(k);
        top[std::size_t(k)] = c.empty() ? -1 : c.back();
    }
    return top;
}

// True when the top of column k is beaten by a higher top of its suit.
bool beaten(const Tops &top, int k)
{
    const int t = top[std::size_t(k)];
    if (t < 0)
        return false;
    for (int j = 0; j < 4; ++j) {
        const int other = top[std::size_t(j)];
        // The suit is code % 4: with tops 9 (suit 1, value 2) and 13 (suit 1, value 3), column of
        // 9 is beaten.
        if (j != k && other >= 0 && other % 4 == t % 4 && valueOf(other) > valueOf(t))
            return true;
    }
    return false;
}

} // namespace

Actions LegalActions(const Game &game)
{
    const Tops top = topsOf([&](int k) -> const Game::Pile & { return game.column(k + 1); });
    // A move needs an empty column to land in.
    const bool anyEmpty = std::find(top.begin(), top.end(), -1) != top.end();
    Actions actions;
    for (int k = 0; k < 4; ++k) {
        if (top[std::size_t(k)] < 0)
            continue;
        // Actions carry 1-based column numbers, as the game uses.
        if (beaten(top, k))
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
        // A left press throws out the column's top card, a right press moves it.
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

void PlayRandom(Game &game, std::mt19937 &rng)
{
    // The cap ends play even if actions never run out.
    for (int step = 0; step < 2000; ++step) {
        const Actions actions = LegalActions(game);
        if (actions.empty())
            return;
        // actions.count is nonzero here, so the index lies in 0..count-1.
        Apply(game, actions.list[rng() % unsigned(actions.count)]);
    }
}

void PlaySensible(Game &game)
{
    for (;;) {
        const Actions actions = LegalActions(game);
        bool acted = false;
        for (const Action &a : actions) {
            if (a.kind == Action::Discard) {
                Apply(game, a);
                acted = true;
                break;
            }
        }
        if (acted)
            continue;
        // A move into the empty column that uncovers a card to throw out.
        for (const Action &a : actions) {
            // A single card moved uncovers nothing.
            if (a.kind != Action::Move || game.column(a.column).size() < 2)
                continue;
            Game trial = game;
            // The copy is detached from its view before the trial press.
            trial.setView(nullptr);
            Apply(trial, a);
            for (const Action &next : LegalActions(trial)) {
                if (next.kind == Action::Discard) {
                    Apply(game, a);
                    acted = true;
                    break;
                }
            }
            if (acted)
                break;
        }
        if (acted)
            continue;
        // Nothing to throw out, no useful move, and no stock left: play ends.
        if (game.Stock.empty())
            return;
        game.Deal();
    }
}
