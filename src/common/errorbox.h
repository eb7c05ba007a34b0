// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

// The application's title: the caption of its message boxes.
inline constexpr char ApplicationTitle[] = "Tarvik";

// The program's error box: the message with a period appended, "Tarvik" as
// caption, a stop icon and an OK button. Modal; returns when it is closed.
void ShowErrorBox(QWidget *parent, const QString &message);
