// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up probes: the game (as its main() starts it) or a bare Qt Widgets
// window of the same size painted once. Each writes "painted" to standard
// output once its first frame is on the screen, then quits; with --stay it
// keeps running (for the idle and memory figures).

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPaintEvent>
#include <QPainter>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#ifdef PROBE_GAME
#include "board.h"
#include "cdt.h"
#endif

namespace {

// Reports the first paint of `window` once the event loop has flushed it.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *window, bool stay) : m_window(window), m_stay(stay) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, [this] {
                std::puts("painted");
                std::fflush(stdout);
                if (!m_stay)
                    QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    QWidget *m_window;
    bool m_stay;
    bool m_done = false;
};

#ifndef PROBE_GAME
// With --panel it also carries the board's bottom panel: the same labels,
// name box and buttons in the same fonts, to tell Qt's own cost of text and
// controls from the game's.
class BareWindow : public QWidget
{
public:
    explicit BareWindow(bool panel)
    {
        if (!panel)
            return;
        QFont::insertSubstitution(QStringLiteral("Tahoma"),
                                  QStringLiteral("DejaVu Sans Condensed"));
        auto *bottom = new QFrame(this);
        bottom->setGeometry(0, 410, 563, 34);
        bottom->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bottom->setAutoFillBackground(true);
        QFont f(QStringLiteral("Tahoma"));
        f.setPixelSize(11);
        f.setBold(true);
        bottom->setFont(f);
        new QLabel(QStringLiteral("Wynik:"), bottom);
        new QLabel(QStringLiteral("00"), bottom);
        new QLabel(QStringLiteral("Gracz:"), bottom);
        new QLineEdit(QStringLiteral("Vav"), bottom);
        int x = 236;
        for (const char *text : {"&Nowa gra", "&Wyniki", "&Pomoc", "&Koniec"}) {
            auto *b = new QPushButton(QString::fromUtf8(text), bottom);
            b->setGeometry(x, 6, 70, 25);
            x += 80;
        }
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.fillRect(event->rect(), QColor(0, 128, 0));
    }
};
#endif

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool stay = app.arguments().contains(QStringLiteral("--stay"));
#ifdef PROBE_GAME
    QApplication::setApplicationName(QStringLiteral("tarvik"));
    // As the game's main() does.
    cdtSetDiskCache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                    QStringLiteral("/cards"));
    cdtPreload();
    // --deal N: the deal of that number (the odds tool's seed N), for the
    // memory and time of its answer's search.
    BoardSeams seams;
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--deal"));
        at >= 0 && at + 1 < app.arguments().size())
        seams.seed = app.arguments().at(at + 1).toUInt();
    TForm1 window(seams);
    if (!cdtError().isEmpty())
        return 1;
#else
    BareWindow window(app.arguments().contains(QStringLiteral("--panel")));
    window.setFixedSize(563, 444);
    window.move(522, 331);
#endif
    FirstPaint probe(&window, stay);
    window.installEventFilter(&probe);
    window.show();
    return app.exec();
}
