// SPDX-License-Identifier: GPL-3.0-or-later
// A second copy of the game, as far as the results file goes: started by the
// results-file tests, it merges results into a file the way the game does.
//
//   scorewriter record FILE NAME COUNT GOFILE
//       reads FILE as the game does at start, says "ready", waits for GOFILE
//       to exist, then records COUNT results of NAME one after another.
//   scorewriter loop FILE
//       merges NextChainEntry into FILE over and over, until killed.

#include "scorechain.h"
#include "scoretable.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

namespace {

int record(const QString &file, const QString &name, int count, const QString &go)
{
    QStringList table;
    QString error;
    if (!LoadScoreFile(file, &table, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (!QFileInfo::exists(go))
        QThread::msleep(1);
    for (int i = 1; i <= count; ++i) {
        const ResultEntry entry = MakeResultEntry(QString::number(10 * i), name);
        if (!MergeScoreFile(file, table, entry, &table, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    return 0;
}

int loop(const QString &file)
{
    for (;;) {
        QStringList table;
        QString error;
        if (!LoadScoreFile(file, &table, &error) ||
            !MergeScoreFile(file, table, NextChainEntry(table), &table, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == u"record")
        return record(args[2], args[3], args[4].toInt(), args[5]);
    if (args.size() == 3 && args[1] == u"loop")
        return loop(args[2]);
    std::fprintf(stderr, "usage: scorewriter record FILE NAME COUNT GOFILE | loop FILE\n");
    return 2;
}
