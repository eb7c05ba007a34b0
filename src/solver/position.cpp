// SPDX-License-Identifier: GPL-3.0-or-later
// A game's board and stock as the search sees them.

#include "position.h"

#include "cards.h"

namespace solver {

namespace {

// The higher cards of the same suit, ace high.
Mask beatersOf(int code)
{
    Mask mask = 0;
    for (int other = code % 4; other < 52; other += 4) {
        if (CardValue(other) > CardValue(code))
            mask |= bit(other);
    }
    return mask;
}

} // namespace

Position::Position(const Game &game)
{
    for (int k = 0; k < 4; ++k) {
        for (int code : game.column(k + 1))
            push(k, code);
    }
    // A deal takes four cards or none: the last one to three cards of a
    // stock set by hand never come out, and are never thrown out.
    const std::size_t dealable = game.Stock.size() / 4 * 4;
    stock.assign(game.Stock.begin(), game.Stock.begin() + std::ptrdiff_t(dealable));
    stockLeft = int(stock.size());
    neverDealt = int(game.Stock.size() - dealable);
    alive = board;
    for (int code : stock)
        alive |= bit(code);
    for (int code = 0; code < 52; ++code)
        beaters[std::size_t(code)] = beatersOf(code);
    // What each column is still to be dealt, from each deal on.
    toCome.assign(std::size_t(stockLeft / 4 + 1), {});
    for (int d = stockLeft / 4 - 1; d >= 0; --d) {
        toCome[std::size_t(d)] = toCome[std::size_t(d) + 1];
        for (int k = 0; k < 4; ++k)
            toCome[std::size_t(d)][std::size_t(k)] |= bit(stock[std::size_t(4 * d + k)]);
    }
}

} // namespace solver
