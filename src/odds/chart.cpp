// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the best-score distributions: a line a player, score along the
// bottom, share of deals up the side.

#include "chart.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>

#include <algorithm>
#include <cstdio>

namespace odds {

// Returns false when the painter cannot begin on the SVG generator, or when end() reports a
// failure.
bool plot(const QString &file, const std::vector<Tally> &tallies, int deals)
{
    const QSize size(900, 560);
    // The plot area leaves a margin of 80 on the left for the share labels and 40 on top for the
    // title, inside the 900 x 560 drawing.
    const QRectF area(80, 40, 780, 440);
    QSvgGenerator svg;
    svg.setFileName(file);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(), size));
    svg.setTitle(QStringLiteral("Tarvik: best score per deal"));
    svg.setDescription(QStringLiteral("%1 deals").arg(deals));

    // One array per tally, indexed by score from 0 to 48.
    std::vector<std::array<double, 49>> shares;
    double top = 0;
    for (const Tally &t : tallies) {
        std::array<double, 49> s{};
        for (int score : t.scores)
            s[std::size_t(score)] += 1.0 / double(t.scores.size());
        for (double v : s)
            top = std::max(top, v);
        shares.push_back(s);
    }
    // The grid step follows the highest share. For example, a peak of 0.33 gives a step of 0.05
    // and a top of ceil(6.6) * 0.05 = 0.35. Taking the max with step keeps top above zero, so y()
    // never divides by zero.
    const double step = top > 0.4 ? 0.1 : top > 0.2 ? 0.05 : 0.02;
    top = std::max(step, std::ceil(top / step) * step);

    QPainter p;
    if (!p.begin(&svg))
        return false;
    p.fillRect(QRect(QPoint(), size), Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(area.bottomLeft(), area.bottomRight());
    p.drawLine(area.bottomLeft(), area.topLeft());
    // x spreads scores 0..48 across the width. y puts share 0 on the bottom edge and top on the
    // top edge.
    auto x = [&](int score) { return area.left() + area.width() * score / 48.0; };
    auto y = [&](double share) { return area.bottom() - area.height() * share / top; };
    // A tick every 8 points: 0, 8, ..., 48.
    for (int score = 0; score <= 48; score += 8) {
        p.drawLine(QPointF(x(score), area.bottom()), QPointF(x(score), area.bottom() + 5));
        p.drawText(QRectF(x(score) - 20, area.bottom() + 8, 40, 18), Qt::AlignCenter,
                   QString::number(score));
    }
    // The 1e-9 tolerance lets the top label still be drawn when repeated additions of step fall
    // slightly short of top.
    for (double share = 0; share <= top + 1e-9; share += step) {
        p.drawLine(QPointF(area.left() - 5, y(share)), QPointF(area.left(), y(share)));
        // Labels are whole percentages. For example, 0.05 is written "5 %".
        p.drawText(QRectF(0, y(share) - 9, area.left() - 8, 18), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1 %").arg(100 * share, 0, 'f', 0));
    }
    p.drawText(QRectF(area.left(), area.bottom() + 28, area.width(), 20), Qt::AlignCenter,
               QStringLiteral("best score of the deal (48: won)"));
    p.drawText(QRectF(area.left(), 8, area.width(), 24), Qt::AlignCenter,
               QStringLiteral("Share of %1 deals by best score").arg(deals));

    // Four colours, reused in turn by tally index through i % 4.
    const QColor colours[] = {QColor(150, 150, 150), QColor(30, 110, 200), QColor(220, 120, 0),
                              QColor(20, 150, 60)};
    for (std::size_t i = 0; i < tallies.size(); ++i) {
        QPolygonF line;
        for (int score = 0; score <= 48; ++score)
            line << QPointF(x(score), y(shares[i][std::size_t(score)]));
        p.setPen(QPen(colours[i % 4], 2));
        p.drawPolyline(line);
        // Legend rows stand 22 units apart, starting just inside the top of the plot area, each
        // with a short sample of its line's colour.
        const double ly = area.top() + 10 + 22 * double(i);
        p.drawLine(QPointF(area.left() + 20, ly), QPointF(area.left() + 50, ly));
        p.setPen(Qt::black);
        // The won share is printed with one decimal, next to the tally's number of deals.
        const QString legend = QStringLiteral("%1: %2 % won of %3 deals")
                                   .arg(QLatin1String(tallies[i].player))
                                   .arg(100 * tallies[i].won(), 0, 'f', 1)
                                   .arg(tallies[i].scores.size());
        p.drawText(QPointF(area.left() + 58, ly + 5), legend);
    }
    return p.end();
}

} // namespace odds
