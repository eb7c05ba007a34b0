// SPDX-License-Identifier: GPL-3.0-or-later
// The exact solver: the best score a deal allows when the stock's order is
// known.
//
// The score never goes down, so the best score is the highest score among the
// positions the deal can reach: the search walks every reachable position once
// (a set of the positions seen stops it going round in circles, as moving a
// lone card between empty columns can), and leaves out the positions that
// cannot beat the best score found so far (see upperBound).
//
// Deferred throw-outs. A beaten top card stays beaten until the next deal
// (the highest top card of a suit cannot be thrown out, and a move keeps it on
// top), and whether to throw it out now or keep it as a beater for later is
// what makes the search large. So the search does not choose: a top card
// beaten by an unmarked top card is *marked*, and stays on the board. A marked
// card counts as thrown out, and the line of play throws it out at the moment
// it was marked, unless the search later *uses* it: as the beater of another
// card, by moving it, or by letting it keep a column from being empty when a
// move looks for the first empty column. A use takes the mark away (the line
// then kept the card). Taking a marked top card off the board is a move of its
// own, worth making only to lay bare the card below (or an empty column) and
// use that before the next deal; a deal is left out while a card laid bare
// that way has not been used, as keeping the marked card instead reaches the
// same position with a card more to spare.
//
// More marks never do worse. A position stands for every board its line
// could have left, each marked card thrown out when it was marked or kept.
// Take two positions with the same cards, bottoms, deals and bare columns,
// the first with every mark of the second and more: keeping the cards only
// the first has marked leaves it the board of the second, with the same deals
// to come and the same columns still to use, so every line of the second is
// one of the first and scores at least as much there (a card only the first
// has marked counts as thrown out unless the line uses it). Fewer columns
// laid bare never do worse either: a bare column only holds back the next
// deal, and once the stock is out it holds back nothing. So once the first
// has been searched, the second need not be when every column laid bare in
// the first is laid bare in the second too (PositionSet::covers).
//
// A card outranked from now to the end is of no more use. Within one time
// between deals the highest top card of a suit never goes down: a top card
// leaves only by being thrown out, beaten by a higher one on top, or by a
// move, which keeps it on top. So once a higher card of its suit lies on top
// (one not marked, so on the board in every line the position stands for),
// a card is outranked for the rest of the time, and so it is from a deal on
// whenever the deal brings a higher card of its suit. A marked card
// outranked now and in every time still to come beats nothing that a card on
// top could not beat then instead, so throwing it out when it was marked does
// as well as any use of it: under the relaxed rules, where a card kept only
// to hold a column never matters, it comes off as soon as it is on top and
// counts as gone below it; under the real rules once the stock is out, when
// which column a move takes no longer matters either.
//
// The relaxed rules let a move take a card into any empty column, not only
// the first. Every line of the real rules is one of theirs, so a deal they
// cannot win is lost, and their best score bounds the real one. Under them a
// marked card that can never be of use only stands in the way, so it is taken
// off once on top and counts as gone below it; under the real rules such a
// card may still steer a move past its column, which is why those keep the
// choice. The relaxed search goes first: it settles more deals in fewer
// positions, and its lines mostly keep to the real rules (they are played
// through them to check).
//
// Cards reach a column in two ways: a deal puts one on top, and a move puts
// one into an empty column, where it lies at the bottom. So every card above a
// column's bottom card lies on the column it was dealt to, in the order it was
// dealt, and the cards on the board, the marked ones, the number of deals made
// and the four bottom cards name the position.

#include "solver.h"

#include "players.h"
#include "positionset.h"

#include "cards.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Mask = std::uint64_t; // a bit per card code

constexpr Mask Aces = 0xF; // codes 0..3; never thrown out
constexpr Mask Suit = 0x1111111111111; // the clubs; shifted, any suit

constexpr Mask bit(int code)
{
    return Mask(1) << code;
}

bool isAce(int code)
{
    return code / 4 == 0;
}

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

using positions::Key;
using positions::PositionSet;

// A step of the search's line, turned into the player's actions at the end.
struct Event {
    enum Kind { Mark, Unmark, Remove, Move, Deal } kind;
    int column; // 0..3
    int code;   // the card marked, unmarked or removed
};

class Search
{
public:
    // Looks for a score above `floor`. Under the relaxed rules a move may
    // take a card into any empty column, not only the first (see visit).
    Search(const Game &game, std::uint64_t budget, int floor, bool relaxed = false,
           const std::function<bool()> *keepGoing = nullptr, int ceiling = 48)
        : m_budget(budget), m_relaxed(relaxed), m_keepGoing(keepGoing), m_ceiling(ceiling),
          m_best(floor)
    {
        for (int k = 0; k < 4; ++k) {
            for (int code : game.column(k + 1))
                push(k, code);
        }
        // A deal takes four cards or none: the last one to three cards of a
        // stock set by hand never come out, and are never thrown out.
        const std::size_t dealt = game.Stock.size() / 4 * 4;
        m_stock.assign(game.Stock.begin(), game.Stock.begin() + std::ptrdiff_t(dealt));
        m_stockLeft = int(m_stock.size());
        m_neverDealt = int(game.Stock.size() - dealt);
        m_alive = m_board;
        for (int code : m_stock)
            m_alive |= bit(code);
        for (int code = 0; code < 52; ++code)
            m_beaters[std::size_t(code)] = beatersOf(code);
        // What each column is still to be dealt, from each deal on.
        m_toCome.assign(std::size_t(m_stockLeft / 4 + 1), {});
        for (int d = m_stockLeft / 4 - 1; d >= 0; --d) {
            m_toCome[std::size_t(d)] = m_toCome[std::size_t(d) + 1];
            for (int k = 0; k < 4; ++k)
                m_toCome[std::size_t(d)][std::size_t(k)] |= bit(m_stock[std::size_t(4 * d + k)]);
        }
        m_ceiling = std::min(m_ceiling, mostEverThrownOut());
        // The cards each of the last r deals brings a higher card of their
        // suit for; with none to come, every card but the aces.
        const int deals = m_stockLeft / 4;
        m_outrankedByEveryDeal.assign(std::size_t(deals + 1), ((Mask(1) << 52) - 1) & ~Aces);
        for (int r = 1; r <= deals; ++r) {
            Mask outranked = 0;
            for (std::size_t i = m_stock.size() - std::size_t(4 * r), n = i + 4; i < n; ++i) {
                for (int code = 0; code < 52; ++code)
                    outranked |= (m_beaters[std::size_t(code)] >> m_stock[i] & 1) << code;
            }
            m_outrankedByEveryDeal[std::size_t(r)] =
                m_outrankedByEveryDeal[std::size_t(r - 1)] & outranked;
        }
    }

    // The best score found above the floor, or the floor.
    int run()
    {
        settle();
        visit();
        return best();
    }

    // Once the budget is used up, the search may go on for `more` positions
    // asking only whether 48 can be had. The positions kept by then have
    // been searched for every score above the best found, so for 48 too;
    // the rest of the walk leaves out every position that cannot reach 48.
    void lookForAWinPastTheBudget(std::uint64_t more) { m_winBudget = more; }

    int best() const { return m_winOnly && m_best < 48 ? m_bestFound : m_best; }
    int ceiling() const { return m_ceiling; }

    // The search went through every position it had to.
    bool settled() const
    {
        return m_best >= m_ceiling || (!m_winOnly && !m_stopped && m_seen.size() < m_budget);
    }
    // It went through every position a win could come from.
    bool winSettled() const
    {
        return m_best >= m_ceiling || (!m_stopped && (m_ceiling < 48 || m_seen.size() < m_budget));
    }
    std::uint64_t states() const { return m_seen.size(); }
    // Frees the positions kept once the search is over, for the next one.
    void forgetPositions() { m_seen.release(); }

    // The player's actions to the best score, when one above the floor was
    // found: a marked card is thrown out when it was marked, unless a later
    // use took the mark away.
    std::vector<Action> bestLine() const
    {
        std::vector<Action> line;
        const std::vector<Event> &events = m_bestEvents;
        for (std::size_t i = 0; i < events.size(); ++i) {
            const Event &e = events[i];
            if (e.kind == Event::Move)
                line.push_back({Action::Move, e.column + 1});
            else if (e.kind == Event::Deal)
                line.push_back({Action::Deal, 0});
            else if (e.kind == Event::Mark) {
                bool kept = false;
                for (std::size_t j = i + 1; j < events.size(); ++j) {
                    if (events[j].code == e.code && events[j].kind != Event::Move &&
                        events[j].kind != Event::Deal) {
                        kept = events[j].kind == Event::Unmark;
                        break;
                    }
                }
                if (!kept)
                    line.push_back({Action::Discard, e.column + 1});
            }
        }
        return line;
    }

private:
    // What a step changes besides the cards themselves.
    struct Saved {
        Mask marked;
        int bare;
        std::size_t events;
        std::size_t takenOff;
    };
    Saved save() const { return {m_marked, m_bare, m_events.size(), m_takenOff.size()}; }
    void restore(const Saved &s)
    {
        while (m_takenOff.size() > s.takenOff) {
            const auto [k, code] = m_takenOff.back();
            m_takenOff.pop_back();
            putBack(k, code);
        }
        m_marked = s.marked;
        m_bare = s.bare;
        m_events.resize(s.events);
    }

    void push(int k, int code)
    {
        m_col[std::size_t(k)][std::size_t(m_len[std::size_t(k)]++)] = std::int8_t(code);
        m_board |= bit(code);
        m_cards[std::size_t(k)] |= bit(code);
    }

    int pop(int k)
    {
        const int code = m_col[std::size_t(k)][std::size_t(--m_len[std::size_t(k)])];
        m_board &= ~bit(code);
        m_cards[std::size_t(k)] &= ~bit(code);
        return code;
    }

    int top(int k) const
    {
        const int n = m_len[std::size_t(k)];
        return n ? m_col[std::size_t(k)][std::size_t(n - 1)] : -1;
    }

    // Takes column k's top card, a marked one, off the board; returns it.
    int takeOff(int k)
    {
        const int code = pop(k);
        m_alive &= ~bit(code);
        m_marked &= ~bit(code);
        m_events.push_back({Event::Remove, k, code});
        return code;
    }

    // Undoes takeOff, but for the mark (restore brings the marks back).
    void putBack(int k, int code)
    {
        push(k, code);
        m_alive |= bit(code);
    }

    bool marked(int code) const { return m_marked >> code & 1; }
    bool beats(int beater, int code) const { return m_beaters[std::size_t(code)] >> beater & 1; }

    void mark(int k, int code)
    {
        m_marked |= bit(code);
        m_events.push_back({Event::Mark, k, code});
    }

    void unmark(int k, int code)
    {
        m_marked &= ~bit(code);
        m_bare &= ~(1 << k);
        m_events.push_back({Event::Unmark, k, code});
    }

    // Thrown out, or marked and so as good as thrown out.
    int score() const
    {
        return 52 - std::popcount(m_board) - m_stockLeft - m_neverDealt + std::popcount(m_marked);
    }

    // Under the relaxed rules a marked card that can never be of use is as
    // good as thrown out wherever it lies: it comes off as soon as it comes
    // to the top (settle), and nothing uses it before. So the key leaves out
    // such cards, and positions that differ only in them are one. A key is
    // made of a settled position only, where none of them lies on top.
    Key key() const
    {
        const Mask gone = m_relaxed ? uselessMarked() | outrankedToTheEnd() : 0;
        std::uint32_t bottoms = 0;
        for (int k = 0; k < 4; ++k) {
            const auto &col = m_col[std::size_t(k)];
            int i = 0;
            while (i < m_len[std::size_t(k)] && (gone >> col[std::size_t(i)] & 1))
                ++i;
            bottoms = bottoms * 53 +
                      std::uint32_t(i < m_len[std::size_t(k)] ? col[std::size_t(i)] : 52);
        }
        return {m_board & ~gone, m_marked & ~gone, bottoms, m_dealt, m_stockLeft > 0 ? m_bare : 0};
    }

    int firstEmptyOther(int k) const
    {
        for (int j = 0; j < 4; ++j) {
            if (j != k && m_len[std::size_t(j)] == 0)
                return j;
        }
        return -1;
    }

    bool allMarked(int k) const { return (m_cards[std::size_t(k)] & ~m_marked) == 0; }

    // Marks every top card beaten by an unmarked top card. Marking a card
    // leaves every other card as beaten as it was (what beat the marked card
    // beats all it beat), so one pass does.
    void markBeaten()
    {
        for (int k = 0; k < 4; ++k) {
            const int t = top(k);
            if (t < 0 || marked(t))
                continue;
            if (const int beaters = unmarkedBeatersOf(k)) {
                m_bare &= ~beaters; // a card laid bare is used as a beater
                mark(k, t);
                m_bare &= ~(1 << k);
            }
        }
    }

    // The columns (a bit each) whose top card, not marked, beats column k's.
    int unmarkedBeatersOf(int k) const
    {
        const int t = top(k);
        int columns = 0;
        for (int j = 0; j < 4; ++j) {
            const int other = top(j);
            if (j != k && t >= 0 && other >= 0 && !marked(other) && beats(other, t))
                columns |= 1 << j;
        }
        return columns;
    }

    // Brings the position to rest after a step: marks what is beaten and,
    // under the relaxed rules, takes off at once every marked top card that
    // can never be of use (uselessMarked, and those outranked to the end).
    // Such a card only stands in the way: a line that keeps it does no better
    // than the same line without it. Once the stock is out, the real rules
    // take off those outranked to the end as well.
    void settle()
    {
        markBeaten();
        if (!m_relaxed && m_stockLeft > 0)
            return;
        for (int k; (k = firstUselessMarkedTop()) >= 0;) {
            m_takenOff.push_back({k, takeOff(k)});
            markBeaten();
        }
    }

    bool anyColumnEmpty() const
    {
        return m_len[0] == 0 || m_len[1] == 0 || m_len[2] == 0 || m_len[3] == 0;
    }

    // Taking a marked top card off, using a marked card, dealing: how many
    // of these steps there are, counted up to two.
    int stepsWithoutMoves() const
    {
        int steps = m_stockLeft > 0 && m_bare == 0 ? 1 : 0;
        for (int k = 0; k < 4 && steps < 2; ++k) {
            const int t = top(k);
            if (t >= 0 && marked(t)) {
                ++steps;
                continue;
            }
            for (int j = 0; j < 4 && t >= 0; ++j) {
                const int beater = top(j);
                if (j != k && beater >= 0 && marked(beater) && beats(beater, t))
                    ++steps;
            }
        }
        return steps;
    }

    void visit()
    {
        if (m_best >= m_ceiling || m_stopped)
            return;
        if (m_seen.size() >= m_budget && !lookOnlyForAWin())
            return;
        const int s = score();
        if (s > m_best) {
            m_best = s;
            m_bestEvents = m_events;
            if (s >= m_ceiling)
                return;
        }
        // Only a move can lead back to a position: a deal and taking a card
        // off leave fewer cards to come or on the board, and using a marked
        // card either marks more cards or swaps a mark for one on a lower card
        // of the same suit. So a position with no move and at most one step
        // need not be kept: met again, it takes that step again, to a
        // position that is kept or leads on to one. A position met again is
        // found in the set before its bound is worked out.
        const bool keep = anyColumnEmpty() || stepsWithoutMoves() > 1;
        const Key here = keep ? key() : Key{};
        if (keep && m_seen.covers(here))
            return;
        // A position the bound leaves out is not kept: reached again, it is
        // left out again (the best score only rises), and the set stays smaller.
        // A position not kept has one step at most, and the bound is asked
        // instead at the first kept position down that step's path: the
        // bounds cost more than the steps, and seldom cut there.
        if (keep && upperBound() <= m_best)
            return;
        if (keep)
            m_seen.insert(here);
        if ((m_seen.size() & 0xFFF) == 0 && m_keepGoing && *m_keepGoing && !(*m_keepGoing)()) {
            m_stopped = true;
            return;
        }

        // Take a marked top card off, laying bare the card below.
        for (int k = 0; k < 4; ++k) {
            const int t = top(k);
            if (t < 0 || !marked(t))
                continue;
            const Saved saved = save();
            takeOff(k);
            m_bare |= 1 << k;
            settle();
            visit();
            restore(saved);
            putBack(k, t);
        }
        // Mark an unmarked top card beaten only by marked ones, using one.
        for (int k = 0; k < 4; ++k) {
            const int t = top(k);
            if (t < 0 || marked(t))
                continue;
            for (int j = 0; j < 4; ++j) {
                const int beater = top(j);
                if (j == k || beater < 0 || !marked(beater) || !beats(beater, t))
                    continue;
                const Saved saved = save();
                unmark(j, beater);
                mark(k, t);
                m_bare &= ~(1 << k);
                settle();
                visit();
                restore(saved);
            }
        }
        // Move a top card into the first other empty column. A column holding
        // only marked cards would be empty had they been thrown out; one that
        // comes before the target keeps its top card, so the move lands where
        // it lands here. The relaxed rules try every empty column (all alike
        // once the stock is out) and need no such care.
        for (int k = 0; k < 4; ++k) {
            const int first = m_len[std::size_t(k)] ? firstEmptyOther(k) : -1;
            for (int to = first; to >= 0 && to < 4; ++to) {
                if (to != first && (!m_relaxed || m_stockLeft == 0))
                    break;
                if (to != k && m_len[std::size_t(to)] == 0)
                    move(k, to);
            }
        }
        if (m_stockLeft > 0 && m_bare == 0) {
            const Saved saved = save();
            const std::size_t first = m_stock.size() - std::size_t(m_stockLeft);
            for (int k = 0; k < 4; ++k)
                push(k, m_stock[first + std::size_t(k)]);
            m_stockLeft -= 4;
            ++m_dealt;
            m_events.push_back({Event::Deal, 0, 0});
            settle();
            visit();
            restore(saved);
            --m_dealt;
            m_stockLeft += 4;
            for (int k = 3; k >= 0; --k)
                pop(k);
        }
    }

    void move(int k, int to)
    {
        const Saved saved = save();
        if (!m_relaxed) {
            for (int i = 0; i < to; ++i) {
                if (i != k && allMarked(i))
                    unmark(i, top(i));
            }
        }
        const int t = pop(k);
        if (marked(t))
            unmark(k, t);
        push(to, t);
        m_bare &= ~(1 << k | 1 << to);
        m_events.push_back({Event::Move, k, t});
        settle();
        visit();
        restore(saved);
        push(k, pop(to));
    }

    // At the end of the budget: goes on, looking only for 48, when asked to
    // and while 48 may still be had.
    bool lookOnlyForAWin()
    {
        if (m_winOnly || m_winBudget == 0 || m_ceiling < 48)
            return false;
        m_winOnly = true;
        m_bestFound = m_best;
        m_best = 47;
        m_budget += m_winBudget;
        return true;
    }

    // A column whose top card is a marked one of no use, or -1.
    int firstUselessMarkedTop() const
    {
        const Mask useless = (m_relaxed ? uselessMarked() : 0) | outrankedToTheEnd();
        const Mask later = m_outrankedByEveryDeal[std::size_t(m_stockLeft / 4)];
        for (int k = 0; k < 4; ++k) {
            const int t = top(k);
            if (t < 0 || !marked(t))
                continue;
            if ((useless >> t & 1) || ((later >> t & 1) && unmarkedBeatersOf(k)))
                return k; // of no use, or outranked now and in every time to come
        }
        return -1;
    }

    // The marked cards outranked from the deal that began this time to the
    // end: each deal from it on brings a higher card of their suit.
    Mask outrankedToTheEnd() const
    {
        if (m_dealt == 0)
            return 0; // this time began before the search
        return m_marked & m_outrankedByEveryDeal[std::size_t(m_stockLeft / 4 + 1)];
    }

    // The marked cards that can never be of use: of each suit, the lowest
    // card still in play when it is marked (it beats nothing), and each marked
    // card above it that has only such cards left to beat. None of them is
    // used again: using a marked card means beating an unmarked one.
    Mask uselessMarked() const
    {
        Mask useless = 0;
        for (int suit = 0; suit < 4; ++suit) {
            for (Mask inPlay = m_alive & ~Aces & Suit << suit; inPlay; inPlay &= inPlay - 1) {
                const int code = std::countr_zero(inPlay);
                if (!marked(code))
                    break;
                useless |= bit(code);
            }
        }
        return useless;
    }

    // Column k from its bottom: its cards now, then one card a deal.
    int cardFromHere(int k, int i) const
    {
        const int n = m_len[std::size_t(k)];
        return i < n ? int(m_col[std::size_t(k)][std::size_t(i)])
                     : m_stock[m_stock.size() - std::size_t(m_stockLeft) +
                               std::size_t(4 * (i - n) + k)];
    }

    // A bound on the best score: the least of those below. The first is the
    // closer one and the quicker; when it finds a column that might be
    // emptied, the one that allows for moves takes its place. When that
    // happens, lostForGood finds a column that might be emptied too (a card
    // it finds stuck, or an ace, is never among the cards that can be thrown
    // out, so a column holding one is never emptied), and the last comes to
    // 47 or 48: worth asking only when nothing but a win would do.
    int upperBound() const
    {
        const int more = mostStillThrownOut();
        if (more >= 0 && score() + more <= m_best)
            return score() + more;
        if (more < 0) {
            // With one deal to come, it often cuts; with eight and more it
            // seldom does, but then it cuts away a large part of the deal.
            // Between them, and once the stock is out, it hardly ever does
            // and costs more time than it saves.
            const int deals = m_stockLeft / 4;
            const int withMoves =
                deals == 1 || deals >= 8
                    ? std::min(48, score() + mostThrownOutWithMoves(m_best - score()))
                    : 48;
            if (withMoves <= m_best || m_best < 47)
                return withMoves;
            return std::min(withMoves, cardsNeverThrownOut());
        }
        const int byAces = cardsNeverThrownOut();
        return std::min(byAces, score() + more);
    }

    // The closure of mostStillThrownOut once a column might be emptied and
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
    int mostThrownOutWithMoves(int enough) const
    {
        const int times = m_stockLeft / 4;
        std::array<std::array<std::int8_t, 64>, 4> cards; // each column from its bottom
        const std::array<int, 4> &height = m_len;
        for (std::size_t k = 0; k < 4; ++k) {
            for (int i = 0; i < height[k] + times; ++i)
                cards[k][std::size_t(i)] = std::int8_t(cardFromHere(int(k), i));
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
                if (!marked(code))
                    standingAt[k] |= bit(i);
            }
        }
        // The index of the n-th highest bit of `at`, 0 when it has fewer.
        auto nthFromTop = [](Mask at, int n) {
            for (; n > 1 && at; --n)
                at &= ~(Mask(1) << (63 - std::countl_zero(at)));
            return at ? 63 - std::countl_zero(at) : 0;
        };
        Mask thrown = m_marked, moved = 0;
        int found = 0;
        std::array<Mask, 13> onTopWhileMoving{}; // per time, on top while a column could be empty
        bool moves = false;                      // a column could be empty at some time so far
        for (int t = 0; t <= times; ++t) {
            // Per column and earlier time u, the cards dealt to it after u up to t.
            std::array<std::array<Mask, 13>, 4> dealtSince{};
            for (std::size_t h = 0; h < 4; ++h) {
                for (int u = t - 1; u >= 0; --u)
                    dealtSince[h][std::size_t(u)] =
                        dealtSince[h][std::size_t(u + 1)] |
                        bit(cards[h][std::size_t(height[h] + u)]);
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
                    blocked += (m_cards[k] & ~thrown) != 0;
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
                        if (m_beaters[std::size_t(c)] & beaters & ~bit(c)) {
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
    int mostStillThrownOut() const
    {
        auto cardAt = [this](int k, int i) { return cardFromHere(k, i); };
        Mask thrown = m_marked;
        if (!closeThrownOut(cardAt, m_len, m_stockLeft / 4, thrown))
            return -1;
        return std::popcount(thrown & ~m_marked);
    }

    // The closure above, for `times` times between deals from now: column k
    // holds `height[k]` cards in the first, one more in each after that
    // (cardAt(k, i) its i-th from the bottom). `thrown` starts with the
    // cards thrown out already and ends with T of the last time. False when
    // some column might be empty in one of the times. A card thrown out stays
    // in T, and what it lets through only grows, so each column's walk down
    // goes on from where it stopped; the order of the throw-outs does not
    // change the sets.
    template<typename CardAt>
    bool closeThrownOut(const CardAt &cardAt, const std::array<int, 4> &height, int times,
                        Mask &thrown) const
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
                    const Mask others =
                        onTop[(k + 1) % 4] | onTop[(k + 2) % 4] | onTop[(k + 3) % 4];
                    const int c = cards[k][std::size_t(below[k])];
                    if (m_beaters[std::size_t(c)] & others) {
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
    int mostEverThrownOut() const
    {
        const int deals = m_stockLeft / 4;
        const std::size_t next = m_stock.size() - std::size_t(m_stockLeft);
        int most = 52 - m_neverDealt - std::popcount(m_alive & Aces);
        for (int first = 0; first < deals; ++first) {
            auto cardAt = [&](int k, int i) {
                return m_stock[next + std::size_t(4 * (first + i) + k)];
            };
            Mask thrown = 0;
            if (!closeThrownOut(cardAt, {1, 1, 1, 1}, deals - first - 1, thrown))
                continue;
            const auto &toCome = m_toCome[std::size_t(m_dealt + first)];
            const Mask dealt = toCome[0] | toCome[1] | toCome[2] | toCome[3];
            most = std::min(most, 52 - m_neverDealt - std::popcount(m_alive & Aces) -
                                      std::popcount(dealt & ~thrown & ~Aces));
        }
        return most;
    }

    // 48 less the cards that can never be thrown out. Marked cards never
    // stand in the way (they can be taken off when on top) and still beat
    // what they beat.
    int cardsNeverThrownOut() const
    {
        bool anyEmpty = false;
        for (int k = 0; k < 4; ++k)
            anyEmpty = anyEmpty || allMarked(k);
        Mask stuck = 0;
        std::array<bool, 4> clearable{true, true, true, true};
        if (!anyEmpty) {
            const int lost = lostForGood(stuck);
            if (lost >= 0)
                return 48 - lost;
            for (int k = 0; k < 4; ++k) {
                for (int i = 0; i < m_len[std::size_t(k)]; ++i) {
                    if (stuck >> m_col[std::size_t(k)][std::size_t(i)] & 1)
                        clearable[std::size_t(k)] = false;
                }
            }
        }
        return acesCanBeMoved(clearable) ? 48 : 47;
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
    bool acesCanBeMoved(const std::array<bool, 4> &clearable) const
    {
        int free = 0, first = 0, stranded = 0; // stranded: aces above an ace at the bottom
        std::array<int, 4> waiting{};          // aces above a non-ace bottom card, per column
        int columnsWaiting = 0;
        for (int k = 0; k < 4; ++k) {
            int bottom = -1, above = 0;
            bool nonAceBelow = false;
            for (int i = 0; i < m_len[std::size_t(k)]; ++i) {
                const int code = m_col[std::size_t(k)][std::size_t(i)];
                if (marked(code))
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

    // With no column empty, cards leave only by being thrown out, and only
    // from the top, until a column is emptied. A card is out of reach while an
    // ace, or a card that can never be thrown out, lies above it; a card can
    // never be thrown out when each of its beaters shares its column (now or
    // when dealt) or is out of reach. A column holding such a card or an ace
    // can never be emptied. When that holds for every column, nothing moves
    // again: returns how many cards are then lost (out of reach or never
    // thrown out), or -1 when a column might still be emptied. `stuck` gets
    // the cards that cannot be thrown out before then.
    int lostForGood(Mask &stuck) const
    {
        std::array<Mask, 4> home{};            // each column's cards, now and to come
        for (int k = 0; k < 4; ++k)
            home[std::size_t(k)] =
                m_cards[std::size_t(k)] | m_toCome[std::size_t(m_dealt)][std::size_t(k)];
        Mask outOfReach = 0;
        for (bool grew = true; grew;) {
            outOfReach = 0;
            for (int k = 0; k < 4; ++k) {
                int i = m_len[std::size_t(k)] - 1;
                while (i >= 0 && !((Aces | stuck) >> m_col[std::size_t(k)][std::size_t(i)] & 1))
                    --i;
                while (--i >= 0)
                    outOfReach |= bit(m_col[std::size_t(k)][std::size_t(i)]);
            }
            grew = false;
            for (int k = 0; k < 4; ++k) {
                const Mask others = m_alive & ~home[std::size_t(k)] & ~outOfReach;
                const Mask candidates = home[std::size_t(k)] & ~Aces & ~stuck & ~m_marked;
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
            if ((m_cards[std::size_t(k)] & (Aces | stuck)) == 0)
                return -1; // this column might still be emptied
        }
        return std::popcount((stuck | outOfReach) & ~Aces & ~m_marked);
    }

    std::array<std::array<std::int8_t, 56>, 4> m_col{};
    std::array<int, 4> m_len{};
    std::array<Mask, 4> m_cards{};             // each column's cards
    std::vector<std::array<Mask, 4>> m_toCome; // per deals made, what each column gets still
    Mask m_board = 0;                          // on the board
    Mask m_marked = 0;                         // on the board, marked
    Mask m_alive = 0;                          // on the board or in the stock
    int m_bare = 0; // columns whose top was laid bare by taking a marked card off, unused
    std::vector<int> m_stock;
    int m_stockLeft = 0;
    int m_neverDealt = 0; // cards left in a stock too short to deal
    int m_dealt = 0;
    std::array<Mask, 52> m_beaters{};
    std::vector<Mask> m_outrankedByEveryDeal; // by the deals to come, see the constructor

    std::uint64_t m_budget;
    std::uint64_t m_winBudget = 0; // positions past the budget spent on a win alone
    bool m_winOnly = false;        // looking for 48 alone, m_best held at 47
    int m_bestFound = 0;           // the best score found before that
    bool m_relaxed;
    const std::function<bool()> *m_keepGoing;
    int m_ceiling;          // no score above it can be had: the search stops once it has one
    bool m_stopped = false; // told to stop
    PositionSet m_seen;
    int m_best;
    std::vector<Event> m_events, m_bestEvents;
    std::vector<std::pair<int, int>> m_takenOff; // by settle: (column, card), to put back
};

} // namespace

namespace {

// A sensible player's score is a real one, and a floor for the searches
// (below 48: a win needs its line).
int sensibleScore(const Game &game)
{
    Game sensible = game;
    sensible.setView(nullptr);
    PlaySensible(sensible);
    return std::min(sensible.Score, 47);
}

// Won by `line`, shown clean.
Verdict wonBy(Verdict verdict, const Game &game, const std::vector<Action> &line)
{
    verdict.outcome = Verdict::Won;
    verdict.lowest = verdict.highest = 48;
    verdict.winningLine = CleanLine(game, line);
    verdict.bestLine.clear(); // a line a search found short of the win
    return verdict;
}

} // namespace

Verdict Solve(const Game &game, std::uint64_t budget, const std::function<bool()> &keepGoing)
{
    const std::function<bool()> *asked = keepGoing ? &keepGoing : nullptr;
    Verdict verdict;
    auto won = [&](const std::vector<Action> &line) { return wonBy(verdict, game, line); };
    verdict.lowest = sensibleScore(game);

    // The relaxed rules first: they let more lines through but take useless
    // cards off at once, which makes them quicker to exhaust. Their best
    // score bounds the real one; a line of theirs counts for what it reaches
    // by the real rules. A search costs much the same whatever its floor, so
    // one search asks for the win and for the best score at once. Should it
    // run out, it goes on for half its budget again asking only for a win,
    // which is much quicker to rule out: a deal it cannot settle may still
    // be known lost.
    Search relaxed(game, budget, verdict.lowest, true, asked);
    relaxed.lookForAWinPastTheBudget(budget / 2);
    const int bound = relaxed.run();
    verdict.states = relaxed.states();
    if (relaxed.settled() || relaxed.winSettled()) { // as it is when it found 48
        const int reaches = bound > verdict.lowest ? ScoreAfter(game, relaxed.bestLine()) : -1;
        if (reaches == 48)
            return won(relaxed.bestLine());
        if (reaches > verdict.lowest) {
            verdict.lowest = reaches;
            verdict.bestLine = relaxed.bestLine();
        }
    }
    if (relaxed.settled() && bound < 48) {
        // Lost; if the relaxed line falls short by the real rules, they look
        // for more than the real score known, up to the bound.
        verdict.outcome = Verdict::Lost;
        verdict.highest = bound;
        if (verdict.lowest < verdict.highest) {
            relaxed.forgetPositions();
            Search real(game, budget, verdict.lowest, false, asked, verdict.highest);
            const int found = real.run();
            verdict.states += real.states();
            if (found > verdict.lowest) {
                verdict.lowest = found;
                verdict.bestLine = real.bestLine();
            }
            if (!real.settled())
                return verdict;
            verdict.highest = verdict.lowest;
        }
        return verdict;
    }

    // The real rules, when the relaxed search won the deal by a line they do
    // not allow. A relaxed search that ran out leaves the best score open
    // (the real rules, slower to exhaust, would run out as well), but not
    // the outcome when no win was left for it to find.
    if (!relaxed.settled()) {
        if (!relaxed.winSettled())
            return verdict;
        verdict.outcome = Verdict::Lost;
        verdict.highest = std::min(relaxed.ceiling(), 47);
        return verdict;
    }
    relaxed.forgetPositions();
    Search real(game, budget, verdict.lowest, false, asked);
    const int best = real.run();
    verdict.states += real.states();
    if (best == 48)
        return won(real.bestLine());
    if (best > verdict.lowest) {
        verdict.lowest = best;
        verdict.bestLine = real.bestLine();
    }
    if (real.settled()) {
        verdict.outcome = Verdict::Lost;
        verdict.highest = best;
    }
    return verdict;
}

Verdict SolveForAWin(const Game &game, std::uint64_t budget, const std::function<bool()> &keepGoing)
{
    const std::function<bool()> *asked = keepGoing ? &keepGoing : nullptr;
    Verdict verdict;
    verdict.lowest = sensibleScore(game);
    // With 47 for a floor only 48 counts. The relaxed rules first, as in
    // Solve: a deal they cannot win is lost; a win of theirs that the real
    // rules do not allow leaves the question to the real rules.
    for (const bool relaxed : {true, false}) {
        Search search(game, budget, 47, relaxed, asked);
        const int best = search.run();
        verdict.states += search.states();
        if (best == 48 && ScoreAfter(game, search.bestLine()) == 48)
            return wonBy(verdict, game, search.bestLine());
        if (!search.settled())
            return verdict;
        if (best < 48) {
            verdict.outcome = Verdict::Lost;
            verdict.highest = std::min(search.ceiling(), 47);
            return verdict;
        }
    }
    return verdict; // not reached: the real rules' 48 plays through them
}
