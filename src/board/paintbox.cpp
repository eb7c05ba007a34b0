// SPDX-License-Identifier: GPL-3.0-or-later
#include "paintbox.h"

#include <QMouseEvent>
#include <QPainter>

// No autoFillBackground: the parent paints beneath the area first.
PaintBox::PaintBox(QWidget *parent) : QWidget(parent) {}

void PaintBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Receivers draw through this painter during the emit. It ends when paintEvent returns.
    emit paint(painter);
}

void PaintBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_leftPressed = true;
    emit mouseDown(event->button());
}

void PaintBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Clearing the flag here means the release of a double click's second press emits no clicked.
    m_leftPressed = false;
    emit mouseDown(event->button());
}

void PaintBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_leftPressed)
        return;
    m_leftPressed = false;
    // A release outside the area ends the press without a click.
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}
