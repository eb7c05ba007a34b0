// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The best-results table as text: its lines, how they merge and how the
// results file holds them. No widgets here.

#include <QString>
#include <QStringList>

class QCollator;

// One line of the table: "007 = Vav12".
using ResultEntry = QString;

// Puts `fill` in front of `text` until it is `length` long.
QString PadLeft(QString text, int length, QChar fill);

// The score as the label shows it, padded to three digits, " = ", the name.
ResultEntry MakeResultEntry(const QString &scoreText, const QString &name);

// The name a result is recorded under: the name box's text, or "Dezo".
QString RecordedName(const QString &nameBoxText);

// Merges `entry` into `table` (highest first): ascending order by `collator`,
// lines equal but for case to one already taken are dropped (the higher one
// stays), and with more than ten lines the lowest is left out. Returns the
// new table; every line is kept, and the cost grows as n log n.
// `gameLine`, when given, is the line the same game added at its previous
// merge (empty if none), which this merge replaces: every copy of it leaves
// the table first. On return it holds the line this merge added: `entry`, or
// empty when `entry` equalled a line already there or was the one left out.
QStringList MergeResult(const QStringList &table, const ResultEntry &entry,
                        const QCollator &collator, ResultEntry *gameLine = nullptr);

// The collation of the results table: the system locale (Polish where it
// names no language), case ignored.
QCollator ResultCollator();

// Splits the file's bytes into lines: CR, LF and CR LF each end one line, a NUL
// ends the text, a last line without an end counts. Valid UTF-8 is read as
// such; anything else as Windows-1250, the code page older copies wrote.
QStringList ReadScoreLines(const QByteArray &bytes);

// UTF-8, every line ended by CR LF; a byte-order mark in front only when the
// first line itself starts with U+FEFF.
QByteArray ScoreFileBytes(const QStringList &lines);

// The results file as a copy of the game last read or wrote it: its bytes
// and their lines. Finding the same bytes there again, a read takes the
// lines from here instead of splitting them afresh.
struct ScoreFileSeen {
    QByteArray bytes;
    QStringList lines;
};

// Reads the results file. A missing file gives an empty table. On failure
// returns false with the message for the error box. `seen`, when given, is
// used and brought up to date.
bool LoadScoreFile(const QString &path, QStringList *lines, QString *error,
                   ScoreFileSeen *seen = nullptr);

// Replaces the results file as a whole, or leaves the old one intact and
// returns false with the message for the error box. The new text goes to a
// temporary file beside it (IsScoreTempName) that is renamed over the old
// one, so the file always holds one whole table; temporaries that a killed
// write left behind are removed first. A symbolic link stays: the file it
// leads to is the one replaced, its temporary beside it. Call it holding the
// file's lock. `seen`, when given, gets what was written.
bool WriteScoreFile(const QString &path, const QStringList &lines, QString *error,
                    ScoreFileSeen *seen = nullptr);

// The file `path` names: a symbolic link followed, through any chain of
// links, to the path it leads to (which need not exist yet); any other path
// as it is.
QString ScoreFileTarget(const QString &path);

// True for the names WriteScoreFile gives its temporaries beside `path`:
// ".Tarvik.tvk.<16 hex digits>.tarvik-tmp", which no player's file is
// taken for.
bool IsScoreTempName(const QString &path, const QString &fileName);

// How long a merge waits for another copy of the game to finish its own.
constexpr int ScoreLockWaitMs = 3000;

// One merge as the game makes it, safe with several copies open on one file:
// under the lock beside the file (`path` + ".lock"; for a symbolic link, the
// file it leads to), the file's lines as they are now are merged after
// `table`, then `entry` (MergeResult, which also replaces and updates
// `gameLine`), and written. `merged` gets the table the game shows
// afterwards: unchanged when the file could not be read (`gameLine` too),
// merged without the file's lines when the lock could not be had in
// `lockWaitMs`. `seen` as for LoadScoreFile. Returns false with the
// message for the error box.
bool MergeScoreFile(const QString &path, const QStringList &table, const ResultEntry &entry,
                    QStringList *merged, QString *error, ResultEntry *gameLine = nullptr,
                    ScoreFileSeen *seen = nullptr, int lockWaitMs = ScoreLockWaitMs);

// Beside a portable copy of the program whose folder is writable; for an
// installed program, or a folder the user cannot write to, in the user's data
// folder (created when needed).
QString DefaultScoreFile();

// The longest name the name box takes: an entry stays within 4095 characters.
constexpr int MaxNameLength = 4089;
