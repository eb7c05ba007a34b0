// SPDX-License-Identifier: GPL-3.0-or-later
// Tarvik: a patience game for one player.

#include "board.h"
#include "cdt.h"
#include "errorbox.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QStandardPaths>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarvik"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tarvik.Tarvik"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tarvik")));

    // Faces rendered once are kept for the next start, which need not read the deck.
    cdtSetDiskCache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                    QStringLiteral("/cards"));
    cdtPreload(); // the deck is read while the windows are built

    TForm1 form; // creates the hidden results window too
    if (!cdtError().isEmpty()) {
        // Without card images there is no game to show.
        QMessageBox box(QMessageBox::Critical, QString::fromLatin1(ApplicationTitle), cdtError(),
                        QMessageBox::Ok);
        box.exec();
        return 1;
    }
    form.show();
    return app.exec();
}
