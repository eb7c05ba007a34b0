// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis.h"

#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrentRun>

#include <memory>
#include <mutex>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

// The priority of work done in spare time: the system's lowest while it runs
// (on Linux, only when no other work wants the processor), and the thread's
// own again at its end or as soon as the player waits for it: on a machine
// whose every core is busy, the lowest priority would starve it. Set from the
// window's thread, since the worker itself, starved, would only notice late.
// An ordinary user's thread may not leave the lowest priority (the system
// refuses without the right to raise priorities), so such work runs on a
// thread of its own, which ends with it; and a search the player waits for
// then goes on in spare time, at full speed on any free core.
class SpareTime
{
public:
    // On the worker's thread, as the work begins and as it ends.
    void begin()
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (m_waited)
            return;
#if defined(__linux__)
        m_thread = pthread_self();
        if (pthread_getschedparam(m_thread, &m_policy, &m_param) != 0)
            return;
        const sched_param idle{};
        pthread_setschedparam(m_thread, SCHED_IDLE, &idle);
#else
        m_thread = QThread::currentThread();
        m_thread->setPriority(QThread::IdlePriority);
#endif
        m_running = true;
    }
    void end()
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        restore();
    }
    // From the window's thread: the player waits for the work now.
    void waitedFor()
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_waited = true;
        restore();
    }

private:
    void restore() // m_lock held
    {
        if (!m_running)
            return;
        m_running = false;
#if defined(__linux__)
        pthread_setschedparam(m_thread, m_policy, &m_param);
#else
        m_thread->setPriority(QThread::NormalPriority);
#endif
    }

    std::mutex m_lock;
    bool m_running = false; // at the lowest priority now
    bool m_waited = false;
#if defined(__linux__)
    pthread_t m_thread{};
    int m_policy = 0;
    sched_param m_param{};
#else
    QThread *m_thread = nullptr;
#endif
};

namespace {

// `work(keepGoing)` on a thread of the pool; its result comes back through
// the future, or `failed` should it throw (the position set failing to grow
// throws std::bad_alloc, say): an exception let out would leave the future
// cancelled, and the window would never hear of it. Once the future is
// cancelled, keepGoing answers false. With `spare`, the work is done in
// spare time.
template <typename T, typename Work>
QFuture<T> runOnPool(QThreadPool *pool, Work work, T failed, std::shared_ptr<SpareTime> spare = {})
{
    return QtConcurrent::run(pool, [work = std::move(work), failed, spare](QPromise<T> &promise) {
        const std::function<bool()> keepGoing = [&promise] { return !promise.isCanceled(); };
        auto run = [&] {
            try {
                promise.addResult(work(keepGoing));
            } catch (...) {
                try {
                    promise.addResult(failed);
                } catch (...) { // the watcher finds no result
                }
            }
        };
        if (!spare) {
            run();
            return;
        }
        // Spare time on a thread of its own, which ends with the work: the
        // pool's thread waits for it at its own priority.
        std::thread own([&] {
            spare->begin();
            run();
            spare->end();
        });
        own.join();
    });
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

DealAnalysis::DealAnalysis(QObject *parent) : DealAnalysis(Solve, parent)
{
    m_ownSolver = true;
}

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
    // The work goes on until it sees it is cancelled; m_work keeps it to wait
    // for, and the watchers let nothing of it through.
    m_over.future().cancel();
    m_solving.future().cancel();
    ++m_deal; // a search still to begin does not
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
    // The search begins once the window's thread is back in its event loop,
    // so that a verdict known already, handed in just after, is never
    // searched for; long before the game is over, as a rule.
    QMetaObject::invokeMethod(
        this,
        [this, deal = m_deal] {
            if (deal == m_deal && !m_solved && !m_searching)
                solveFirst();
        },
        Qt::QueuedConnection);
}

void DealAnalysis::setKnownVerdict(const Verdict &verdict)
{
    m_solving.future().cancel();
    m_verdict = verdict;
    m_searching = m_failed = false;
    m_solved = true;
}

void DealAnalysis::gameChanged(const Game &game)
{
    // nothing to check while a deal is still to come, or for the same piles
    if (game.Stock.size() >= 4 || (m_checked && SamePiles(game, m_told)))
        return;
    // A card taken back can be thrown out again: the game is open at once.
    if (m_checked && game.Score < m_told.Score)
        setState(State::None);
    m_told = game;
    m_told.setView(nullptr);
    m_checked = true;
    m_over.future().cancel(); // a check of an earlier position
    m_over.setFuture(runOnPool<bool>(
        QThreadPool::globalInstance(),
        [now = m_told, solve = m_solve](const std::function<bool()> &keepGoing) {
            const Verdict v = solve(now, Budget, keepGoing);
            return keepGoing() && v.outcome != Verdict::Unsettled && v.highest <= now.Score;
        },
        false)); // not known to be over
    keep(m_over.future());
}

void DealAnalysis::gameOver()
{
    if (m_solved) { // the first position's verdict does not change
        setState(State::Done);
        return;
    }
    if (!m_searching) // stopped since the deal
        solveFirst();
    if (m_spare)
        m_spare->waitedFor(); // no longer only spare time
    setState(State::Working);
}

void DealAnalysis::solveFirst()
{
    m_searching = true;
    m_spare = std::make_shared<SpareTime>();
    Solver solve = m_solve;
    if (m_ownSolver) {
        solve = [cap = m_memoryCap](const Game &game, std::uint64_t,
                                    const std::function<bool()> &keepGoing) {
            return SolveWithin(game, cap, keepGoing);
        };
    }
    m_solving.setFuture(runOnPool<std::optional<Verdict>>(
        QThreadPool::globalInstance(),
        [first = m_first, solve = std::move(solve)](const std::function<bool()> &keepGoing) {
            return std::optional<Verdict>(solve(first, Budget, keepGoing));
        },
        std::nullopt, m_spare));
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
