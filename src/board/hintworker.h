// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The hint, worked out on a thread of the pool: the window asks and goes on,
// and hears `ready` once the hint for the position it asked about is there.
// A position asked about anew, or dropped, lets nothing of the earlier work
// through.

#include "actions.h"
#include "game.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class HintWorker : public QObject
{
    Q_OBJECT

public:
    // How a hint is found: HintFor, unless a test hands in another.
    using Finder =
        std::function<std::optional<Action>(const Game &, const std::function<bool()> &)>;

    explicit HintWorker(Finder finder = {}, QObject *parent = nullptr);
    // Waits for its work on the worker threads, told to stop.
    ~HintWorker() override;

    // Starts on `game` (what was being worked on is dropped); nothing when
    // that position is being worked on already.
    void ask(const Game &game);
    // What is being worked on is dropped at once: it says nothing.
    void drop();
    bool working() const { return m_working; }
    // The position of the last hint asked for.
    const Game &asked() const { return m_asked; }

signals:
    void ready(const std::optional<Action> &hint);

private:
    Finder m_find;
    Game m_asked;
    bool m_working = false;
    // Cancelling the watcher's future stops its work, and the watcher then
    // lets nothing of it through.
    QFutureWatcher<std::optional<Action>> m_watcher;
    QList<QFuture<void>> m_work; // all it started, still running or not
};
