// SPDX-License-Identifier: GPL-3.0-or-later
#include "hintworker.h"

#include "hint.h"

#include <QPromise>
#include <QtConcurrentRun>

HintWorker::HintWorker(Finder finder, QObject *parent)
    : QObject(parent),
      m_find(finder ? std::move(finder) : [](const Game &game, const std::function<bool()> &go) {
          return HintFor(game, go);
      })
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] {
        // A cancelled future delivers nothing. Either drop or a new ask cancelled it, and drop has
        // already cleared m_working.
        if (m_watcher.isCanceled())
            return;
        m_working = false;
        // No result: the search failed (out of memory, say), and there is
        // no hint to give.
        if (m_watcher.future().resultCount() > 0)
            emit ready(m_watcher.result());
    });
}

HintWorker::~HintWorker()
{
    blockSignals(true); // its window is going too
    // Cancelling only asks the work to stop. Waiting on every future in m_work means no worker is
    // still running once the object is gone.
    drop();
    for (QFuture<void> &work : m_work)
        work.waitForFinished();
}

void HintWorker::ask(const Game &game)
{
    // If the same piles are still being worked on, the running search is kept instead of being
    // restarted.
    if (m_working && SamePiles(game, m_asked))
        return;
    drop();
    m_asked = game;
    m_asked.setView(nullptr);
    m_working = true;
    m_watcher.setFuture(
        QtConcurrent::run([now = m_asked, find = m_find](QPromise<std::optional<Action>> &promise) {
            const std::function<bool()> keepGoing = [&promise] { return !promise.isCanceled(); };
            try {
                std::optional<Action> hint = find(now, keepGoing);
                // A result is added only if the search was not cancelled while it ran.
                if (keepGoing())
                    promise.addResult(hint);
            } catch (...) { // the watcher finds no result
            }
        }));
    // Finished futures are pruned; the rest stay so the destructor can wait for them.
    m_work.removeIf([](const QFuture<void> &done) { return done.isFinished(); });
    m_work.append(QFuture<void>(m_watcher.future()));
}

void HintWorker::drop()
{
    m_watcher.future().cancel();
    m_working = false;
}
