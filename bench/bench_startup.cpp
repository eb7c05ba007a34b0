// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: from process start to the first painted frame of the dealt
// board, against a bare Qt Widgets window of the same size painted once and
// the same window carrying the board's bottom panel, all started the same
// way, in turns, in the same run. The game is timed as it usually starts
// (its card faces kept on disk by an earlier run) and as it starts the first
// time (an empty cache folder: the deck is read).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double startOnce(const QString &program, const QStringList &args = {},
                 const QString &cacheHome = QString())
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    if (!cacheHome.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
        p.setProcessEnvironment(env);
    }
    QElapsedTimer clock;
    clock.start();
    p.start();
    QByteArray output;
    while (!output.contains("painted")) {
        if (!p.waitForReadyRead(20000))
            qFatal("%s painted nothing", qPrintable(program));
        output += p.readAll();
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    p.waitForFinished(5000);
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    const QString game = dir + "/bench_probe_game", bare = dir + "/bench_probe_bare";
    const int runs = argc > 1 ? atoi(argv[1]) : 21;
    startOnce(game); // warm the file cache for both
    startOnce(bare);
    std::vector<double> g, b, bp, cold;
    for (int i = 0; i < runs; ++i) {
        g.push_back(startOnce(game));
        b.push_back(startOnce(bare));
        bp.push_back(startOnce(bare, {"--panel"}));
        QTemporaryDir empty;
        cold.push_back(startOnce(game, {}, empty.path()));
    }
    const double mg = median(g), mb = median(b), mbp = median(bp), mc = median(cold);
    // Each start of the game against the start of the floor next to it: the
    // machine's pace, which drifts on a shared machine, is the same for both.
    std::vector<double> paired;
    for (int i = 0; i < runs; ++i)
        paired.push_back(g[std::size_t(i)] / bp[std::size_t(i)]);
    std::printf("startup: game %.1f ms, bare window with the same bottom panel %.1f ms "
                "(medians of %d): ratio %.2f; median of the paired ratios %.2f "
                "(target <= 1.15)\n",
                mg, mbp, runs, mg / mbp, median(paired));
    std::printf("startup: bare window without the panel %.1f ms: game ratio %.2f\n", mb, mg / mb);
    std::printf("startup: the first start, faces not yet on disk: %.1f ms, ratio %.2f\n", mc,
                mc / mbp);
    return 0;
}
