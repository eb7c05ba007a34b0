// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The chart of the statistics window: how many games ended with each score
// from 0 to 48, a bar a score, the wins (48) in a colour of their own.

#include <QWidget>

#include <array>

class HistoryChart : public QWidget
{
    Q_OBJECT

public:
    explicit HistoryChart(QWidget *parent = nullptr);

    void setScores(const std::array<int, 49> &scores);
    const std::array<int, 49> &scores() const { return m_scores; }

    // The bar of `score` as drawn now: empty for a score no game ended with.
    QRect barRect(int score) const;

    static const QColor BarColour;
    static const QColor WinColour;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect plotArea() const;

    std::array<int, 49> m_scores{};
};
