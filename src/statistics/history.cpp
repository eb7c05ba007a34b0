// SPDX-License-Identifier: GPL-3.0-or-later
#include "history.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString cannotWrite(const QString &path)
{
    return QStringLiteral("Nie można zapisać historii gier w pliku %1").arg(nativePath(path));
}

QString diskFull(const QString &path)
{
    return cannotWrite(path) + QStringLiteral(": brak miejsca na dysku");
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A number of 1 to 10 decimal digits, at most `limit`.
bool parseNumber(QByteArrayView text, std::uint64_t limit, std::uint64_t *value)
{
    if (text.isEmpty() || text.size() > 10)
        return false;
    std::uint64_t n = 0;
    for (const char c : text) {
        if (!isDigit(c))
            return false;
        n = 10 * n + std::uint64_t(c - '0');
    }
    if (n > limit)
        return false;
    *value = n;
    return true;
}

// Two digits at `at`, from `low` to `high`.
bool twoDigits(QByteArrayView text, qsizetype at, int low, int high)
{
    if (!isDigit(text[at]) || !isDigit(text[at + 1]))
        return false;
    const int n = 10 * (text[at] - '0') + (text[at + 1] - '0');
    return n >= low && n <= high;
}

// "2026-12-17T22:41:07", then nothing, "Z" or an offset "+01:00".
bool isTime(QByteArrayView text)
{
    if (text.size() < 19)
        return false;
    for (const qsizetype i : {0, 1, 2, 3}) {
        if (!isDigit(text[i]))
            return false;
    }
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return false;
    if (!twoDigits(text, 5, 1, 12) || !twoDigits(text, 8, 1, 31) || !twoDigits(text, 11, 0, 23) ||
        !twoDigits(text, 14, 0, 59) || !twoDigits(text, 17, 0, 60))
        return false;
    const QByteArrayView zone = text.sliced(19);
    if (zone.isEmpty() || zone == "Z")
        return true;
    return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && twoDigits(zone, 1, 0, 23) &&
           zone[3] == ':' && twoDigits(zone, 4, 0, 59);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isKeyChar(char c)
{
    return (c >= 'a' && c <= 'z') || isDigit(c) || c == '-';
}

} // namespace

QByteArray HistoryTime(const QDateTime &when)
{
    const int offset = when.offsetFromUtc() / 60;
    const int size = offset < 0 ? -offset : offset;
    QByteArray text = when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
    text += offset < 0 ? '-' : '+';
    text += QByteArray::number(size / 60).rightJustified(2, '0') + ':' +
            QByteArray::number(size % 60).rightJustified(2, '0');
    return text;
}

QByteArray HistoryLine(const GameRecord &game)
{
    QByteArray line = game.when;
    line += " deal=" + QByteArray::number(game.deal);
    line += game.dealtWinnable ? " dealt=winnable" : " dealt=any";
    line += " score=" + QByteArray::number(game.score);
    line += " takebacks=" + QByteArray::number(game.takeBacks);
    line += " hints=" + QByteArray::number(game.hints);
    if (game.best >= 0)
        line += " best=" + QByteArray::number(game.best);
    line += '\n';
    return line;
}

std::optional<GameRecord> ParseHistoryLine(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    GameRecord game;
    enum Field { Deal = 1, Dealt = 2, Score = 4, TakeBacks = 8, Hints = 16, Best = 32 };
    int seen = 0;
    bool first = true;
    qsizetype at = 0;
    while (true) {
        while (at < line.size() && isBlank(line[at]))
            ++at;
        if (at == line.size())
            break;
        qsizetype end = at;
        while (end < line.size() && !isBlank(line[end]))
            ++end;
        const QByteArrayView token = line.sliced(at, end - at);
        at = end;
        if (first) {
            if (!isTime(token))
                return std::nullopt;
            game.when = token.toByteArray();
            first = false;
            continue;
        }
        const qsizetype equals = token.indexOf('=');
        if (equals <= 0)
            return std::nullopt;
        const QByteArrayView key = token.first(equals);
        const QByteArrayView value = token.sliced(equals + 1);
        Field field;
        if (key == "deal")
            field = Deal;
        else if (key == "dealt")
            field = Dealt;
        else if (key == "score")
            field = Score;
        else if (key == "takebacks")
            field = TakeBacks;
        else if (key == "hints")
            field = Hints;
        else if (key == "best")
            field = Best;
        else if (std::all_of(key.begin(), key.end(), isKeyChar))
            continue; // a later version's field
        else
            return std::nullopt;
        if (seen & field)
            return std::nullopt; // twice
        seen |= field;
        std::uint64_t n = 0;
        if (field == Dealt) {
            if (value != "any" && value != "winnable")
                return std::nullopt;
            game.dealtWinnable = value == "winnable";
            continue;
        }
        const std::uint64_t limit = field == Deal                     ? 4294967295u
                                    : field == Score || field == Best ? 48
                                                                      : 2147483647;
        if (!parseNumber(value, limit, &n))
            return std::nullopt;
        switch (field) {
        case Deal:
            game.deal = std::uint32_t(n);
            break;
        case Score:
            game.score = int(n);
            break;
        case TakeBacks:
            game.takeBacks = int(n);
            break;
        case Hints:
            game.hints = int(n);
            break;
        default:
            game.best = int(n);
            break;
        }
    }
    if ((seen | Best) != (Deal | Dealt | Score | TakeBacks | Hints | Best))
        return std::nullopt;
    // No game scores above its deal's best, and a deal dealt as winnable is.
    if (game.best >= 0 && (game.best < game.score || (game.dealtWinnable && game.best != 48)))
        return std::nullopt;
    return game;
}

HistoryRead ReadHistory(QByteArrayView bytes)
{
    HistoryRead history;
    const char *const data = bytes.data();
    // One game a line: room for them all at once.
    history.games.reserve(std::size_t(std::count(bytes.begin(), bytes.end(), '\n')));
    qsizetype start = 0;
    while (start < bytes.size()) {
        const void *found = std::memchr(data + start, '\n', std::size_t(bytes.size() - start));
        const qsizetype end = found ? static_cast<const char *>(found) - data : bytes.size();
        const QByteArrayView line = bytes.sliced(start, end - start);
        start = end + 1;
        if (std::all_of(line.begin(), line.end(), [](char c) { return isBlank(c) || c == '\r'; }))
            continue;
        // A last line without its line feed was cut off, however it reads.
        std::optional<GameRecord> game = found ? ParseHistoryLine(line) : std::nullopt;
        if (game)
            history.games.push_back(std::move(*game));
        else
            ++history.skipped;
    }
    return history;
}

HistoryFigures FiguresOf(const HistoryRead &history)
{
    HistoryFigures f;
    f.skipped = history.skipped;
    int streak = 0;
    for (const GameRecord &game : history.games) {
        ++f.games;
        f.scoreSum += game.score;
        f.bestScore = std::max(f.bestScore, game.score);
        ++f.scores[std::size_t(game.score)];
        streak = game.won() ? streak + 1 : 0;
        f.longestStreak = std::max(f.longestStreak, streak);
        if (game.won())
            ++f.wins;
        if (game.best == 48 || game.dealtWinnable) {
            ++f.winnableDeals;
            if (game.won())
                ++f.winnableWon;
        }
    }
    f.currentStreak = streak;
    return f;
}

QString HistoryFileBeside(const QString &scoreFile)
{
    return QFileInfo(scoreFile).absoluteDir().filePath(QStringLiteral("Tarvik.history"));
}

bool ReadHistoryFile(const QString &path, HistoryRead *history, QString *error)
{
    *history = {};
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error =
            QStringLiteral("Nie można odczytać historii gier z pliku %1").arg(nativePath(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error =
            QStringLiteral("Nie można odczytać historii gier z pliku %1").arg(nativePath(path));
        return false;
    }
    *history = ReadHistory(bytes);
    return true;
}

namespace {

// The lock every copy takes to append to, or rename, the history; one reached
// through a symbolic link shares the lock of the file it leads to.
QString lockPath(const QString &path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    return (real.isEmpty() ? path : real) + QStringLiteral(".lock");
}

} // namespace

bool AppendHistory(const QString &path, const GameRecord &game, QString *error, int lockWaitMs)
{
    QLockFile lock(lockPath(path));
    // An append holds the lock for a moment; one left by a copy that was
    // killed is taken for stale at once when its process is gone, or after a
    // second when it could not even write its name into it.
    lock.setStaleLockTime(1000);
    const bool locked = lock.tryLock(lockWaitMs);
    Q_UNUSED(locked); // appended all the same
    QByteArray bytes = HistoryLine(game);
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    // Read too: the last byte tells whether the last line is whole.
    const int fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = errno == ENOSPC ? diskFull(path) : cannotWrite(path);
        return false;
    }
    // Under the lock no other copy appends between the look at the last
    // byte and the write; without it (a full disk, say) this still holds
    // but for a moment's race.
    struct stat status {};
    if (::fstat(fd, &status) == 0 && status.st_size > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, status.st_size - 1) == 1 && last != '\n')
            bytes.prepend('\n'); // the cut-off line stays a line of its own
    }
    ssize_t written;
    do {
        written = ::write(fd, bytes.constData(), std::size_t(bytes.size()));
    } while (written < 0 && errno == EINTR);
    bool ok = written == bytes.size();
    int failure = written < 0 ? errno : ENOSPC; // a short write: the disk is full
    if (written > 0 && !ok) {
        // Only a part went in, and ends the file unless another copy wrote
        // after it: then it is taken away again. Should that fail, the next
        // append starts a line of its own.
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (end >= written && ::fstat(fd, &status) == 0 && status.st_size == end) {
            [[maybe_unused]] const int undone = ::ftruncate(fd, end - written);
        }
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        failure = errno;
    }
    ::close(fd);
    if (!ok)
        *error = failure == ENOSPC || failure == EDQUOT ? diskFull(path) : cannotWrite(path);
    return ok;
#else
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        *error = cannotWrite(path);
        return false;
    }
    if (file.size() > 0) {
        QFile reader(path);
        if (reader.open(QIODevice::ReadOnly) && reader.seek(file.size() - 1) &&
            reader.read(1) != "\n")
            bytes.prepend('\n');
    }
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    if (!ok)
        *error = cannotWrite(path);
    return ok;
#endif
}

bool ResetHistory(const QString &path, const QDate &today, QString *archived, QString *error)
{
    archived->clear();
    QLockFile lock(lockPath(path));
    lock.setStaleLockTime(1000);
    const bool locked = lock.tryLock(HistoryLockWaitMs);
    Q_UNUSED(locked); // renamed all the same: an append then lands in the old file
    if (!QFileInfo::exists(path))
        return true;
    const QFileInfo info(path);
    const QString stem =
        info.completeBaseName() + u'-' + today.toString(QStringLiteral("yyyy-MM-dd"));
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 1; n <= 9999; ++n) {
        const QString candidate = info.absoluteDir().filePath(
            stem + (n == 1 ? QString() : u'-' + QString::number(n)) + suffix);
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())
            continue;
        // Never over another file: the rename fails when the name is taken.
        if (QFile::rename(path, candidate)) {
            *archived = candidate;
            return true;
        }
        if (!QFileInfo::exists(candidate))
            break;
    }
    *error = QStringLiteral("Nie można wyzerować statystyk: pliku %1 nie da się przemianować")
                 .arg(nativePath(path));
    return false;
}
