// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

void substituteFonts()
{
    static const bool substituted = [] {
        QFont::insertSubstitution(QStringLiteral("Tahoma"),
                                  QStringLiteral("DejaVu Sans Condensed"));
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"),
                                  QStringLiteral("DejaVu Sans Condensed"));
        return true;
    }();
    (void)substituted;
}

// A font set on `w` in points of a 96-dpi screen, set again in pixels.
void toPixels(QWidget *w)
{
    if (!w->testAttribute(Qt::WA_SetFont) || w->font().pointSizeF() <= 0)
        return;
    QFont f = w->font();
    f.setPixelSize(qRound(f.pointSizeF() * 96.0 / 72.0));
    w->setFont(f);
}

class PixelFontFilter : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FontChange && watched->isWidgetType())
            toPixels(static_cast<QWidget *>(watched));
        return false;
    }
};

class EnterClicksButton : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (!key->isAutoRepeat())
            static_cast<QPushButton *>(watched)->click();
        return true;
    }
};

} // namespace

void ClickFocusedButtonOnEnter(QWidget *form)
{
    auto *filter = new EnterClicksButton(form);
    for (QPushButton *button : form->findChildren<QPushButton *>())
        button->installEventFilter(filter);
}

void UsePixelFonts(QWidget *form)
{
    substituteFonts();
    QList<QWidget *> widgets = form->findChildren<QWidget *>();
    widgets.prepend(form);
    for (QWidget *w : widgets)
        toPixels(w);
}

PixelFontScope::PixelFontScope() : m_filter(new PixelFontFilter)
{
    substituteFonts();
    QCoreApplication::instance()->installEventFilter(m_filter);
}

PixelFontScope::~PixelFontScope()
{
    QCoreApplication::instance()->removeEventFilter(m_filter);
    delete m_filter;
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
