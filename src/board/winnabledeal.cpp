// SPDX-License-Identifier: GPL-3.0-or-later
#include "winnabledeal.h"

#include "cards.h"

#include <QPromise>
#include <QtConcurrentRun>

Game DealOfNumber(std::uint32_t number)
{
    // As NewGame deals: one card to each column, then 48 into the stock.
    const SeededPack pack = PackOf(number);
    Game game;
    for (int k = 1; k <= 4; ++k)
        game.column(k).push_back(pack.cards[static_cast<std::size_t>(k - 1)]);
    game.Stock.assign(pack.cards.begin() + 4, pack.cards.end());
    game.UpdateSuitMax();
    return game;
}

std::uint32_t NumberAfter(std::uint32_t number)
{
    return PackOf(number).next;
}

std::optional<WinnableFind> FindWinnableDeal(std::uint32_t first, const WinSearch &search,
                                             std::uint64_t budget, std::chrono::milliseconds limit,
                                             const std::function<bool()> &keepGoing)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    std::uint32_t number = first;
    for (int tries = 1;; ++tries) {
        if (keepGoing && !keepGoing())
            return std::nullopt;
        const SeededPack pack = PackOf(number);
        Verdict v = search(DealOfNumber(number), budget, keepGoing);
        if (v.outcome == Verdict::Won && (!keepGoing || keepGoing()))
            return WinnableFind{number, std::move(v), tries};
        if (std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        number = pack.next;
    }
}

WinnableDeal::WinnableDeal(WinSearch search, QObject *parent)
    : QObject(parent), m_search(search ? std::move(search) : WinSearch(SolveForAWin))
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] {
        if (m_watcher.isCanceled())
            return;
        m_searching = false;
        const auto result =
            m_watcher.future().resultCount() > 0 ? m_watcher.result() : std::nullopt;
        if (result)
            emit found(result->number, result->proof);
        else
            emit notFound();
    });
}

WinnableDeal::~WinnableDeal()
{
    blockSignals(true); // its window is going too
    cancel();
    for (QFuture<void> &work : m_work)
        work.waitForFinished();
}

void WinnableDeal::start(std::uint32_t first)
{
    cancel();
    m_searching = true;
    using Result = std::optional<WinnableFind>;
    m_watcher.setFuture(QtConcurrent::run([first, search = m_search](QPromise<Result> &promise) {
        const std::function<bool()> keepGoing = [&promise] { return !promise.isCanceled(); };
        try {
            promise.addResult(FindWinnableDeal(first, search, Budget, Limit, keepGoing));
        } catch (...) { // the position set failed to grow, say: none found
            try {
                promise.addResult(Result());
            } catch (...) { // the watcher finds no result
            }
        }
    }));
    m_work.removeIf([](const QFuture<void> &done) { return done.isFinished(); });
    m_work.append(QFuture<void>(m_watcher.future()));
}

void WinnableDeal::cancel()
{
    // The work goes on until it sees it is cancelled; m_work keeps it to wait
    // for, and the watcher lets nothing of it through.
    m_watcher.future().cancel();
    m_searching = false;
}
