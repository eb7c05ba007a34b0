// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// The lambda runs only on the first call, so the two substitutions are registered once per process
// however many forms or scopes call this.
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
    // Only a font set on the widget itself and given in points is converted; an inherited font is
    // skipped, and one already in pixels reports a point size of -1.
    if (!w->testAttribute(Qt::WA_SetFont) || w->font().pointSizeF() <= 0)
        return;
    QFont f = w->font();
    // A point is 96/72 pixels at 96 dpi: 8 pt becomes qRound(10.67) = 11 px, 9 pt becomes 12 px.
    f.setPixelSize(qRound(f.pointSizeF() * 96.0 / 72.0));
    // This raises another FontChange, which the filter sends back here, but the font now has no
    // point size, so that second pass returns at once.
    w->setFont(f);
}

class PixelFontFilter : public QObject
{
protected:
    // Returning false lets the widget handle its FontChange as usual, after the font has already
    // been turned into pixels.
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
    // Installed only on push buttons by ClickFocusedButtonOnEnter, which is why the watched object
    // is cast to QPushButton below.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter held with Shift, Ctrl or Alt passes on; the keypad flag alone is ignored, so the
        // keypad's Enter counts like Return.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // A repeat is swallowed without a click; returning true keeps the key from the button and
        // its parents either way.
        if (!key->isAutoRepeat())
            static_cast<QPushButton *>(watched)->click();
        return true;
    }
};

// A widget as a screen reader sees it, with the role it is given.
class RoleOfItsOwn : public QAccessibleWidget
{
public:
    RoleOfItsOwn(QWidget *w, QAccessible::Role role, bool hidden)
        : QAccessibleWidget(w, role), m_hidden(hidden)
    {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The widget keeps its role but reports itself invisible, so a screen reader passes over
        // it.
        if (m_hidden)
            s.invisible = true;
        return s;
    }

private:
    bool m_hidden;
};

// Qt asks this factory for each object's interface; null lets Qt's own factories answer. The
// hidden property is checked first, so it wins over an accessibleRole.
QAccessibleInterface *screenReaderRole(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *w = static_cast<QWidget *>(object);
    if (w->property("accessibleHidden").toBool())
        return new RoleOfItsOwn(w, QAccessible::Pane, true);
    // Stored as an int, as Announcer sets it, and cast back to a role.
    const QVariant role = w->property("accessibleRole");
    if (role.isValid())
        return new RoleOfItsOwn(w, QAccessible::Role(role.toInt()), false);
    // Qt calls a plain frame a border, which AT-SPI makes a frame: a window.
    if (className == QLatin1String("QFrame"))
        return new RoleOfItsOwn(w, QAccessible::Pane, false);
    return nullptr;
}

class ActiveWatch : public QObject, public QAccessible::ActivationObserver
{
public:
    // A child of owner, so it is deleted with it, and the destructor removes the observer before
    // the callback could outlive what it refers to.
    ActiveWatch(QObject *owner, std::function<void(bool)> changed)
        : QObject(owner), m_changed(std::move(changed))
    {
        QAccessible::installActivationObserver(this);
    }
    ~ActiveWatch() override { QAccessible::removeActivationObserver(this); }
    void accessibilityActiveChanged(bool active) override { m_changed(active); }

private:
    std::function<void(bool)> m_changed;
};

bool g_screenReader = false; // as the observer below last heard

class ScreenReaderWatch : public QAccessible::ActivationObserver
{
public:
    void accessibilityActiveChanged(bool active) override { g_screenReader = active; }
};

} // namespace

void UseScreenReaderRoles()
{
    // The observer is a function-local static, so it lives for the rest of the run and is never
    // removed.
    static const bool installed = [] {
        QAccessible::installFactory(screenReaderRole);
        static ScreenReaderWatch watch;
        QAccessible::installActivationObserver(&watch);
        return true;
    }();
    (void)installed;
}

bool ScreenReaderRunning()
{
    // Qt's own flag covers the time before any change has reached the observer.
    return g_screenReader || QAccessible::isActive();
}

Announcer::Announcer(QWidget *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Announcer"));
    // Eight notes take turns, so each keeps its sentence until eight more have been said.
    for (int i = 0; i < 8; ++i) {
        auto *note = new QWidget(parent);
        note->setObjectName(QStringLiteral("Notification"));
        note->setProperty("accessibleRole", int(QAccessible::Notification));
        note->setAttribute(Qt::WA_TransparentForMouseEvents);
        note->setFocusPolicy(Qt::NoFocus);
        // Zero size, hidden and children of parent: they take no room and live as long as the
        // window.
        note->setGeometry(0, 0, 0, 0);
        note->hide();
        m_notes.append(note);
    }
}

void Announcer::say(const QString &sentence)
{
    if (!ScreenReaderRunning() || sentence.isEmpty())
        return;
    // A screen reader speaks a notification as it comes into view.
    QWidget *note = m_notes[m_next];
    // Round robin: m_next runs 0 to 7, then back to 0.
    m_next = (m_next + 1) % m_notes.size();
    // Hiding first makes the next show a fresh appearance even when the sentence repeats.
    note->hide();
    note->setAccessibleName(sentence);
    note->show();
    emit said(sentence);
}

void OnScreenReaderChange(QObject *owner, std::function<void(bool active)> changed)
{
    // Kept alive only by its parent owner; nothing else holds the pointer.
    new ActiveWatch(owner, std::move(changed));
}

void ClickFocusedButtonOnEnter(QWidget *form)
{
    // One filter, owned by form, is shared by all its buttons.
    auto *filter = new EnterClicksButton(form);
    for (QPushButton *button : form->findChildren<QPushButton *>())
        button->installEventFilter(filter);
}

void UsePixelFonts(QWidget *form)
{
    substituteFonts();
    QList<QWidget *> widgets = form->findChildren<QWidget *>();
    // The form comes first so its own font is converted too.
    widgets.prepend(form);
    for (QWidget *w : widgets)
        toPixels(w);
}

// Created without a parent, so the destructor deletes it after removing it from the application.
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

// Example: area left 0, width 1000; outer left 900, width 200 gives min(900, 800) = 800; width
// 1200 gives min(900, -200) = -200, raised to 0 by qMax.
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
    // screenAt gives null when the centre lies on no screen; with no screen at all the empty
    // rectangle tells callers there is no limit.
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
    // With no area known the window is left where it is.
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
    // The final qMax keeps the corner at or past 0,0 even when no area was found.
    window->move(qMax(0, r.left()), qMax(0, r.top()));
}
