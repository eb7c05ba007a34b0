#include "forms.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void UsePixelFonts(QWidget *form)
{
    static const bool substituted = [] {
        QFont::insertSubstitution(QStringLiteral("Tahoma"),
                                  QStringLiteral("DejaVu Sans Condensed"));
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"),
                                  QStringLiteral("DejaVu Sans Condensed"));
        return true;
    }();
    (void)substituted;

    QList<QWidget *> widgets = form->findChildren<QWidget *>();
    widgets.prepend(form);
    for (QWidget *w : widgets) {
        if (!w->testAttribute(Qt::WA_SetFont) || w->font().pointSizeF() <= 0)
            continue;
        QFont f = w->font();
        f.setPixelSize(qRound(f.pointSizeF() * 96.0 / 72.0));
        w->setFont(f);
    }
}

QPoint PlaceInside(const QRect &outer, const QRect &area)
{
    // Right and bottom edges first, so that a window larger than the area
    // keeps its left and top edges on the area's own.
    const int left = qMax(area.left(), qMin(outer.left(), area.right() + 1 - outer.width()));
    const int top = qMax(area.top(), qMin(outer.top(), area.bottom() + 1 - outer.height()));
    return QPoint(left, top);
}

QRect AvailableArea(const QWidget *window)
{
    QScreen *screen = QGuiApplication::screenAt(window->frameGeometry().center());
    if (!screen)
        screen = window->screen();
    return screen ? screen->availableGeometry() : QRect();
}

void KeepOnScreen(QWidget *window)
{
    const QRect area = AvailableArea(window);
    // pos() is where the frame goes; before the first show the platform may
    // not have placed frameGeometry() there yet.
    const QRect outer(window->pos(), window->frameGeometry().size());
    if (area.isEmpty() || area.contains(outer))
        return;
    window->move(PlaceInside(outer, area));
}

void CentreOver(QWidget *window, const QWidget *over, const QSize &outer)
{
    QRect r(QPoint(0, 0), outer);
    r.moveCenter(over->frameGeometry().center());
    const QRect area = AvailableArea(over);
    if (!area.isEmpty())
        r.moveTopLeft(PlaceInside(r, area));
    window->move(qMax(0, r.left()), qMax(0, r.top()));
}
