// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cdt.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

// The cards scattered over the board while the win message is open. They lie
// over the columns and under the bottom panel. Once the message is closed
// (settled), every later drawing of a part of the board wipes them from that
// part, so the piles show there as they are; a new game wipes them all.
class ScatterLayer : public QWidget
{
public:
    explicit ScatterLayer(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void addCard(int card, int x, int y)
    {
        if (m_image.isNull()) {
            const qreal ratio = devicePixelRatioF();
            m_image = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
            m_image.setDevicePixelRatio(ratio);
            m_image.fill(Qt::transparent);
        }
        QPainter p(&m_image);
        cdtDraw(&p, x, y, card, cdtFaceUp, 0);
        update(QRect(x, y, 71, 96));
    }

    void clear()
    {
        m_settled = false;
        if (m_image.isNull())
            return;
        m_image = QImage();
        update();
    }

    void settle() { m_settled = true; }

    // Wipes the scattered cards from `r` once the message has been closed;
    // not while hidden for a replay, which leaves the board as it stood.
    void erase(const QRect &r)
    {
        if (!m_settled || m_image.isNull() || r.isEmpty() || isHidden())
            return;
        QPainter p(&m_image);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(r, Qt::transparent);
        update(r);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (m_image.isNull())
            return;
        QPainter p(this);
        p.drawImage(event->rect(), m_image,
                    QRectF(event->rect().topLeft() * m_image.devicePixelRatio(),
                           event->rect().size() * m_image.devicePixelRatio()));
    }

private:
    QImage m_image;
    bool m_settled = false;
};
