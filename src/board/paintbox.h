// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A drawing area with no background and no window of its own: it paints over
// the main window's surface, so whatever the window drew shows through
// wherever the area draws nothing.

#include <QWidget>

class QPainter;

class PaintBox : public QWidget
{
    Q_OBJECT

public:
    explicit PaintBox(QWidget *parent = nullptr);

signals:
    void paint(QPainter &painter);
    // Every press, the second press of a double click included.
    void mouseDown(Qt::MouseButton button);
    // The left button pressed and released inside the area; the second press
    // of a double click starts no click.
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_leftPressed = false;
};
