// SPDX-License-Identifier: GPL-3.0-or-later
#include "historychart.h"

#include "figuretext.h"

#include <QAccessible>
#include <QPainter>

#include <algorithm>

// Wins get a colour of their own so score 48 stands out from every other bar.
const QColor HistoryChart::BarColour(0, 0, 128);
const QColor HistoryChart::WinColour(0, 160, 0);

HistoryChart::HistoryChart(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Wykres wyników"));
    // m_scores starts all zero, so the first description is the one for no games.
    setAccessibleDescription(ChartDescription(m_scores));
}

void HistoryChart::setScores(const std::array<int, 49> &scores)
{
    // Equal scores return early, so neither a description event nor a repaint is sent for nothing.
    if (scores == m_scores)
        return;
    m_scores = scores;
    setAccessibleDescription(ChartDescription(m_scores));
    // Screen readers get told that the description changed, so they can read the new text.
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
    update();
}

QRect HistoryChart::plotArea() const
{
    // Room below for the scores under the axis, above for the highest count.
    const int text = fontMetrics().height();
    // The area is 4 pixels in from each side, with one text line plus a margin above and below.
    return rect().adjusted(4, text + 2, -4, -(text + 4));
}

QRect HistoryChart::barRect(int score) const
{
    // The highest count fills the whole plot height, and every other bar is scaled against it.
    const int most = *std::max_element(m_scores.cbegin(), m_scores.cend());
    const int count = m_scores[std::size_t(score)];
    if (most == 0 || count == 0)
        return {};
    const QRect area = plotArea();
    // The width is split into 49 slots, one per score. At width 490, score 10 runs from 100 to
    // 110.
    const int left = area.left() + area.width() * score / 49;
    const int right = area.left() + area.width() * (score + 1) / 49;
    // Every nonzero count gets at least one pixel: height 200, count 1 and most 500 would
    // otherwise round to 0.
    const int height = std::max(1, area.height() * count / most);
    // A pixel between neighbours where the bars are wide enough for one.
    const int gap = right - left > 2 ? 1 : 0;
    // The bar's bottom row is area.bottom(), just above the axis drawn at area.bottom() + 1.
    return QRect(left, area.bottom() + 1 - height, right - left - gap, height);
}

void HistoryChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const QRect area = plotArea();
    for (int score = 0; score <= 48; ++score) {
        const QRect bar = barRect(score);
        if (!bar.isEmpty())
            p.fillRect(bar, score == 48 ? WinColour : BarColour);
    }
    p.setPen(palette().text().color());
    p.drawLine(area.left(), area.bottom() + 1, area.right(), area.bottom() + 1);
    const int text = fontMetrics().height();
    for (const int score : {0, 12, 24, 36, 48}) {
        // This is the middle of the score's slot, (score + 0.5) / 49 of the width. At width 490,
        // score 12 gives 125.
        const int centre = area.left() + area.width() * (2 * score + 1) / 98;
        // A 40-pixel box centred on the slot holds the label.
        p.drawText(QRect(centre - 20, area.bottom() + 3, 40, text), Qt::AlignCenter,
                   QString::number(score));
    }
    // The scale: a faint line at the top, the highest count over it.
    const int most = *std::max_element(m_scores.cbegin(), m_scores.cend());
    if (most > 0) {
        p.setPen(QPen(palette().mid().color(), 1, Qt::DotLine));
        p.drawLine(area.left(), area.top(), area.right(), area.top());
        p.setPen(palette().text().color());
        // The count goes in the top margin, starting at y 0, above the dotted line.
        p.drawText(QRect(area.left(), 0, area.width(), text), Qt::AlignLeft | Qt::AlignVCenter,
                   PolishGames(most));
    }
}
