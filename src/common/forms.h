// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small helpers every window of the program uses.

#include <QAccessible>
#include <QWidget>

#include <functional>

class QObject;
class QPoint;
class QRect;
class QSize;

// The windows are fixed-pixel designs: their fonts are given in points of a
// 96-dpi screen. This turns every font set on `form` or its controls into
// the same size in pixels, so the texts fit their boxes at any dpi setting,
// and maps Tahoma and MS Sans Serif to DejaVu Sans Condensed where they are
// not installed.
void UsePixelFonts(QWidget *form);

// The top-left corner for the outer rectangle `outer` inside `area`: its own
// place when it fits whole, otherwise moved just enough to fit, and never left
// of or above the area's own edges when it is larger than the area.
QPoint PlaceInside(const QRect &outer, const QRect &area);

// The free part (without panels and task bars) of the screen `window` opens
// on: the screen under its outer rectangle's centre, else its own screen.
QRect AvailableArea(const QWidget *window);

// Moves the top-level `window` just enough for its outer rectangle to lie
// inside the available area of its screen; a window that fits stays put.
void KeepOnScreen(QWidget *window);

// While it lives, a font set in points on any widget becomes the same size in
// pixels at once, before the widget lays out any text in it: wrap a form's
// setupUi in one, so its texts are laid out once, in their final fonts.
class PixelFontScope
{
public:
    PixelFontScope();
    ~PixelFontScope();
    PixelFontScope(const PixelFontScope &) = delete;
    PixelFontScope &operator=(const PixelFontScope &) = delete;

private:
    QObject *m_filter;
};

// Enter and the keypad's Enter click the push button that has the focus,
// as Space does, in `form` (for its buttons that exist now). A held key
// clicks once.
void ClickFocusedButtonOnEnter(QWidget *form);

// Moves the shown `window` so that its outer rectangle of size `outer` is
// centred over `over`, then just enough to lie inside the available area of
// the screen, and never above or left of the screen's edge.
void CentreOver(QWidget *window, const QWidget *over, const QSize &outer);

// What a screen reader makes of the windows: installed once, before any of
// them is first looked at. A widget with the property "accessibleRole" (a
// QAccessible::Role) gets that role, one with "accessibleHidden" set is
// left out of what a screen reader shows (a layer with nothing to say), and
// a plain frame is a panel, not a window of its own. Nothing of it shows
// without a screen reader.
void UseScreenReaderRoles();

// True while a screen reader listens (as Qt's accessibility tells its
// observers, once UseScreenReaderRoles has run).
bool ScreenReaderRunning();

// Says sentences through a screen reader, when one runs, and nothing
// otherwise: a hidden notification shown again for each sentence (the same
// sentence twice is said twice). A screen reader reads a notification's text
// when it gets to it, which may be after the next sentence: a few take turns,
// so each keeps its text a while. They take no room and no focus.
class Announcer : public QObject
{
    Q_OBJECT

public:
    explicit Announcer(QWidget *parent);
    void say(const QString &sentence);

signals:
    void said(const QString &sentence);

private:
    QList<QWidget *> m_notes;
    qsizetype m_next = 0;
};

// Calls `changed` whenever a screen reader starts or stops listening, for as
// long as `owner` lives.
void OnScreenReaderChange(QObject *owner, std::function<void(bool active)> changed);
