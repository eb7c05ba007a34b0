// Tarvik: a patience game for one player.

#include "board.h"
#include "cdt.h"
#include "errorbox.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarvik"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tarvik.Tarvik"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tarvik")));

    // Without card images there is no game to show.
    int width = 0, height = 0;
    if (!cdtInit(&width, &height)) {
        QMessageBox box(QMessageBox::Critical, QString::fromLatin1(ApplicationTitle), cdtError(),
                        QMessageBox::Ok);
        box.exec();
        return 1;
    }

    TForm1 form; // creates the hidden results window too
    form.show();
    return app.exec();
}
