// SPDX-License-Identifier: GPL-3.0-or-later
// A merge of the results through the real main window: "Wyniki" pressed with
// a results file of one line, then with a hand-made file of 557,730 lines
// (10 MB), each timed from the press until the results window has painted
// the new table. bench_merge [LINES] times another size.

#include "Unit2.h"
#include "board.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Lines as a player's editor might leave them: scores 0-48 in no order,
// names of letters (Polish ones among them) and digits, no two alike.
QByteArray handMadeFile(qsizetype lines)
{
    static const char *const Names[] = {"Gracz", "Łukasz", "ala", "Żaneta", "Ścibor", "Vav"};
    QRandomGenerator random(557730);
    QByteArray bytes;
    bytes.reserve(lines * 20);
    for (qsizetype i = 0; i < lines; ++i) {
        const QString line = QStringLiteral("%1 = %2%3")
                                 .arg(random.bounded(49), 3, 10, QLatin1Char('0'))
                                 .arg(QString::fromUtf8(Names[random.bounded(6)]))
                                 .arg(i);
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

struct Figures {
    double startMs;  // the window shown, the file read
    double pressMs;  // "Wyniki": merge, write, the table shown and painted
    double pressCpu; // the same in processor time, every thread's
    qsizetype shown; // lines in the table afterwards
};

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

Figures pressWyniki(const QByteArray &file)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tarvik.tvk"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        qFatal("cannot write %s", qPrintable(path));
    out.close();

    BoardSeams seams;
    seams.seed = 7;
    seams.scoreFile = [&] { return path; };
    Figures figures{};
    QElapsedTimer timer;
    timer.start();
    TForm1 form(seams);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        qFatal("the main window was not shown");
    figures.startMs = timer.nsecsElapsed() / 1e6;

    auto *button = form.findChild<QPushButton *>(QStringLiteral("btnWynik"));
    timer.restart();
    const double cpu = processCpuMs();
    button->click();
    TForm2 *results = form.resultsWindow();
    results->repaint();
    results->findChild<QListWidget *>(QStringLiteral("LBox1"))->viewport()->repaint();
    figures.pressMs = timer.nsecsElapsed() / 1e6;
    figures.pressCpu = processCpuMs() - cpu;
    figures.shown = results->items().size();
    if (!results->isVisible())
        qFatal("the results window was not shown");
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qsizetype lines = argc > 1 ? std::atoll(argv[1]) : 557730;

    const Figures one = pressWyniki(handMadeFile(1));
    const QByteArray big = handMadeFile(lines);
    const Figures many = pressWyniki(big);
    std::printf("results, one-line file: start %.1f ms, \"Wyniki\" %.1f ms (%.1f ms of CPU, "
                "%lld lines shown)\n",
                one.startMs, one.pressMs, one.pressCpu, static_cast<long long>(one.shown));
    std::printf("results, %lld-line file (%.1f MB): start %.1f ms, \"Wyniki\" %.1f ms (%.1f ms "
                "of CPU, %lld lines shown): %.1f times the one-line merge\n",
                static_cast<long long>(lines), big.size() / 1e6, many.startMs, many.pressMs,
                many.pressCpu, static_cast<long long>(many.shown), many.pressMs / one.pressMs);
    return many.shown == (lines < 10 ? lines + 1 : lines) ? 0 : 1;
}
