// SPDX-License-Identifier: GPL-3.0-or-later
// Bounds on the score a position can still reach, each worked out from the
// position alone: which cards can ever come to the top beside a beater, and
// which can never leave the board.

#include "bounds.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>

namespace solver {

namespace {

// The closure above, for `times` times between deals from now: column k
// holds `height[k]` cards in the first, one more in each after that
// (cardAt(k, i) its i-th from the bottom). `thrown` starts with the
// cards thrown out already and ends with T of the last time. False when
// some column might be empty in one of the times. A card thrown out stays
// in T, and what it lets through only grows, so each column's walk down
// goes on from where it stopped; the order of the throw-outs does not
// change the sets.
template <typename CardAt>
bool closeThrownOut(const Position &at, const CardAt &cardAt, const std::array<int, 4> &height,
                    int times, Mask &thrown)
{
    std::array<std::array<std::int8_t, 64>, 4> cards; // each column from its bottom
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < height[std::size_t(k)] + times; ++i)
            cards[std::size_t(k)][std::size_t(i)] = std::int8_t(cardAt(k, i));
    }
    std::array<int, 4> below{};  // per column, the top card not thrown out, by index
    std::array<Mask, 4> onTop{}; // on top at some moment of this time
    // Down from below[k] to the first card not thrown out; false if none.
    auto descend = [&](std::size_t k) {
        for (; below[k] >= 0; --below[k]) {
            const int code = cards[k][std::size_t(below[k])];
            onTop[k] |= bit(code);
            if (!(thrown >> code & 1))
                return true;
        }
        return false;
    };
    for (int t = 0; t <= times; ++t) { // t deals from now
        for (std::size_t k = 0; k < 4; ++k) {
            const int top = height[k] - 1 + t;
            if (t == 0 || !(thrown >> cards[k][std::size_t(top)] & 1)) {
                below[k] = top; // the new card covers what lay on top before
                onTop[k] = 0;
            } else {
                onTop[k] |= bit(cards[k][std::size_t(top)]);
            }
            if (!descend(k))
                return false; // column k might be empty in this time
        }
        for (bool grew = true; grew;) {
            grew = false;
            for (std::size_t k = 0; k < 4; ++k) {
                const Mask others = onTop[(k + 1) % 4] | onTop[(k + 2) % 4] | onTop[(k + 3) % 4];
                const int c = cards[k][std::size_t(below[k])];
                if (at.beaters[std::size_t(c)] & others) {
                    thrown |= bit(c);
                    if (!descend(k))
                        return false;
                    grew = true;
                }
            }
        }
    }
    return true;
}

// With no column empty, cards leave only by being thrown out, and only
// from the top, until a column is emptied. A card is out of reach while an
// ace, or a card that can never be thrown out, lies above it; a card can
// never be thrown out when each of its beaters shares its column (now or
// when dealt) or is out of reach. A column holding such a card or an ace
// can never be emptied. When that holds for every column, nothing moves
// again: returns how many cards are then lost (out of reach or never
// thrown out), or -1 when a column might still be emptied. `stuck` gets
// the cards that cannot be thrown out before then.
int lostForGood(const Position &at, Mask &stuck)
{
    std::array<Mask, 4> home{}; // each column's cards, now and to come
    for (int k = 0; k < 4; ++k)
        home[std::size_t(k)] =
            at.cards[std::size_t(k)] | at.toCome[std::size_t(at.dealt)][std::size_t(k)];
    Mask outOfReach = 0;
    for (bool grew = true; grew;) {
        outOfReach = 0;
        for (int k = 0; k < 4; ++k) {
            int i = at.len[std::size_t(k)] - 1;
            while (i >= 0 && !((Aces | stuck) >> at.col[std::size_t(k)][std::size_t(i)] & 1))
                --i;
            while (--i >= 0)
                outOfReach |= bit(at.col[std::size_t(k)][std::size_t(i)]);
        }
        grew = false;
        for (int k = 0; k < 4; ++k) {
            const Mask others = at.alive & ~home[std::size_t(k)] & ~outOfReach;
            const Mask candidates = home[std::size_t(k)] & ~Aces & ~stuck & ~at.marked;
            for (int suit = 0; suit < 4; ++suit) {
                const Mask beaters = others & Suit << suit;
                if (beaters & bit(suit))
                    continue; // the ace beats them all
                // Cards of the suit above the highest beater (bits rise with rank).
                const Mask above =
                    beaters ? ~((bit(63 - std::countl_zero(beaters)) << 1) - 1) : ~Mask(0);
                const Mask found = candidates & Suit << suit & above;
                if (found) {
                    stuck |= found;
                    grew = true;
                }
            }
        }
    }
    for (int k = 0; k < 4; ++k) {
        if ((at.cards[std::size_t(k)] & (Aces | stuck)) == 0)
            return -1; // this column might still be emptied
    }
    return std::popcount((stuck | outOfReach) & ~Aces & ~at.marked);
}

// Aces are never thrown out, and an ace above another card must be moved
// away into an empty column, where it stays at the bottom for good. So a
// column takes in at most one such ace, and a column can be emptied only
// once the aces in it are gone: an empty column, or one with no ace,
// takes in an ace; a column with aces above its bottom card takes one in
// once its own have gone. Taking those columns fewest aces first moves
// the most. Before any column is empty, cards leave only by being thrown
// out: the first ace then needs an empty column or one that `clearable`
// says can be emptied that way.
bool acesCanBeMoved(const Position &at, const std::array<bool, 4> &clearable)
{
    int free = 0, first = 0, stranded = 0; // stranded: aces above an ace at the bottom
    std::array<int, 4> waiting{};          // aces above a non-ace bottom card, per column
    int columnsWaiting = 0;
    for (int k = 0; k < 4; ++k) {
        int bottom = -1, above = 0;
        bool nonAceBelow = false;
        for (int i = 0; i < at.len[std::size_t(k)]; ++i) {
            const int code = at.col[std::size_t(k)][std::size_t(i)];
            if (at.isMarked(code))
                continue;
            if (bottom < 0)
                bottom = code;
            if (!isAce(code))
                nonAceBelow = true;
            else if (nonAceBelow)
                ++above;
        }
        if (bottom < 0) {
            ++free;
            ++first;
        } else if (isAce(bottom)) {
            stranded += above;
        } else if (above > 0) {
            waiting[std::size_t(columnsWaiting++)] = above;
        } else {
            ++free;
            first += clearable[std::size_t(k)] ? 1 : 0;
        }
    }
    if ((columnsWaiting > 0 || stranded > 0) && first == 0)
        return false;
    for (int w = 1; w < columnsWaiting; ++w) { // fewest first
        for (int v = w; v > 0 && waiting[std::size_t(v - 1)] > waiting[std::size_t(v)]; --v)
            std::swap(waiting[std::size_t(v - 1)], waiting[std::size_t(v)]);
    }
    for (int w = 0; w < columnsWaiting; ++w) {
        if (free < waiting[std::size_t(w)])
            return false;
        free += 1 - waiting[std::size_t(w)];
    }
    return free >= stranded;
}

// For a win, a card c whose beaters still in play all lie below it in its
// column k must leave k by a move (none of them can lie on top of another
// column while c lies above them), so at some moment c is on top of k and
// another column is empty. Until then no card below c in k has been on
// top. So every card above c in k that is an ace, or whose beaters in play
// all lie below c, has been moved into an empty column and is still on the
// board: each lies at the bottom of a column of its own. And each other
// column that holds an ace, or a card whose beaters in play all lie below
// c in k, still holds it or has it at the bottom of a column of its own.
// These columns, k and the empty one all differ (a column never emptied
// holds its cards of now; the others each have the card named at the
// bottom), so they are four at most.
bool roomToMoveEveryCardAboveItsBeaters(const Position &at)
{
    for (std::size_t k = 0; k < 4; ++k) {
        const int n = at.len[k];
        Mask below = 0;
        for (int i = 0; i < n; ++i) {
            const int c = at.col[k][std::size_t(i)];
            const bool mustMove = !isAce(c) && !at.isMarked(c) &&
                                  (at.beaters[std::size_t(c)] & at.alive & ~below) == 0;
            if (mustMove) {
                // Held by c: an ace, or a card not marked beaten only below c.
                auto heldBy = [&](int code) {
                    return isAce(code) || (!at.isMarked(code) && (at.beaters[std::size_t(code)] &
                                                                  at.alive & ~below) == 0);
                };
                int columns = 2; // k, and the empty one
                for (int j = i + 1; j < n; ++j)
                    columns += heldBy(at.col[k][std::size_t(j)]);
                for (std::size_t h = 0; h < 4; ++h) {
                    if (h == k)
                        continue;
                    for (int j = 0; j < at.len[h]; ++j) {
                        if (heldBy(at.col[h][std::size_t(j)])) {
                            ++columns;
                            break;
                        }
                    }
                }
                if (columns > 4)
                    return false;
            }
            below |= bit(c);
        }
    }
    return true;
}

} // namespace

// While no column is empty, cards leave the board only by being thrown out
// (a marked card counts as thrown out already), so a card is on top just
// when every card above it is gone, and the cards above a column's present
// ones are those the deals still bring to it, one a deal. A card can be
// thrown out only while one of its beaters lies on top of another column.
// So the cards that can be thrown out by the end of the t-th time between
// two deals from now (after the last deal, for good) lie in the smallest
// set T(t) that holds T(t - 1) and every card that can lie on top in that
// time together with a beater on another column, all cards above each of
// the two that have come by then being in T(t). Whatever the line, its
// n-th throw-out is of such a card once its first n - 1 are in their
// sets, so a line that has emptied no column has thrown out cards of
// these sets only; and when no column can be empty in any of these times
// (some card that has come to it stays outside T(t)), no line ever empties
// one, and the score can rise by the size of the last T at most. Returns
// that, or -1 when a column might be emptied. A beater may have been
// thrown out before: the sets may be larger than needed, never smaller.
int MostStillThrownOut(const Position &at)
{
    auto cardAt = [&at](int k, int i) { return at.cardFromHere(k, i); };
    Mask thrown = at.marked;
    if (!closeThrownOut(at, cardAt, at.len, at.stockLeft / 4, thrown))
        return -1;
    return std::popcount(thrown & ~at.marked);
}

// The closure of MostStillThrownOut once a column might be emptied and
// moves come into play. "Standing" below is a card outside the set T
// being worked out (never thrown out, once T is complete), a "blocked"
// column one holding a standing card.
//  - A card enters a column other than by a deal only by a move into an
//    empty column, so within one time between deals a column is either
//    what it held at the start of the time less some cards off its top,
//    or one card moved in. So a standing card held at the start stays in
//    its column or sits alone in one of its own, and the blocked columns
//    never fall below their number at the start of the time; a deal
//    blocks no fewer. So at every moment of time t at least B(t)
//    columns are blocked: the most of those holding a standing card now
//    and, for each time up to t, those its deal gives a standing card.
//  - A card x on top of column k in time t has every standing card that
//    lay above it in k at the start of the time alone in a column of its
//    own, none of them one of those standing cards' columns or k: at
//    most 4 - B(t) of them. The standing cards above x that were there
//    at the start are those dealt by then that had not been moved before
//    (a card moved before was on top in an earlier time while a column
//    could be empty: `moved`, counted loosely). And the standing cards
//    above x all lie in other columns, at their bottoms: at most three.
//  - A card moved in time u lies at the bottom of a column, under what
//    that column is dealt later: it is on top again in time t only once
//    some column's cards dealt after u have gone (thrown out or moved).
//  - A card is thrown out while on top with a beater on top of another
//    column; before any column can be empty, both lie in their own.
// Each card a line ever has on top or throws out meets these rules by
// the time it does, so T holds every card a line throws out; the sets
// may be larger than needed, never smaller. Stops once more than
// `enough` are found.
int MostThrownOutWithMoves(const Position &at, int enough)
{
    const int times = at.stockLeft / 4;
    std::array<std::array<std::int8_t, 64>, 4> cards; // each column from its bottom
    const std::array<int, 4> &height = at.len;
    for (std::size_t k = 0; k < 4; ++k) {
        for (int i = 0; i < height[k] + times; ++i)
            cards[k][std::size_t(i)] = std::int8_t(at.cardFromHere(int(k), i));
    }
    std::array<Mask, 13> dealt{}; // the four cards of each deal from now, by time
    for (int u = 1; u <= times; ++u) {
        for (std::size_t k = 0; k < 4; ++k)
            dealt[std::size_t(u)] |= bit(cards[k][std::size_t(height[k] + u - 1)]);
    }
    // Each column by place, a bit per index from the bottom: the cards
    // below each index, the place of each card, the places whose cards
    // are not thrown out.
    std::array<std::array<Mask, 65>, 4> below;
    std::array<std::uint8_t, 52> columnOf{}, indexOf{};
    std::array<Mask, 4> standingAt{};
    for (std::size_t k = 0; k < 4; ++k) {
        below[k][0] = 0;
        for (int i = 0; i < height[k] + times; ++i) {
            const int code = cards[k][std::size_t(i)];
            below[k][std::size_t(i + 1)] = below[k][std::size_t(i)] | bit(code);
            columnOf[std::size_t(code)] = std::uint8_t(k);
            indexOf[std::size_t(code)] = std::uint8_t(i);
            if (!at.isMarked(code))
                standingAt[k] |= bit(i);
        }
    }
    // The index of the n-th highest bit of `at`, 0 when it has fewer.
    auto nthFromTop = [](Mask places, int n) {
        for (; n > 1 && places; --n)
            places &= ~(Mask(1) << (63 - std::countl_zero(places)));
        return places ? 63 - std::countl_zero(places) : 0;
    };
    Mask thrown = at.marked, moved = 0;
    int found = 0;
    std::array<Mask, 13> onTopWhileMoving{}; // per time, on top while a column could be empty
    bool moves = false;                      // a column could be empty at some time so far
    for (int t = 0; t <= times; ++t) {
        // Per column and earlier time u, the cards dealt to it after u up to t.
        std::array<std::array<Mask, 13>, 4> dealtSince{};
        for (std::size_t h = 0; h < 4; ++h) {
            for (int u = t - 1; u >= 0; --u)
                dealtSince[h][std::size_t(u)] =
                    dealtSince[h][std::size_t(u + 1)] | bit(cards[h][std::size_t(height[h] + u)]);
        }
        Mask movedBefore = 0; // on top while moving in an earlier time
        for (int u = 0; u < t; ++u)
            movedBefore |= onTopWhileMoving[std::size_t(u)];
        std::array<Mask, 4> movedBeforeAt{};
        for (Mask m = movedBefore; m; m &= m - 1) {
            const auto code = std::size_t(std::countr_zero(m));
            movedBeforeAt[columnOf[code]] |= bit(indexOf[code]);
        }
        for (bool grew = true; grew;) {
            grew = false;
            int blocked = 0;
            for (std::size_t k = 0; k < 4; ++k)
                blocked += (at.cards[k] & ~thrown) != 0;
            moves = moves || blocked < 4;
            for (int u = 1; u <= t; ++u)
                blocked = std::max(blocked, std::popcount(dealt[std::size_t(u)] & ~thrown));
            const int spare = 4 - blocked;
            Mask onTop = 0;
            for (int u = 0; u < t; ++u) {
                for (std::size_t h = 0; h < 4; ++h) {
                    if ((dealtSince[h][std::size_t(u)] & ~(thrown | moved)) == 0) {
                        onTop |= onTopWhileMoving[std::size_t(u)]; // uncovered again
                        break;
                    }
                }
            }
            const Mask resurfaced = onTop;
            // On top of their own column: down from the top, as long as at
            // most three standing cards, and at most `spare` of them there
            // since the start of the time, lie above.
            std::array<Mask, 4> inPlace{};
            for (std::size_t k = 0; k < 4; ++k) {
                const auto top = std::size_t(height[k] + t);
                const Mask standingHere = standingAt[k] & ((Mask(1) << top) - 1);
                const int lowest =
                    std::max(nthFromTop(standingHere, 4),
                             nthFromTop(standingHere & ~movedBeforeAt[k], spare + 1));
                inPlace[k] = below[k][top] & ~below[k][std::size_t(lowest)];
                onTop |= inPlace[k];
            }
            if (spare > 0 && (onTop & ~onTopWhileMoving[std::size_t(t)])) {
                onTopWhileMoving[std::size_t(t)] |= onTop;
                moved |= onTop;
                grew = true;
            }
            // Enough found: the caller asks only whether there are more.
            auto throwOut = [&](Mask candidates, Mask beaters) {
                for (; candidates && found <= enough; candidates &= candidates - 1) {
                    const int c = std::countr_zero(candidates);
                    if (at.beaters[std::size_t(c)] & beaters & ~bit(c)) {
                        thrown |= bit(c);
                        standingAt[columnOf[std::size_t(c)]] &= ~bit(indexOf[std::size_t(c)]);
                        ++found;
                        grew = true;
                    }
                }
            };
            for (std::size_t k = 0; k < 4; ++k)
                throwOut(inPlace[k] & ~thrown, moves ? onTop : onTop & ~inPlace[k]);
            throwOut(resurfaced & ~thrown, onTop);
            if (found > enough)
                return found;
        }
    }
    return found;
}

// Once a deal is made, the cards it and the later deals bring are all a
// line has to go by, whatever lies below them: the closure above, run on
// those cards alone, holds when no column's share of them can all be
// thrown out (then no column is ever empty again, and what lies below
// never comes to the top), and the cards of theirs outside the last T
// stay on the board for good. So no line from here scores more than 52
// less the aces, the cards of a stock too short to deal and the most such
// cards, over the deals still to come.
// Unlike the bounds above it holds for every position the search
// reaches from here, and is worked out once.
int MostEverThrownOut(const Position &at)
{
    const int deals = at.stockLeft / 4;
    const std::size_t next = at.stock.size() - std::size_t(at.stockLeft);
    int most = 52 - at.neverDealt - std::popcount(at.alive & Aces);
    for (int first = 0; first < deals; ++first) {
        auto cardAt = [&](int k, int i) {
            return at.stock[next + std::size_t(4 * (first + i) + k)];
        };
        Mask thrown = 0;
        if (!closeThrownOut(at, cardAt, {1, 1, 1, 1}, deals - first - 1, thrown))
            continue;
        const auto &toCome = at.toCome[std::size_t(at.dealt + first)];
        const Mask dealt = toCome[0] | toCome[1] | toCome[2] | toCome[3];
        most = std::min(most, 52 - at.neverDealt - std::popcount(at.alive & Aces) -
                                  std::popcount(dealt & ~thrown & ~Aces));
    }
    return most;
}

// 48 less the cards that can never be thrown out. Marked cards never
// stand in the way (they can be taken off when on top) and still beat
// what they beat. 47 when the aces, or the cards above all their beaters,
// cannot all be moved out of the way.
int ScoreBoundByStuckCards(const Position &at)
{
    bool anyEmpty = false;
    for (int k = 0; k < 4; ++k)
        anyEmpty = anyEmpty || at.allMarked(k);
    Mask stuck = 0;
    std::array<bool, 4> clearable{true, true, true, true};
    if (!anyEmpty) {
        const int lost = lostForGood(at, stuck);
        if (lost >= 0)
            return 48 - lost;
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < at.len[std::size_t(k)]; ++i) {
                if (stuck >> at.col[std::size_t(k)][std::size_t(i)] & 1)
                    clearable[std::size_t(k)] = false;
            }
        }
    }
    return acesCanBeMoved(at, clearable) && roomToMoveEveryCardAboveItsBeaters(at) ? 48 : 47;
}

// A bound on the best score: the least of those below. The first is the
// closer one and the quicker; when it finds a column that might be
// emptied, the one that allows for moves takes its place. When that
// happens, lostForGood finds a column that might be emptied too (a card
// it finds stuck, or an ace, is never among the cards that can be thrown
// out, so a column holding one is never emptied), and the last comes to
// 47 or 48: worth asking only when nothing but a win would do.
int UpperBound(const Position &at, int best)
{
    const int more = MostStillThrownOut(at);
    if (more >= 0 && at.score() + more <= best)
        return at.score() + more;
    if (more < 0) {
        // With one deal to come, it often cuts, and once the stock is out
        // too on some deals; with eight and more it seldom does, but then
        // it cuts away a large part of the deal. Between them it hardly
        // ever does and costs more time than it saves.
        const int deals = at.stockLeft / 4;
        const int withMoves =
            deals <= 1 || deals >= 8
                ? std::min(48, at.score() + MostThrownOutWithMoves(at, best - at.score()))
                : 48;
        if (withMoves <= best || best < 47)
            return withMoves;
        return std::min(withMoves, ScoreBoundByStuckCards(at));
    }
    const int byAces = ScoreBoundByStuckCards(at);
    return std::min(byAces, at.score() + more);
}

} // namespace solver
