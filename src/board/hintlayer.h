// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

// The outline of a hint: a frame around the card to act on (or the stock),
// lying over the board and under the bottom panel for two seconds, or until
// it is hidden. It draws nothing else and takes no input, so once it goes the
// board shows exactly what it showed before.
class HintLayer : public QWidget
{
public:
    static constexpr int ShownFor = 2000; // ms

    explicit HintLayer(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("HintLayer"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setProperty("accessibleHidden", true); // the sentence is said instead
        hide();
        m_timer.setSingleShot(true);
        m_timer.setInterval(ShownFor);
        connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    }

    // Outlines `target` (an empty one outlines nothing) from now on.
    void showAround(const QRect &target)
    {
        if (isVisible())
            update(frameOf(m_target));
        m_target = target;
        m_timer.start();
        show();
        update(frameOf(m_target));
    }

    QRect target() const { return m_target; }

    void hideNow()
    {
        m_timer.stop();
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_target.isEmpty())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(255, 215, 0), 3); // gold, clear on the green and on a card
        p.setPen(pen);
        p.drawRoundedRect(QRectF(m_target).adjusted(-1.5, -1.5, 1.5, 1.5), 4, 4);
    }

private:
    static QRect frameOf(const QRect &r) { return r.adjusted(-4, -4, 4, 4); }

    QRect m_target;
    QTimer m_timer;
};
