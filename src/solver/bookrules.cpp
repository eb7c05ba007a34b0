// SPDX-License-Identifier: GPL-3.0-or-later
// The book's rules and the freedoms added to them: what they allow, and a
// depth-first search of every position they reach, each kept once by where
// its cards lie.

#include "bookrules.h"

#include "cards.h"

#include <algorithm>
#include <array>

namespace {

constexpr const char *FreedomNames[] = {"keep-beaten", "deal-any-time", "move-only-card"};

bool *freedom(Rules &rules, int i)
{
    return i == 0 ? &rules.keepBeaten : i == 1 ? &rules.dealAnyTime : &rules.moveOnlyCard;
}

// The board as the search sees it: the columns from their bottoms, the deals
// made and the score.
struct Board {
    std::array<std::array<std::int8_t, 64>, 4> col{};
    std::array<int, 4> len{};
    int dealt = 0, score = 0;

    int top(int k) const
    {
        return len[std::size_t(k)] ? col[std::size_t(k)][len[std::size_t(k)] - 1] : -1;
    }

    // A higher top card of its suit shows in another column.
    bool beaten(int k) const
    {
        const int t = top(k);
        if (t < 0)
            return false;
        for (int j = 0; j < 4; ++j) {
            const int u = top(j);
            if (j != k && u >= 0 && u % 4 == t % 4 && CardValue(u) > CardValue(t))
                return true;
        }
        return false;
    }

    // The first empty column other than k, or -1.
    int emptyBesides(int k) const
    {
        for (int j = 0; j < 4; ++j) {
            if (j != k && len[std::size_t(j)] == 0)
                return j;
        }
        return -1;
    }

    void push(int k, int code)
    {
        col[std::size_t(k)][std::size_t(len[std::size_t(k)]++)] = std::int8_t(code);
    }
    int pop(int k) { return col[std::size_t(k)][std::size_t(--len[std::size_t(k)])]; }
};

// A position kept: the column of each card (0 for none, thrown out or in the
// stock) and the deals made. Within a column the cards lie in the order they
// came there, a card moved always at the bottom, so where each card lies
// tells the position.
struct Key {
    std::array<std::uint64_t, 3> w{};
    bool operator==(const Key &) const = default;
    bool empty() const { return w[0] == 0 && w[1] == 0 && w[2] == 0; }
};

Key keyOf(const Board &b)
{
    Key key;
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < b.len[std::size_t(k)]; ++i) {
            const int c = b.col[std::size_t(k)][std::size_t(i)];
            key.w[std::size_t(c / 21)] |= std::uint64_t(k + 1) << (3 * (c % 21));
        }
    }
    key.w[2] |= std::uint64_t(b.dealt + 1) << 60; // never all zero, which marks a free slot
    return key;
}

// The positions kept: open addressing, doubled at half full.
class KeySet
{
public:
    KeySet() : m_slots(1 << 12) {}

    std::size_t size() const { return m_count; }

    // False when it was there already.
    bool insert(const Key &key)
    {
        if (2 * (m_count + 1) > m_slots.size())
            grow();
        if (!place(m_slots, key))
            return false;
        ++m_count;
        return true;
    }

private:
    static std::size_t hashOf(const Key &key)
    {
        std::uint64_t h = key.w[0] * 0x9E3779B97F4A7C15u;
        h ^= (key.w[1] + (h >> 29)) * 0xBF58476D1CE4E5B9u;
        h ^= (key.w[2] + (h >> 31)) * 0x94D049BB133111EBu;
        return std::size_t(h ^ (h >> 32));
    }

    static bool place(std::vector<Key> &slots, const Key &key)
    {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = hashOf(key) & mask;; i = (i + 1) & mask) {
            if (slots[i].empty()) {
                slots[i] = key;
                return true;
            }
            if (slots[i] == key)
                return false;
        }
    }

    void grow()
    {
        std::vector<Key> bigger(2 * m_slots.size());
        for (const Key &key : m_slots) {
            if (!key.empty())
                place(bigger, key);
        }
        m_slots.swap(bigger);
    }

    std::vector<Key> m_slots;
    std::size_t m_count = 0;
};

class Search
{
public:
    Search(const Game &game, const Rules &rules, std::uint64_t budget)
        : m_rules(rules), m_budget(budget), m_stock(game.Stock)
    {
        for (int k = 0; k < 4; ++k) {
            for (int c : game.column(k + 1))
                m_start.push(k, c);
        }
        m_start.score = game.Score;
    }

    Verdict run()
    {
        Board b = m_start;
        throwOutAtOnce(b);
        const bool won = visit(b);
        Verdict v;
        v.positions = m_seen.size();
        v.lowest = m_best;
        if (won) {
            v.outcome = Verdict::Won;
            v.highest = 48;
            v.winningLine = m_line;
        } else if (m_outOfBudget) {
            v.outcome = Verdict::Unsettled;
            v.highest = 48;
        } else {
            v.outcome = Verdict::Lost;
            v.highest = m_best;
        }
        return v;
    }

private:
    int dealsLeft(const Board &b) const { return int(m_stock.size() / 4) - b.dealt; }

    // By the book every beaten top card goes at once. Which goes first does
    // not matter: a beaten card stays beaten while it shows, since the card
    // that beats it can only be beaten by a higher one, which beats it too.
    void throwOutAtOnce(Board &b)
    {
        if (m_rules.keepBeaten)
            return;
        for (bool again = true; again;) {
            again = false;
            for (int k = 0; k < 4; ++k) {
                while (b.beaten(k)) {
                    b.pop(k);
                    ++b.score;
                    m_line.push_back({Action::Discard, k + 1});
                    again = true;
                }
            }
        }
    }

    // Searches on from `b`, the line to it in m_line; true once a win is
    // found, m_line then its line.
    bool visit(const Board &b)
    {
        if (!m_seen.insert(keyOf(b)))
            return false;
        m_best = std::max(m_best, b.score);
        if (b.score >= 48)
            return true;
        if (m_seen.size() > m_budget) {
            m_outOfBudget = true;
            return false;
        }
        const std::size_t mark = m_line.size();
        auto step = [&](Board next, Action a) {
            m_line.push_back(a);
            throwOutAtOnce(next);
            if (visit(next))
                return true;
            m_line.resize(mark);
            return m_outOfBudget;
        };
        bool anyBeaten = false, anyFill = false;
        for (int k = 0; k < 4; ++k) {
            if (!b.beaten(k))
                continue;
            anyBeaten = true;
            Board next = b;
            next.pop(k);
            ++next.score;
            if (step(next, {Action::Discard, k + 1}))
                return !m_outOfBudget;
        }
        for (int k = 0; k < 4; ++k) {
            const int to = b.emptyBesides(k), n = b.len[std::size_t(k)];
            if (to < 0 || n == 0 || (n == 1 && !m_rules.moveOnlyCard))
                continue;
            anyFill = anyFill || n > 1;
            Board next = b;
            next.push(to, next.pop(k));
            if (step(next, {Action::Move, k + 1}))
                return !m_outOfBudget;
        }
        if (dealsLeft(b) > 0 && (m_rules.dealAnyTime || (!anyBeaten && !anyFill))) {
            Board next = b;
            for (int k = 0; k < 4; ++k)
                next.push(k, m_stock[std::size_t(4 * b.dealt + k)]);
            ++next.dealt;
            if (step(next, {Action::Deal, 0}))
                return !m_outOfBudget;
        }
        return false;
    }

    Rules m_rules;
    std::uint64_t m_budget;
    const Game::Pile &m_stock;
    Board m_start;
    KeySet m_seen;
    std::vector<Action> m_line;
    int m_best = 0;
    bool m_outOfBudget = false;
};

} // namespace

std::string RulesName(const Rules &rules)
{
    std::string name = "book";
    Rules r = rules;
    for (int i = 0; i < 3; ++i) {
        if (*freedom(r, i))
            name += std::string("+") + FreedomNames[i];
    }
    return name;
}

std::optional<Rules> RulesFromName(const std::string &name)
{
    for (int set = 0; set < 8; ++set) {
        Rules r;
        for (int i = 0; i < 3; ++i)
            *freedom(r, i) = (set >> i & 1) != 0;
        if (RulesName(r) == name)
            return r;
    }
    return {};
}

Actions AllowedActions(const Game &game, const Rules &rules)
{
    const Actions legal = LegalActions(game);
    Actions allowed;
    bool anyDiscard = false, anyFill = false;
    for (const Action &a : legal) {
        anyDiscard = anyDiscard || a.kind == Action::Discard;
        anyFill = anyFill || (a.kind == Action::Move && game.column(a.column).size() > 1);
    }
    for (const Action &a : legal) {
        const bool keep = a.kind == Action::Discard         ? true
                          : !rules.keepBeaten && anyDiscard ? false
                          : a.kind == Action::Move
                              ? rules.moveOnlyCard || game.column(a.column).size() > 1
                              : rules.dealAnyTime || (!anyDiscard && !anyFill);
        if (keep)
            allowed.list[allowed.count++] = a;
    }
    return allowed;
}

bool FollowsRules(const Game &start, const std::vector<Action> &line, const Rules &rules)
{
    Game game = start;
    game.setView(nullptr);
    for (const Action &a : line) {
        const Actions allowed = AllowedActions(game, rules);
        if (std::none_of(allowed.begin(), allowed.end(),
                         [&](const Action &b) { return b.kind == a.kind && b.column == a.column; }))
            return false;
        Apply(game, a);
    }
    return true;
}

Verdict SolveByRules(const Game &game, const Rules &rules, std::uint64_t budget)
{
    return Search(game, rules, budget).run();
}
