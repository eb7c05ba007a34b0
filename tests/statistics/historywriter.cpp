// SPDX-License-Identifier: GPL-3.0-or-later
// A second copy of the game, as far as the history goes: started by the
// history tests, it appends games the way the game does.
//
//   historywriter record FILE ID COUNT GOFILE
//       says "ready", waits for GOFILE to exist, then appends COUNT games
//       one after another: deals 0 .. COUNT-1, each with ID as its hints.
//   historywriter loop FILE
//       appends games over and over, until killed; each game's deal is the
//       number of games the file held when that writer started, and up.
//   historywriter half FILE
//       as an append that is killed half-way: takes the lock, writes the
//       first half of a line, says "half" and waits to be killed.

#include "history.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>

#include <cstdio>

namespace {

GameRecord game(std::uint32_t deal, int id)
{
    GameRecord g;
    g.when = "2026-12-17T22:41:07+01:00";
    g.deal = deal;
    g.score = int(deal % 48);
    g.hints = id;
    return g;
}

bool append(const QString &file, const GameRecord &g)
{
    QString error;
    if (AppendHistory(file, g, &error))
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return false;
}

int record(const QString &file, int id, int count, const QString &go)
{
    std::printf("ready\n");
    std::fflush(stdout);
    while (!QFileInfo::exists(go))
        QThread::usleep(100);
    for (int i = 0; i < count; ++i) {
        if (!append(file, game(std::uint32_t(i), id)))
            return 1;
    }
    return 0;
}

int loop(const QString &file)
{
    HistoryRead history;
    QString error;
    if (!ReadHistoryFile(file, &history, &error))
        return 1;
    for (auto deal = std::uint32_t(history.games.size());; ++deal) {
        if (!append(file, game(deal, 0)))
            return 1;
    }
}

int half(const QString &file)
{
    QLockFile lock(file + QStringLiteral(".lock"));
    if (!lock.lock())
        return 1;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return 1;
    const QByteArray line = HistoryLine(game(777, 9));
    out.write(line.first(line.size() / 2));
    std::printf("half\n");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == u"record")
        return record(args[2], args[3].toInt(), args[4].toInt(), args[5]);
    if (args.size() == 3 && args[1] == u"loop")
        return loop(args[2]);
    if (args.size() == 3 && args[1] == u"half")
        return half(args[2]);
    std::fprintf(stderr,
                 "usage: historywriter record FILE ID COUNT GOFILE | loop FILE | half FILE\n");
    return 2;
}
