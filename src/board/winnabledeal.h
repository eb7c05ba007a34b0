// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// "Nowa gra do wygrania": deal numbers drawn one after another until the
// solver proves one of them won, on a worker thread. The window never waits
// for it: it hears `found` or `notFound`.

#include "game.h"
#include "solver.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

// The deal of number `number` as the window deals it, and the number its
// next ordinary new game deals; neither touches the program's generator.
Game DealOfNumber(std::uint32_t number);
std::uint32_t NumberAfter(std::uint32_t number);

// How a deal is searched for a win: SolveForAWin, unless a test hands in another.
using WinSearch =
    std::function<Verdict(const Game &, std::uint64_t, const std::function<bool()> &)>;

struct WinnableFind {
    std::uint32_t number = 0;
    Verdict proof; // won, with its winning line
    int tries = 0;
};

// Tries the deal of `first`, then the deal after it, and so on, each with a
// search for a win of `budget` positions, until one is proved won. None once
// `limit` has passed or `keepGoing` answers false.
std::optional<WinnableFind> FindWinnableDeal(std::uint32_t first, const WinSearch &search,
                                             std::uint64_t budget, std::chrono::milliseconds limit,
                                             const std::function<bool()> &keepGoing = {});

class WinnableDeal : public QObject
{
    Q_OBJECT

public:
    // Positions one try may visit: a few milliseconds. Half the deals are
    // won and most of those wins are found well within it; a deal left open
    // costs less as the next try than as a longer search (docs/development.md).
    static constexpr std::uint64_t Budget = 10'000;
    // How long a request may search before it gives up.
    static constexpr std::chrono::milliseconds Limit{4000};

    explicit WinnableDeal(WinSearch search = {}, QObject *parent = nullptr);
    // Waits for its work on the worker threads, told to stop.
    ~WinnableDeal() override;

    // Searches from the deal of `first`; a search still running is dropped.
    void start(std::uint32_t first);
    void cancel();
    bool searching() const { return m_searching; }

signals:
    void found(std::uint32_t number, const Verdict &proof);
    void notFound();

private:
    WinSearch m_search;
    QFutureWatcher<std::optional<WinnableFind>> m_watcher;
    QList<QFuture<void>> m_work; // all it started, still running or not
    bool m_searching = false;
};
