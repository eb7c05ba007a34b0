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

bool samePiles(const Game &a, const Game &b)
{
    return a.Stock == b.Stock && a.Column1 == b.Column1 && a.Column2 == b.Column2 &&
           a.Column3 == b.Column3 && a.Column4 == b.Column4 && a.Discards == b.Discards;
}

// A count of positions in millions, as "3" or "2,4".
QString millions(std::uint64_t positions)
{
    const auto tenths = (positions + 50'000) / 100'000;
    if (tenths % 10 == 0)
        return QString::number(tenths / 10);
    return QStringLiteral("%1,%2").arg(tenths / 10).arg(tenths % 10);
}

} // namespace

DealAnalysis::DealAnalysis(QObject *parent) : QObject(parent)
{
    connect(&m_over, &QFutureWatcherBase::finished, this, [this] {
        if (m_over.isCanceled())
            return;
        if (m_over.result())
            gameOver();
        else
            setState(State::None); // a take-back opened the game again
    });
    connect(&m_solving, &QFutureWatcherBase::finished, this, [this] {
        if (m_solving.isCanceled())
            return;
        m_verdict = m_solving.result();
        m_searching = false;
        m_solved = true;
        if (m_state == State::Working) // not while a take-back keeps the game open
            setState(State::Done);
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
    if (m_checking)
        *m_checking = true;
    if (m_cancel)
        *m_cancel = true;
    m_checking.reset();
    m_cancel.reset();
    m_over.setFuture(QFuture<bool>());
    m_solving.setFuture(QFuture<Verdict>());
    m_checked = m_searching = m_solved = false;
    setState(State::None);
}

void DealAnalysis::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit changed();
}

void DealAnalysis::setFirstPosition(const Game &game)
{
    cancel();
    m_first = game;
    m_first.setView(nullptr);
}

void DealAnalysis::gameChanged(const Game &game)
{
    if (!game.Stock.empty() || (m_checked && samePiles(game, m_told)))
        return;
    // A card taken back can be thrown out again: the game is open at once.
    if (m_checked && game.Score < m_told.Score)
        setState(State::None);
    m_told = game;
    m_told.setView(nullptr);
    m_checked = true;
    if (m_checking)
        *m_checking = true; // a check of an earlier position
    m_checking = std::make_shared<std::atomic<bool>>(false);
    m_over.setFuture(runOnPool<bool>([now = m_told, flag = m_checking] {
        const Verdict v = Solve(now, Budget, [flag] { return !*flag; });
        return !*flag && v.outcome != Verdict::Unsettled && v.highest <= now.Score;
    }));
}

void DealAnalysis::gameOver()
{
    if (m_solved) // the first position's verdict does not change
        setState(State::Done);
    else if (m_searching)
        setState(State::Working);
    else
        solveFirst();
}

void DealAnalysis::solveFirst()
{
    m_searching = true;
    setState(State::Working);
    m_cancel = std::make_shared<std::atomic<bool>>(false);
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
                          "rozstrzygnięto po przeszukaniu %3 mln pozycji). %4")
        .arg(m_verdict.lowest)
        .arg(m_verdict.highest)
        .arg(millions(m_verdict.states))
        .arg(yours);
}
