// SPDX-License-Identifier: GPL-3.0-or-later
// The search's steps: marking beaten cards, taking marked ones off, moving,
// dealing; each position kept once, and left out when its bound is reached.

#include "search.h"

#include "bounds.h"

#include <algorithm>
#include <bit>

namespace solver {

Search::Search(const Game &game, std::uint64_t budget, int floor, bool relaxed,
               const std::function<bool()> *keepGoing, int ceiling)
    : m_at(game), m_budget(budget), m_relaxed(relaxed), m_keepGoing(keepGoing), m_ceiling(ceiling),
      m_best(floor)
{
    m_ceiling = std::min(m_ceiling, MostEverThrownOut(m_at));
    // The cards each of the last r deals brings a higher card of their
    // suit for; with none to come, every card but the aces.
    const int deals = m_at.stockLeft / 4;
    m_outrankedByEveryDeal.assign(std::size_t(deals + 1), ((Mask(1) << 52) - 1) & ~Aces);
    for (int r = 1; r <= deals; ++r) {
        Mask outranked = 0;
        for (std::size_t i = m_at.stock.size() - std::size_t(4 * r), n = i + 4; i < n; ++i) {
            for (int code = 0; code < 52; ++code)
                outranked |= (m_at.beaters[std::size_t(code)] >> m_at.stock[i] & 1) << code;
        }
        m_outrankedByEveryDeal[std::size_t(r)] =
            m_outrankedByEveryDeal[std::size_t(r - 1)] & outranked;
    }
}

int Search::run()
{
    settle();
    visit();
    return best();
}

bool Search::settled() const
{
    return m_best >= m_ceiling || (!m_winOnly && !m_stopped && m_seen.size() < m_budget);
}

bool Search::winSettled() const
{
    return m_best >= m_ceiling || (!m_stopped && (m_ceiling < 48 || m_seen.size() < m_budget));
}

std::vector<Action> Search::bestLine() const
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

void Search::restore(const Saved &s)
{
    while (m_takenOff.size() > s.takenOff) {
        const auto [k, code] = m_takenOff.back();
        m_takenOff.pop_back();
        putBack(k, code);
    }
    m_at.marked = s.marked;
    m_bare = s.bare;
    m_events.resize(s.events);
}

int Search::takeOff(int k)
{
    const int code = m_at.pop(k);
    m_at.alive &= ~bit(code);
    m_at.marked &= ~bit(code);
    m_events.push_back({Event::Remove, k, code});
    return code;
}

void Search::putBack(int k, int code)
{
    m_at.push(k, code);
    m_at.alive |= bit(code);
}

void Search::mark(int k, int code)
{
    m_at.marked |= bit(code);
    m_events.push_back({Event::Mark, k, code});
}

void Search::unmark(int k, int code)
{
    m_at.marked &= ~bit(code);
    m_bare &= ~(1 << k);
    m_events.push_back({Event::Unmark, k, code});
}

positions::Key Search::key() const
{
    const Mask gone = m_relaxed ? uselessMarked() | outrankedToTheEnd() : 0;
    std::uint32_t bottoms = 0;
    for (int k = 0; k < 4; ++k) {
        const auto &col = m_at.col[std::size_t(k)];
        int i = 0;
        while (i < m_at.len[std::size_t(k)] && (gone >> col[std::size_t(i)] & 1))
            ++i;
        bottoms =
            bottoms * 53 + std::uint32_t(i < m_at.len[std::size_t(k)] ? col[std::size_t(i)] : 52);
    }
    return {m_at.board & ~gone, m_at.marked & ~gone, bottoms, m_at.dealt,
            m_at.stockLeft > 0 ? m_bare : 0};
}

int Search::firstEmptyOther(int k) const
{
    for (int j = 0; j < 4; ++j) {
        if (j != k && m_at.len[std::size_t(j)] == 0)
            return j;
    }
    return -1;
}

void Search::markBeaten()
{
    for (int k = 0; k < 4; ++k) {
        const int t = m_at.top(k);
        if (t < 0 || m_at.isMarked(t))
            continue;
        if (const int beaters = unmarkedBeatersOf(k)) {
            m_bare &= ~beaters; // a card laid bare is used as a beater
            mark(k, t);
            m_bare &= ~(1 << k);
        }
    }
}

int Search::unmarkedBeatersOf(int k) const
{
    const int t = m_at.top(k);
    int columns = 0;
    for (int j = 0; j < 4; ++j) {
        const int other = m_at.top(j);
        if (j != k && t >= 0 && other >= 0 && !m_at.isMarked(other) && m_at.beats(other, t))
            columns |= 1 << j;
    }
    return columns;
}

void Search::settle()
{
    markBeaten();
    if (!m_relaxed && m_at.stockLeft > 0)
        return;
    for (int k; (k = firstUselessMarkedTop()) >= 0;) {
        m_takenOff.push_back({k, takeOff(k)});
        markBeaten();
    }
}

bool Search::anyColumnEmpty() const
{
    return m_at.len[0] == 0 || m_at.len[1] == 0 || m_at.len[2] == 0 || m_at.len[3] == 0;
}

int Search::stepsWithoutMoves() const
{
    int steps = m_at.stockLeft > 0 && m_bare == 0 ? 1 : 0;
    for (int k = 0; k < 4 && steps < 2; ++k) {
        const int t = m_at.top(k);
        if (t >= 0 && m_at.isMarked(t)) {
            ++steps;
            continue;
        }
        for (int j = 0; j < 4 && t >= 0; ++j) {
            const int beater = m_at.top(j);
            if (j != k && beater >= 0 && m_at.isMarked(beater) && m_at.beats(beater, t))
                ++steps;
        }
    }
    return steps;
}

void Search::visit()
{
    if (m_best >= m_ceiling || m_stopped)
        return;
    if (m_seen.size() >= m_budget && !lookOnlyForAWin())
        return;
    const int s = m_at.score();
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
    const positions::Key here = keep ? key() : positions::Key{};
    if (keep && m_seen.covers(here))
        return;
    // A position the bound leaves out is not kept: reached again, it is
    // left out again (the best score only rises), and the set stays smaller.
    // A position not kept has one step at most, and the bound is asked
    // instead at the first kept position down that step's path: the
    // bounds cost more than the steps, and seldom cut there.
    if (keep && UpperBound(m_at, m_best) <= m_best)
        return;
    if (keep)
        m_seen.insert(here);
    if ((m_seen.size() & 0xFFF) == 0 && m_keepGoing && *m_keepGoing && !(*m_keepGoing)()) {
        m_stopped = true;
        return;
    }

    // Take a marked top card off, laying bare the card below.
    for (int k = 0; k < 4; ++k) {
        const int t = m_at.top(k);
        if (t < 0 || !m_at.isMarked(t))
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
        const int t = m_at.top(k);
        if (t < 0 || m_at.isMarked(t))
            continue;
        for (int j = 0; j < 4; ++j) {
            const int beater = m_at.top(j);
            if (j == k || beater < 0 || !m_at.isMarked(beater) || !m_at.beats(beater, t))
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
        const int first = m_at.len[std::size_t(k)] ? firstEmptyOther(k) : -1;
        for (int to = first; to >= 0 && to < 4; ++to) {
            if (to != first && (!m_relaxed || m_at.stockLeft == 0))
                break;
            if (to != k && m_at.len[std::size_t(to)] == 0)
                move(k, to);
        }
    }
    if (m_at.stockLeft > 0 && m_bare == 0) {
        const Saved saved = save();
        const std::size_t first = m_at.stock.size() - std::size_t(m_at.stockLeft);
        for (int k = 0; k < 4; ++k)
            m_at.push(k, m_at.stock[first + std::size_t(k)]);
        m_at.stockLeft -= 4;
        ++m_at.dealt;
        m_events.push_back({Event::Deal, 0, 0});
        settle();
        visit();
        restore(saved);
        --m_at.dealt;
        m_at.stockLeft += 4;
        for (int k = 3; k >= 0; --k)
            m_at.pop(k);
    }
}

void Search::move(int k, int to)
{
    const Saved saved = save();
    if (!m_relaxed) {
        for (int i = 0; i < to; ++i) {
            if (i != k && m_at.allMarked(i))
                unmark(i, m_at.top(i));
        }
    }
    const int t = m_at.pop(k);
    if (m_at.isMarked(t))
        unmark(k, t);
    m_at.push(to, t);
    m_bare &= ~(1 << k | 1 << to);
    m_events.push_back({Event::Move, k, t});
    settle();
    visit();
    restore(saved);
    m_at.push(k, m_at.pop(to));
}

bool Search::lookOnlyForAWin()
{
    if (m_winOnly || m_winBudget == 0 || m_ceiling < 48)
        return false;
    m_winOnly = true;
    m_bestFound = m_best;
    m_best = 47;
    m_budget += m_winBudget;
    return true;
}

int Search::firstUselessMarkedTop() const
{
    const Mask useless = (m_relaxed ? uselessMarked() : 0) | outrankedToTheEnd();
    const Mask later = m_outrankedByEveryDeal[std::size_t(m_at.stockLeft / 4)];
    for (int k = 0; k < 4; ++k) {
        const int t = m_at.top(k);
        if (t < 0 || !m_at.isMarked(t))
            continue;
        if ((useless >> t & 1) || ((later >> t & 1) && unmarkedBeatersOf(k)))
            return k; // of no use, or outranked now and in every time to come
    }
    return -1;
}

Mask Search::outrankedToTheEnd() const
{
    if (m_at.dealt == 0)
        return 0; // this time began before the search
    return m_at.marked & m_outrankedByEveryDeal[std::size_t(m_at.stockLeft / 4 + 1)];
}

Mask Search::uselessMarked() const
{
    Mask useless = 0;
    for (int suit = 0; suit < 4; ++suit) {
        for (Mask inPlay = m_at.alive & ~Aces & Suit << suit; inPlay; inPlay &= inPlay - 1) {
            const int code = std::countr_zero(inPlay);
            if (!m_at.isMarked(code))
                break;
            useless |= bit(code);
        }
    }
    return useless;
}

} // namespace solver
