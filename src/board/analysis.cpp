// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis.h"

#include <QPromise>
#include <QThreadPool>

namespace {

// `work` on a thread of the pool; its result comes back as a future.
template <typename T, typename Work> QFuture<T> runOnPool(Work work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

} // namespace

DealAnalysis::DealAnalysis(QObject *parent) : QObject(parent)
{
    connect(&m_over, &QFutureWatcherBase::finished, this, [this] {
        if (!m_over.isCanceled() && m_over.result())
            solveFirst();
    });
    connect(&m_solving, &QFutureWatcherBase::finished, this, [this] {
        if (m_solving.isCanceled())
            return;
        m_verdict = m_solving.result();
        m_state = State::Done;
        emit changed();
    });
}

DealAnalysis::~DealAnalysis()
{
    blockSignals(true); // its window is going too
    cancel();
    m_over.waitForFinished();
    m_solving.waitForFinished();
}

void DealAnalysis::cancel()
{
    if (m_cancel)
        *m_cancel = true;
    m_cancel.reset();
    m_over.setFuture(QFuture<bool>());
    m_solving.setFuture(QFuture<Verdict>());
    if (m_state != State::None) {
        m_state = State::None;
        emit changed();
    }
}

void DealAnalysis::setFirstPosition(const Game &game)
{
    cancel();
    m_first = game;
    m_first.setView(nullptr);
}

void DealAnalysis::gameChanged(const Game &game)
{
    if (!game.Stock.empty() || m_state != State::None)
        return;
    if (m_cancel)
        *m_cancel = true; // a check of an earlier position
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    Game now = game;
    now.setView(nullptr);
    m_over.setFuture(runOnPool<bool>([now, flag = m_cancel] {
        const Verdict v = Solve(now, Budget, [flag] { return !*flag; });
        return !*flag && v.outcome != Verdict::Unsettled && v.highest <= now.Score;
    }));
}

void DealAnalysis::solveFirst()
{
    m_state = State::Working;
    emit changed();
    m_solving.setFuture(runOnPool<Verdict>([first = m_first, flag = m_cancel] {
        return Solve(first, Budget, [flag] { return !*flag; });
    }));
}

QString DealAnalysis::toolTip(int playerScore) const
{
    if (m_state == State::Working)
        return QStringLiteral("Sprawdzam, czy to rozdanie dało się wygrać\u2026");
    if (m_state != State::Done)
        return QString();
    const QString yours = QStringLiteral("Twój wynik: %1.").arg(playerScore);
    if (m_verdict.outcome == Verdict::Won)
        return QStringLiteral("To rozdanie dało się wygrać: wszystkie 48 kart można było "
                              "odrzucić. %1\nF2 pokaże jak.")
            .arg(yours);
    if (m_verdict.lowest == m_verdict.highest)
        return QStringLiteral("Najwyższy wynik możliwy w tym rozdaniu: %1. %2")
            .arg(m_verdict.highest)
            .arg(yours);
    return QStringLiteral("Najwyższy wynik możliwy w tym rozdaniu: od %1 do %2 (nie "
                          "rozstrzygnięto w %3 mln pozycji). %4")
        .arg(m_verdict.lowest)
        .arg(m_verdict.highest)
        .arg(Budget / 1'000'000)
        .arg(yours);
}
