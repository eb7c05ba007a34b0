#pragma once

// Small helpers every window of the program uses.

class QSize;
class QWidget;

// The windows are fixed-pixel designs: their fonts are given in points of a
// 96-dpi screen. This turns every font set on `form` or its controls into
// the same size in pixels, so the texts fit their boxes at any dpi setting,
// and maps Tahoma and MS Sans Serif to DejaVu Sans Condensed where they are
// not installed.
void UsePixelFonts(QWidget *form);

// Moves the shown `window` so that its outer rectangle of size `outer` is
// centred over `over`, but never above or left of the screen's edge.
void CentreOver(QWidget *window, const QWidget *over, const QSize &outer);
