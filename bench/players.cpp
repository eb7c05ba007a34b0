#include "players.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

namespace {

int valueOf(int code)
{
    return code / 4 == 0 ? 14 : code / 4;
}

// The top card of each column (0..3), -1 for an empty one.
using Tops = std::array<int, 4>;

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
        if (j != k && other >= 0 && other % 4 == t % 4 && valueOf(other) > valueOf(t))
            return true;
    }
    return false;
}

template <typename Columns> int firstEmptyOther(const Columns &columns, int k)
{
    for (int j = 0; j < 4; ++j) {
        if (j != k && columns[std::size_t(j)].empty())
            return j;
    }
    return -1;
}

} // namespace

Actions LegalActions(const Game &game)
{
    const Tops top = topsOf([&](int k) -> const Game::Pile & { return game.column(k + 1); });
    const bool anyEmpty = std::find(top.begin(), top.end(), -1) != top.end();
    Actions actions;
    for (int k = 0; k < 4; ++k) {
        if (top[std::size_t(k)] < 0)
            continue;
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
            if (a.kind != Action::Move || game.column(a.column).size() < 2)
                continue;
            Game trial = game;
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
        if (game.Stock.empty())
            return;
        game.Deal();
    }
}

namespace {

// The exhaustive search. A position is the four columns and how many deals
// have been made; the stock's order is known from the start. Every action
// but one makes progress (a deal empties the stock, a discard adds to the
// score, a move from a column of two or more cards fills an empty column);
// only moving a column's single card into another empty column can come
// back to a position already seen. So each position's value is the best over
// the positions its single-card moves reach, then over the other actions.
class Solver
{
public:
    Solver(const Game &game, std::uint64_t budget) : m_stock(game.Stock), m_budget(budget)
    {
        Pos start;
        start.columns = {game.Column1, game.Column2, game.Column3, game.Column4};
        start.dealt = 0;
        m_start = start;
    }

    int best() { return value(m_start); }

    std::vector<Action> winningLine()
    {
        std::vector<Action> line;
        Pos pos = m_start;
        while (discards(pos) < 48) {
            bool found = false;
            for (const auto &[reached, path] : closure(pos)) {
                for (const Action &a : progressing(reached)) {
                    Pos next = apply(reached, a);
                    if (value(next) == 48) {
                        line.insert(line.end(), path.begin(), path.end());
                        line.push_back(a);
                        pos = next;
                        found = true;
                        break;
                    }
                }
                if (found)
                    break;
            }
            if (!found)
                return {};
        }
        return line;
    }

    std::uint64_t states() const { return m_memo.size(); }
    bool overBudget() const { return m_memo.size() >= m_budget; }

private:
    struct Pos {
        std::array<Game::Pile, 4> columns;
        int dealt;
    };

    std::string key(const Pos &p) const
    {
        std::string k;
        k.reserve(60);
        for (const Game::Pile &c : p.columns) {
            for (int code : c)
                k.push_back(char(code));
            k.push_back(char(0x7F));
        }
        k.push_back(char(p.dealt));
        return k;
    }

    int discards(const Pos &p) const
    {
        std::size_t cards = m_stock.size() - std::size_t(4 * p.dealt);
        for (const Game::Pile &c : p.columns)
            cards += c.size();
        return 52 - int(cards);
    }

    // Discards, moves of a top card from a column of two or more, the deal.
    std::vector<Action> progressing(const Pos &p) const
    {
        const Tops top =
            topsOf([&](int k) -> const Game::Pile & { return p.columns[std::size_t(k)]; });
        std::vector<Action> actions;
        for (int k = 0; k < 4; ++k) {
            if (beaten(top, k))
                actions.push_back({Action::Discard, k + 1});
            if (p.columns[std::size_t(k)].size() >= 2 && firstEmptyOther(p.columns, k) >= 0)
                actions.push_back({Action::Move, k + 1});
        }
        if (4 * p.dealt < int(m_stock.size()))
            actions.push_back({Action::Deal, 0});
        return actions;
    }

    Pos apply(const Pos &p, const Action &a) const
    {
        Pos next = p;
        if (a.kind == Action::Deal) {
            for (int k = 0; k < 4; ++k)
                next.columns[std::size_t(k)].push_back(m_stock[std::size_t(4 * p.dealt + k)]);
            ++next.dealt;
        } else if (a.kind == Action::Discard) {
            next.columns[std::size_t(a.column - 1)].pop_back();
        } else {
            const int to = firstEmptyOther(p.columns, a.column - 1);
            Game::Pile &from = next.columns[std::size_t(a.column - 1)];
            next.columns[std::size_t(to)].push_back(from.back());
            from.pop_back();
        }
        return next;
    }

    // The positions reachable by moving single cards between columns, with
    // the moves that reach each.
    std::vector<std::pair<Pos, std::vector<Action>>> closure(const Pos &p) const
    {
        std::vector<std::pair<Pos, std::vector<Action>>> reached{{p, {}}};
        std::vector<std::string> keys{key(p)};
        for (std::size_t i = 0; i < reached.size(); ++i) {
            const Pos from = reached[i].first; // a copy: reached grows below
            for (int k = 0; k < 4; ++k) {
                if (from.columns[std::size_t(k)].size() != 1 ||
                    firstEmptyOther(from.columns, k) < 0)
                    continue;
                const Action a{Action::Move, k + 1};
                Pos next = apply(from, a);
                std::string nk = key(next);
                if (std::find(keys.begin(), keys.end(), nk) != keys.end())
                    continue;
                std::vector<Action> path = reached[i].second;
                path.push_back(a);
                keys.push_back(std::move(nk));
                reached.emplace_back(std::move(next), std::move(path));
            }
        }
        return reached;
    }

    int value(const Pos &p)
    {
        const std::string k = key(p);
        if (auto it = m_memo.find(k); it != m_memo.end())
            return it->second;
        int best = discards(p);
        if (winnable(p) && !overBudget()) {
            for (const auto &[reached, path] : closure(p)) {
                for (const Action &a : progressing(reached)) {
                    best = std::max(best, value(apply(reached, a)));
                    if (best == 48)
                        break;
                }
                if (best == 48)
                    break;
            }
        }
        m_memo.emplace(k, std::int8_t(best));
        return best;
    }

    // Necessary conditions for a win.
    //
    // Aces are never thrown out, and an ace above another card must be moved
    // away into an empty column, where it stays at the bottom; two such aces
    // never share a column. The columns that can still be empty at some time
    // are the empty ones and those whose bottom card is no ace.
    //
    // Every card has a column it is in or will be dealt onto. When no column
    // can ever be emptied again (see below), no card can ever move: a card all
    // of whose beaters (the higher cards of its suit) share its column can
    // then never be thrown out.
    bool winnable(const Pos &p) const
    {
        int mustMove = 0, hosts = 0;
        bool anyEmpty = false;
        for (const Game::Pile &c : p.columns) {
            anyEmpty = anyEmpty || c.empty();
            if (c.empty() || c.front() / 4 != 0)
                ++hosts;
            bool nonAceBelow = false;
            for (int code : c) {
                if (code / 4 != 0)
                    nonAceBelow = true;
                else if (nonAceBelow)
                    ++mustMove;
            }
        }
        if (mustMove > hosts)
            return false;
        if (anyEmpty)
            return true;

        std::array<int, 52> home;
        home.fill(-1); // thrown out
        for (int k = 0; k < 4; ++k) {
            for (int code : p.columns[std::size_t(k)])
                home[std::size_t(code)] = k;
        }
        for (std::size_t i = std::size_t(4 * p.dealt); i < m_stock.size(); ++i)
            home[std::size_t(m_stock[i])] = int(i % 4);
        // All beaters of `code` (ace high) live in column `k`.
        auto beatersAllIn = [&](int code, int k) {
            for (int v = valueOf(code) + 1; v <= 14; ++v) {
                if (v == 13)
                    continue;
                const int beater = (v == 14 ? 0 : v) * 4 + code % 4;
                if (home[std::size_t(beater)] != k)
                    return false;
            }
            return true;
        };
        // Before any column is empty again, cards only leave by being thrown
        // out; a column holding an ace or a card whose beaters all share it
        // can then never be emptied. If that holds for every column, nothing
        // ever moves again.
        for (int k = 0; k < 4; ++k) {
            bool stuck = false;
            for (int code : p.columns[std::size_t(k)]) {
                if (code / 4 == 0 || beatersAllIn(code, k)) {
                    stuck = true;
                    break;
                }
            }
            if (!stuck)
                return true; // this column might still be emptied
        }
        for (int code = 4; code < 52; ++code) {
            if (home[std::size_t(code)] >= 0 && beatersAllIn(code, home[std::size_t(code)]))
                return false;
        }
        return true;
    }

    Game::Pile m_stock;
    std::uint64_t m_budget;
    Pos m_start;
    std::unordered_map<std::string, std::int8_t> m_memo;
};

} // namespace

int SolveBest(const Game &game, std::uint64_t budget, std::vector<Action> *winningLine,
              std::uint64_t *states)
{
    Solver solver(game, budget);
    int best = solver.best();
    if (states)
        *states = solver.states();
    if (best < 48 && solver.overBudget())
        return -1; // not settled: the search stopped before it could prove a loss
    if (winningLine)
        *winningLine = best == 48 ? solver.winningLine() : std::vector<Action>{};
    return best;
}
