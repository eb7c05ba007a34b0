// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a history of 100,000 games and working out the statistics
// window's figures, against a floor: the same file read and split into its
// lines, with nothing parsed. bench_history [GAMES] times another size.

#include "history.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Games as a player leaves them: mostly lost, some won, the deal's best
// known for most, take-backs now and then.
QByteArray history(int games)
{
    QRandomGenerator random(34);
    QDateTime when(QDate(2024, 1, 1), QTime(18, 0), Qt::OffsetFromUTC, 3600);
    QByteArray bytes;
    bytes.reserve(qsizetype(games) * 96);
    for (int i = 0; i < games; ++i) {
        GameRecord g;
        when = when.addSecs(random.bounded(60, 900));
        g.when = HistoryTime(when);
        g.deal = random.generate();
        g.dealtWinnable = random.bounded(10) == 0;
        g.score = g.dealtWinnable || random.bounded(20) == 0 ? 48 : random.bounded(48);
        g.takeBacks = random.bounded(4) == 0 ? random.bounded(12) : 0;
        g.hints = random.bounded(8) == 0 ? random.bounded(5) : 0;
        g.best = g.score == 48 || g.dealtWinnable ? 48
                 : random.bounded(4) == 0         ? -1
                                                  : random.bounded(g.score, 49);
        bytes += HistoryLine(g);
    }
    return bytes;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int games = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tarvik.history"));
    const QByteArray bytes = history(games);
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    }

    constexpr int Runs = 21;
    std::vector<double> read, floor;
    HistoryFigures figures;
    qsizetype lines = 0;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        HistoryRead h;
        QString error;
        if (!ReadHistoryFile(path, &h, &error))
            qFatal("%s", qPrintable(error));
        figures = FiguresOf(h);
        read.push_back(timer.nsecsElapsed() / 1e6);

        // The floor: the same bytes from the same file, each line found.
        timer.restart();
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        const QByteArray all = in.readAll();
        lines = 0;
        for (const char *at = all.constData(), *end = at + all.size(); at < end; ++lines) {
            const void *next = std::memchr(at, '\n', std::size_t(end - at));
            at = next ? static_cast<const char *>(next) + 1 : end;
        }
        floor.push_back(timer.nsecsElapsed() / 1e6);
    }
    if (figures.games != games || lines != games || figures.skipped != 0)
        qFatal("read %d games of %d (%lld lines)", figures.games, games, qlonglong(lines));
    const double r = median(read);
    const double f = median(floor);
    std::printf("history of %d games (%.1f MB): read with its figures in %.1f ms (slowest %.1f); "
                "floor, the same bytes read and split into lines: %.1f ms; %.1f times the floor\n",
                games, double(bytes.size()) / 1e6, r, *std::max_element(read.begin(), read.end()),
                f, r / f);
    return 0;
}
