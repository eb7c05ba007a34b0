// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The search's picture of a position, in masks of a bit per card code: the
// columns from their bottoms, the marked cards, the stock still to come. The
// bounds read it; the search changes it a step at a time.

#include "actions.h"

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace solver {

using Mask = std::uint64_t; // a bit per card code

constexpr Mask Aces = 0xF;             // codes 0..3; never thrown out
constexpr Mask Suit = 0x1111111111111; // the clubs; shifted, any suit

constexpr Mask bit(int code)
{
    return Mask(1) << code;
}

constexpr bool isAce(int code)
{
    return code / 4 == 0;
}

struct Position {
    Position() = default;
    // The board and the stock of `game`; the last one to three cards of a
    // stock set by hand never come out.
    explicit Position(const Game &game);

    std::array<std::array<std::int8_t, 56>, 4> col{}; // each column from its bottom
    std::array<int, 4> len{};
    std::array<Mask, 4> cards{};             // each column's cards
    std::vector<std::array<Mask, 4>> toCome; // per deals made, what each column gets still
    Mask board = 0;                          // on the board
    Mask marked = 0;                         // on the board, marked
    Mask alive = 0;                          // on the board or in the stock
    std::vector<int> stock;
    int stockLeft = 0;
    int neverDealt = 0; // cards left in a stock too short to deal
    int dealt = 0;
    std::array<Mask, 52> beaters{}; // of each card, the higher cards of its suit

    void push(int k, int code)
    {
        col[std::size_t(k)][std::size_t(len[std::size_t(k)]++)] = std::int8_t(code);
        board |= bit(code);
        cards[std::size_t(k)] |= bit(code);
    }

    int pop(int k)
    {
        const int code = col[std::size_t(k)][std::size_t(--len[std::size_t(k)])];
        board &= ~bit(code);
        cards[std::size_t(k)] &= ~bit(code);
        return code;
    }

    int top(int k) const
    {
        const int n = len[std::size_t(k)];
        return n ? col[std::size_t(k)][std::size_t(n - 1)] : -1;
    }

    bool isMarked(int code) const { return marked >> code & 1; }
    bool beats(int beater, int code) const { return beaters[std::size_t(code)] >> beater & 1; }
    bool allMarked(int k) const { return (cards[std::size_t(k)] & ~marked) == 0; }

    // Thrown out, or marked and so as good as thrown out.
    int score() const
    {
        return 52 - std::popcount(board) - stockLeft - neverDealt + std::popcount(marked);
    }

    // Column k from its bottom: its cards now, then one card a deal.
    int cardFromHere(int k, int i) const
    {
        const int n = len[std::size_t(k)];
        return i < n ? int(col[std::size_t(k)][std::size_t(i)])
                     : stock[stock.size() - std::size_t(stockLeft) + std::size_t(4 * (i - n) + k)];
    }
};

} // namespace solver
