// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis.h"

#include <QPromise>
#include <QThreadPool>

namespace {

// `work` on a thread of the pool; its result comes back as a future, or
// `failed` should it throw: nothing may leave a worker thread, or the program
// ends (the position set failing to grow throws std::bad_alloc, say).
template <typename T, typename Work> QFuture<T> runOnPool(Work work, T failed)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work), failed] {
        T result = failed;
        try {
            result = work();
        } catch (...) {
        }
        try {
            promise->addResult(std::move(result));
        } catch (...) { // the watcher finds no result
        }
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

DealAnalysis::DealAnalysis(QObject *parent) : DealAnalysis(Solve, parent) {}

DealAnalysis::DealAnalysis(Solver solver, QObject *parent)
    : QObject(parent), m_solve(std::move(solver))
{
    connect(&m_over, &QFutureWatcherBase::finished, this, [this] {
        if (m_over.isCanceled())
            return;
        if (m_over.future().resultCount() > 0 && m_over.result())
            gameOver();
        else
            setState(State::None); // a take-back opened the game again
    });
    connect(&m_solving, &QFutureWatcherBase::finished, this, [this] {
        if (m_solving.isCanceled())
            return;
        const std::optional<Verdict> found =
            m_solving.future().resultCount() > 0 ? m_solving.result() : std::nullopt;
        m_failed = !found;
        m_verdict = found.value_or(Verdict());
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
    for (QFuture<void> &work : m_work)
        work.waitForFinished();
}

template <typename T> void DealAnalysis::keep(const QFuture<T> &work)
{
    m_work.removeIf([](const QFuture<void> &done) { return done.isFinished(); });
    m_work.append(QFuture<void>(work));
}

void DealAnalysis::cancel()
{
    if (m_checking)
        *m_checking = true;
    if (m_cancel)
        *m_cancel = true;
    // The work goes on until it sees its flag; m_work keeps it to wait for.
    m_checking.reset();
    m_cancel.reset();
    m_over.setFuture(QFuture<bool>());
    m_solving.setFuture(QFuture<std::optional<Verdict>>());
    m_checked = m_searching = m_solved = m_failed = false;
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
    // nothing to check while a deal is still to come, or for the same piles
    if (game.Stock.size() >= 4 || (m_checked && samePiles(game, m_told)))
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
    m_over.setFuture(runOnPool<bool>(
        [now = m_told, flag = m_checking, solve = m_solve] {
            const Verdict v = solve(now, Budget, [flag] { return !*flag; });
            return !*flag && v.outcome != Verdict::Unsettled && v.highest <= now.Score;
        },
        false)); // not known to be over
    keep(m_over.future());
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
    m_solving.setFuture(runOnPool<std::optional<Verdict>>(
        [first = m_first, flag = m_cancel, solve = m_solve] {
            return std::optional<Verdict>(solve(first, Budget, [flag] { return !*flag; }));
        },
        std::nullopt));
    keep(m_solving.future());
}

QString DealAnalysis::toolTip(int playerScore) const
{
    if (m_state == State::Working)
        return QStringLiteral("Sprawdzam, czy to rozdanie dało się wygrać\u2026");
    if (m_state != State::Done)
        return QString();
    const QString yours = QStringLiteral("Twój wynik: %1.").arg(playerScore);
    if (m_failed)
        return QStringLiteral("Nie udało się rozstrzygnąć tego rozdania. %1").arg(yours);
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
        .arg(millions(m_verdict.positions))
        .arg(yours);
}

QString DealAnalysis::sentence() const
{
    if (m_state != State::Done)
        return QString();
    if (m_failed)
        return QStringLiteral("Nie udało się rozstrzygnąć, czy to rozdanie dało się wygrać.");
    if (m_verdict.outcome == Verdict::Won)
        return QStringLiteral("To rozdanie dało się wygrać. F2 pokaże jak.");
    if (m_verdict.lowest == m_verdict.highest)
        return QStringLiteral("Najwyższy wynik możliwy w tym rozdaniu: %1.").arg(m_verdict.highest);
    return QStringLiteral("Najwyższy wynik możliwy w tym rozdaniu: od %1 do %2.")
        .arg(m_verdict.lowest)
        .arg(m_verdict.highest);
}

QString DealAnalysis::whyNoReplay() const
{
    if (m_state == State::Working)
        return QStringLiteral("Jeszcze sprawdzam, czy to rozdanie dało się wygrać.");
    if (m_state != State::Done)
        return QStringLiteral("F2 pokazuje wygraną dopiero po skończonej grze.");
    if (m_verdict.outcome == Verdict::Won)
        return QString();
    return m_failed || m_verdict.outcome == Verdict::Unsettled
               ? QStringLiteral("Nie rozstrzygnięto, czy to rozdanie dało się wygrać.")
               : QStringLiteral("Tego rozdania nie dało się wygrać.");
}
