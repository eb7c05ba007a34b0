// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a history of games: read, and the games found written
// back and read again. Every line is either a game or skipped, the games
// read back as they were, and the figures agree with one another.

#include "history.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const HistoryRead history = ReadHistory(bytes);

    qsizetype lines = 0; // lines with anything but blanks on them
    bool filled = false;
    for (const char c : bytes) {
        if (c == '\n') {
            lines += filled ? 1 : 0;
            filled = false;
        } else if (c != ' ' && c != '\t' && c != '\r') {
            filled = true;
        }
    }
    lines += filled ? 1 : 0;
    if (qsizetype(history.games.size()) + history.skipped != lines)
        std::abort(); // a line lost, or counted twice

    QByteArray written;
    for (const GameRecord &game : history.games) {
        if (game.score < 0 || game.score > 48 || game.best > 48 ||
            (game.best >= 0 && game.best < game.score))
            std::abort();
        written += HistoryLine(game);
    }
    const HistoryRead again = ReadHistory(written);
    if (again.skipped != 0 || again.games != history.games)
        std::abort(); // what was written reads back otherwise

    const HistoryFigures f = FiguresOf(history);
    int counted = 0;
    for (const int n : f.scores)
        counted += n;
    if (f.games != int(history.games.size()) || counted != f.games || f.scores[48] != f.wins ||
        f.longestStreak > f.wins || f.currentStreak > f.longestStreak ||
        f.winnableWon > f.winnableDeals || f.winnableDeals > f.games || f.winnableWon > f.wins ||
        f.scoreSum > 48 * qint64(f.games))
        std::abort();
    return 0;
}
