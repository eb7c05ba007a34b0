// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The history of games: one line of plain UTF-8 text a game, appended when
// the game is left, and the figures the statistics window shows from it. No
// widgets here. The line's format is in docs/history.md.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// One game as the history keeps it.
struct GameRecord {
    QByteArray when;            // local date and time, "2026-12-17T22:41:07+01:00"
    std::uint32_t deal = 0;     // the deal's number
    bool dealtWinnable = false; // dealt by "Nowa gra do wygrania"
    int score = 0;              // 0..48
    int takeBacks = 0;
    int hints = 0;
    int best = -1; // the deal's best score once the analysis settled it, -1 if not

    bool won() const { return score == 48; }
    bool operator==(const GameRecord &) const = default;
};

// The date and time as a line holds it: local time with its offset from UTC.
QByteArray HistoryTime(const QDateTime &when);

// The line of `game`, its line feed included.
QByteArray HistoryLine(const GameRecord &game);

// One line without its end (a carriage return before it is allowed): the
// game, or nothing for a line that is not one (damaged, or edited by hand
// into something else).
std::optional<GameRecord> ParseHistoryLine(QByteArrayView line);

// A history as read: its games in file order and how many lines were skipped
// as unreadable. Empty lines are neither. Every line ends with a line feed;
// a last one without it (cut off by a writer that was killed) is skipped.
struct HistoryRead {
    std::vector<GameRecord> games;
    int skipped = 0;
};
HistoryRead ReadHistory(QByteArrayView bytes);

// What the statistics window shows.
struct HistoryFigures {
    int games = 0;
    int wins = 0;
    qint64 scoreSum = 0;
    int bestScore = -1;    // -1 with no games
    int currentStreak = 0; // wins at the end of the history, one after another
    int longestStreak = 0;
    int winnableDeals = 0;        // games whose deal could be won, as far as settled
    int winnableWon = 0;          // of those, the ones won
    std::array<int, 49> scores{}; // how many games ended with each score
    int skipped = 0;              // unreadable lines

    bool operator==(const HistoryFigures &) const = default;
};
HistoryFigures FiguresOf(const HistoryRead &history);

// The history file: beside the results file `scoreFile`, in its folder.
QString HistoryFileBeside(const QString &scoreFile);

// How long an append waits for another copy of the game to finish its own.
constexpr int HistoryLockWaitMs = 3000;

// Reads the history file; a missing file is an empty history. On failure
// returns false with a Polish message for the error box.
bool ReadHistoryFile(const QString &path, HistoryRead *history, QString *error);

// Appends the game's line to the history in one write, so that two copies
// never mix their lines. A file whose last line was cut off first gets the
// line feed it lacks, so that the new line starts on a line of its own. The
// lock beside the file (`path` + ".lock") keeps other copies from appending
// in between; without it (a folder where none can be made, a full disk, or
// another copy holding it past `lockWaitMs`) the line is appended all the
// same. On failure returns false with a Polish message for the error box;
// a line written only in part is taken away again.
bool AppendHistory(const QString &path, const GameRecord &game, QString *error,
                   int lockWaitMs = HistoryLockWaitMs);

// Starts a new history: the file is renamed beside itself with `today` in
// its name ("Tarvik-2026-12-17.history", then "Tarvik-2026-12-17-2.history"
// and so on, never over another file), and `archived` gets the new name
// (empty when there was no history to keep). Returns false with a Polish
// message for the error box; the history then stays as it was.
bool ResetHistory(const QString &path, const QDate &today, QString *archived, QString *error);
