// SPDX-License-Identifier: GPL-3.0-or-later
#include "errorbox.h"

#include <QMessageBox>

void ShowErrorBox(QWidget *parent, const QString &message)
{
    // The period is appended here, so callers pass messages without one; exec blocks until closed.
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(ApplicationTitle), message + u'.',
                    QMessageBox::Ok, parent);
    box.exec();
}
