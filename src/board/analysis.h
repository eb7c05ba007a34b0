// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// "Could this deal have been won?" As soon as a game is dealt, the solver is
// asked, on one worker thread at the lowest priority, for the best score the
// deal allowed from its first position; the answer is told once the game can
// go no further (most often it is there long before; should the player have
// to wait for it, the search goes on at normal priority). The window never
// waits for it: it hears `changed`.

#include "game.h"
#include "solver.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class SpareTime;

class DealAnalysis : public QObject
{
    Q_OBJECT

public:
    enum class State { None, Working, Done };

    // How a position is solved: Solve, unless a test hands in another.
    using Solver =
        std::function<Verdict(const Game &, std::uint64_t, const std::function<bool()> &)>;

    explicit DealAnalysis(QObject *parent = nullptr);
    explicit DealAnalysis(Solver solver, QObject *parent = nullptr);
    // Waits for its work on the worker threads, told to stop.
    ~DealAnalysis() override;

    // A new deal: what was being worked on is dropped at once, and the new
    // first position's search begins as soon as the event loop runs again.
    void setFirstPosition(const Game &game);
    const Game &firstPosition() const { return m_first; }
    // The first position's verdict, known already (a deal dealt because it
    // can be won): once the game is over it is told at once, unsearched.
    void setKnownVerdict(const Verdict &verdict);

    // After every change of the game: once the stock is empty, checks on the
    // worker whether any throw-outs and moves could still raise the score,
    // and when none can, tells the first position's verdict once it is
    // found (searching again if it was stopped). A take-back may open the
    // game again: it is then not over until the check says so once more, and
    // the first position's verdict, found once, is told again at once.
    void gameChanged(const Game &game);
    void cancel();

    State state() const { return m_state; }
    // Unsettled when the search failed (ran out of memory, say): the worker
    // threads never end the program.
    const Verdict &verdict() const { return m_verdict; }
    // What the stock's "X" says of it, beside the player's score.
    QString toolTip(int playerScore) const;
    // The same in one short sentence, as a screen reader says it once the
    // answer is known; empty before.
    QString sentence() const;
    // Why F2 has no winning line to show.
    QString whyNoReplay() const;

    // Positions the check whether the game is over may visit: a few seconds
    // and a few hundred MiB at most.
    static constexpr std::uint64_t Budget = 2'000'000;
    // The memory the first position's search may give its position set:
    // within it, more than 99 deals in 100 are settled exactly (how many, and
    // how long it takes: docs/solver.md).
    static constexpr std::uint64_t MemoryCap = std::uint64_t(256) << 20;
    // Another cap for the searches still to come; by default MemoryCap. Only
    // the solver the analysis was not handed uses it.
    void setMemoryCap(std::uint64_t bytes) { m_memoryCap = bytes; }

signals:
    void changed();

private:
    void gameOver();
    void solveFirst();
    void setState(State state);
    template <typename T> void keep(const QFuture<T> &work); // for the destructor to wait for

    Solver m_solve;
    bool m_ownSolver = false; // the first position is searched within m_memoryCap
    std::uint64_t m_memoryCap = MemoryCap;
    Game m_first;
    Game m_told; // the position last checked, once the stock was out
    bool m_checked = false;
    // Cancelling a watcher's future stops its work, and the watcher then lets
    // nothing of it through.
    QFutureWatcher<bool> m_over;                      // whether the game can go no further
    QFutureWatcher<std::optional<Verdict>> m_solving; // the first position; none if it failed
    QList<QFuture<void>> m_work;                      // all it started, still running or not
    std::shared_ptr<SpareTime> m_spare;               // the priority of the first position's search
    State m_state = State::None;
    bool m_searching = false; // the first position is being solved
    bool m_solved = false;    // m_verdict is the first position's
    Verdict m_verdict;
    bool m_failed = false; // the search of the first position failed
    unsigned m_deal = 0;   // counts the deals and the cancels, for a search still to begin
};
