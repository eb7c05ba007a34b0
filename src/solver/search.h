// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The search for the best score of a deal whose stock order is known: a walk
// through every position worth a look, each kept once, with throw-outs
// deferred by marking (how and why: docs/solver.md).

#include "actions.h"
#include "position.h"
#include "positionset.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace solver {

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
           const std::function<bool()> *keepGoing = nullptr, int ceiling = 48);

    // The best score found above the floor, or the floor.
    int run();

    // Once the budget is used up, the search may go on for `more` positions
    // asking only whether 48 can be had. The positions kept by then have
    // been searched for every score above the best found, so for 48 too;
    // the rest of the walk leaves out every position that cannot reach 48.
    void lookForAWinPastTheBudget(std::uint64_t more) { m_winBudget = more; }

    // The best score found (the floor when none above it was).
    int best() const { return m_winOnly && m_best < 48 ? m_bestFound : m_best; }

    // No score above it can be had.
    int ceiling() const { return m_ceiling; }
    // Once settled, no score above this can be had.
    int highest() const { return std::min(best(), m_ceiling); }

    // The search went through every position it had to.
    bool settled() const;

    // It went through every position a win could come from.
    bool winSettled() const;

    // The positions kept.
    std::uint64_t positions() const { return m_seen.size(); }

    // Frees the positions kept once the search is over, for the next one.
    void forgetPositions() { m_seen.release(); }

    // The player's actions to the best score, when one above the floor was
    // found: a marked card is thrown out when it was marked, unless a later
    // use took the mark away.
    std::vector<Action> bestLine() const;

private:
    // What a step changes besides the cards themselves.
    struct Saved {
        Mask marked;
        int bare;
        std::size_t events;
        std::size_t takenOff;
    };

    Saved save() const { return {m_at.marked, m_bare, m_events.size(), m_takenOff.size()}; }

    void restore(const Saved &s);

    // Takes column k's top card, a marked one, off the board; returns it.
    int takeOff(int k);

    // Undoes takeOff, but for the mark (restore brings the marks back).
    void putBack(int k, int code);

    void mark(int k, int code);

    void unmark(int k, int code);

    // Under the relaxed rules a marked card that can never be of use is as
    // good as thrown out wherever it lies: it comes off as soon as it comes
    // to the top (settle), and nothing uses it before. So the key leaves out
    // such cards, and positions that differ only in them are one. A key is
    // made of a settled position only, where none of them lies on top.
    positions::Key key() const;

    int firstEmptyOther(int k) const;

    // Marks every top card beaten by an unmarked top card. Marking a card
    // leaves every other card as beaten as it was (what beat the marked card
    // beats all it beat), so one pass does.
    void markBeaten();

    // The columns (a bit each) whose top card, not marked, beats column k's.
    int unmarkedBeatersOf(int k) const;

    // Brings the position to rest after a step: marks what is beaten and,
    // under the relaxed rules, takes off at once every marked top card that
    // can never be of use (uselessMarked, and those outranked to the end).
    // Such a card only stands in the way: a line that keeps it does no better
    // than the same line without it. Once the stock is out, the real rules
    // take off those outranked to the end as well.
    void settle();

    bool anyColumnEmpty() const;

    // Taking a marked top card off, using a marked card, dealing: how many
    // of these steps there are, counted up to two.
    int stepsWithoutMoves() const;

    void visit();

    void move(int k, int to);

    // At the end of the budget: goes on, looking only for 48, when asked to
    // and while 48 may still be had.
    bool lookOnlyForAWin();

    // A column whose top card is a marked one of no use, or -1.
    int firstUselessMarkedTop() const;

    // The marked cards outranked from the deal that began this time to the
    // end: each deal from it on brings a higher card of their suit.
    Mask outrankedToTheEnd() const;

    // The marked cards that can never be of use: of each suit, the lowest
    // card still in play when it is marked (it beats nothing), and each marked
    // card above it that has only such cards left to beat. None of them is
    // used again: using a marked card means beating an unmarked one.
    Mask uselessMarked() const;

    Position m_at;
    int m_bare = 0; // columns whose top was laid bare by taking a marked card off, unused
    std::vector<Mask> m_outrankedByEveryDeal; // by the deals to come, see the constructor
    std::uint64_t m_budget;
    std::uint64_t m_winBudget = 0; // positions past the budget spent on a win alone
    bool m_winOnly = false;        // looking for 48 alone, m_best held at 47
    int m_bestFound = 0;           // the best score found before that
    bool m_relaxed;
    const std::function<bool()> *m_keepGoing;
    int m_ceiling;          // no score above it can be had: the search stops once it has one
    bool m_stopped = false; // told to stop
    positions::PositionSet m_seen;
    int m_best;
    std::vector<Event> m_events, m_bestEvents;
    std::vector<std::pair<int, int>> m_takenOff; // by settle: (column, card), to put back
};

} // namespace solver
