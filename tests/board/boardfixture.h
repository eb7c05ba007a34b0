// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A main window for tests: a fixed seed, a fixed clock, a results file in a
// temporary folder, shown and ready; and helpers to look at what it shows.

#include "board.h"
#include "cdt.h"

#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

struct BoardFixture {
    QTemporaryDir dir;
    QTime now{14, 7};
    std::unique_ptr<TForm1> form;

    explicit BoardFixture(bool show = true, WinSearch winSearch = {})
    {
        BoardSeams seams;
        seams.seed = 1234;
        seams.winSearch = std::move(winSearch);
        seams.clock = [this] { return now; };
        seams.scoreFile = [this] { return scoreFile(); };
        form = std::make_unique<TForm1>(std::move(seams));
        if (show) {
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        }
    }

    QString scoreFile() const { return dir.filePath(QStringLiteral("Tarvik.tvk")); }
    Game &game() { return form->game(); }

    template <typename T = QWidget> T *child(const char *name) const
    {
        T *w = form->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
};

// What the window shows now, in device pixels.
inline QImage screenOf(QWidget *w)
{
    QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return img;
}

// What the window's own backing store holds now, after the pending paints:
// unlike grab(), nothing is painted afresh for it (offscreen platform).
inline QImage backingStoreOf(QWidget *w)
{
    QCoreApplication::processEvents();
    QImage img =
        w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    return img;
}

// The part of `img` at logical rectangle `r`, as a plain image to compare.
inline QImage part(const QImage &img, QRect r)
{
    const qreal s = img.devicePixelRatio();
    QImage p = img.copy(QRect((r.topLeft() * s), r.size() * s));
    p.setDevicePixelRatio(1);
    return p;
}

// A picture of the given logical size: board green, then `draw` over it.
inline QImage onGreen(QSize size, qreal ratio, const std::function<void(QPainter &)> &draw)
{
    QImage img(size * ratio, QImage::Format_RGB32);
    img.setDevicePixelRatio(ratio);
    img.fill(QColor(0, 128, 0));
    QPainter p(&img);
    draw(p);
    p.end();
    img.setDevicePixelRatio(1);
    return img;
}

inline QImage cardOnGreen(int card, int mode, qreal ratio)
{
    return onGreen(QSize(71, 96), ratio,
                   [&](QPainter &p) { cdtDraw(&p, 0, 0, card, mode, mode ? cdtGreen : 0); });
}

inline bool isGreen(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (img.pixel(x, y) != qRgb(0, 128, 0))
                return false;
        }
    }
    return true;
}

// The board above the panel as it should look for the piles of `game`: the
// green, the discard row, the four columns and the stock, each pile drawn
// bottom card first, and the stock's animation frame on top.
inline QImage modelBoard(const Game &game, qreal ratio, int stockFrame = -1)
{
    return onGreen(QSize(563, 410), ratio, [&](QPainter &p) {
        const int y = 444 - (96 + 44);
        if (game.Discards.empty())
            cdtDraw(&p, 0, y, cdtEmptyDiscards, cdtBack, cdtGreen);
        for (std::size_t i = 0; i < game.Discards.size(); ++i)
            cdtDraw(&p, 16 * int(i), y, game.Discards[i], cdtFaceUp, 0);
        for (int k = 1; k <= 4; ++k) {
            const Game::Pile &c = game.column(k);
            if (c.empty())
                cdtDraw(&p, 71 * (k - 1), 0, cdtRing, cdtBack, cdtGreen);
            for (std::size_t i = 0; i < c.size(); ++i)
                cdtDraw(&p, 71 * (k - 1), 32 * int(i), c[i], cdtFaceUp, 0);
        }
        if (game.Stock.empty())
            cdtDraw(&p, 284, 0, cdtCross, cdtBack, cdtGreen);
        const int n = int(game.Stock.size());
        for (int j = 0; j < n; ++j)
            cdtDraw(&p, 284 + j, j, StockBack, cdtBack, cdtGreen);
        if (n > 0 && stockFrame >= 0)
            cdtAnimate(&p, StockBack, 284 + n, n, stockFrame);
    });
}

// True when the window shows exactly the piles of its game above the panel.
#define QCOMPARE_BOARD(fixture)                                                                    \
    QCOMPARE(part(screenOf((fixture).form.get()), QRect(0, 0, 563, 410)),                          \
             modelBoard((fixture).game(), (fixture).form->devicePixelRatioF(),                     \
                        (fixture).form->stockFrameShown()))
