// SPDX-License-Identifier: GPL-3.0-or-later
// Repaint: a full repaint of a crowded board (13 cards in each column, 36
// discards, a full stock) onto an offscreen surface, against the floor of
// drawing the same number of card images, already cached, with one painter.

#include "board.h"
#include "cdt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// Without valgrind's headers the benchmark still times the repaints; only the
// instruction counts under callgrind are left out.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

namespace {

const QRect Board(0, 0, 563, 410); // the window above its bottom panel
int Iterations = 100;

double perCall(const std::function<void()> &work)
{
    std::vector<double> batches;
    for (int b = 0; b < 9; ++b) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < Iterations; ++i)
            work();
        batches.push_back(t.nsecsElapsed() / 1e6 / Iterations);
    }
    std::sort(batches.begin(), batches.end());
    return batches[batches.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1)
        Iterations = atoi(argv[1]);
    TForm1 form;
    Game &game = form.game();
    for (int k = 1; k <= 4; ++k) {
        game.column(k).clear();
        for (int i = 0; i < 13; ++i)
            game.column(k).push_back(i * 4 + k - 1);
    }
    game.Discards.clear();
    for (int i = 0; i < 36; ++i)
        game.Discards.push_back(4 + i);
    game.Stock.assign(48, 0);
    game.RedrawAll();
    form.show();
    QCoreApplication::processEvents();

    for (qreal ratio : {1.0, 2.0}) {
        QImage surface(Board.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        surface.setDevicePixelRatio(ratio);
        auto board = [&] { form.render(&surface, QPoint(), QRegion(Board)); };
        auto floor = [&] {
            QPainter p(&surface);
            p.fillRect(Board, QColor(0, 128, 0));
            for (int i = 0; i < 36; ++i)
                cdtDraw(&p, 16 * i, 304, game.Discards[std::size_t(i)], cdtFaceUp, 0);
            for (int k = 1; k <= 4; ++k) {
                for (int i = 0; i < 13; ++i)
                    cdtDraw(&p, 71 * (k - 1), 32 * i, game.column(k)[std::size_t(i)], cdtFaceUp, 0);
            }
            for (int j = 0; j < 48; ++j)
                cdtDraw(&p, 284 + j, j, StockBack, cdtBack, cdtGreen);
        };
        board(); // both draw from a warm cache
        floor();
        if (RUNNING_ON_VALGRIND) {
            // Instruction counts, one dump per figure: steady on a busy machine.
            const std::pair<const char *, std::function<void()>> figures[] = {{"board", board},
                                                                              {"floor", floor}};
            for (const auto &[name, work] : figures) {
                CALLGRIND_ZERO_STATS;
                for (int i = 0; i < 10; ++i)
                    work();
                CALLGRIND_DUMP_STATS_AT(qPrintable(QString("%1@%2x").arg(name).arg(ratio)));
            }
            continue;
        }
        const double b = perCall(board), f = perCall(floor);
        std::printf("repaint @%gx: board %.3f ms, floor %.3f ms (136 cached images): ratio %.2f "
                    "(target <= 1.5)\n",
                    ratio, b, f, b / f);
    }
    return 0;
}
