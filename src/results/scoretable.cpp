// SPDX-License-Identifier: GPL-3.0-or-later
#include "scoretable.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSet>
#include <QStringView>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <system_error>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Windows-1250 bytes 0x80..0xFF; the five bytes it leaves undefined keep their
// own value, as Windows maps them.
// clang-format off
const char16_t Cp1250High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};
// clang-format on

QString decodeCp1250(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = b < 0x80 ? QChar(b) : QChar(Cp1250High[b - 0x80]);
    }
    return text;
}

QString decode(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // One mark is skipped above; a second one belongs to the first line.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? decodeCp1250(bytes) : text;
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString PadLeft(QString text, int length, QChar fill)
{
    while (text.size() < length)
        text.prepend(fill);
    return text;
}

ResultEntry MakeResultEntry(const QString &scoreText, const QString &name)
{
    return PadLeft(scoreText, 3, u'0') + QStringLiteral(" = ") + name;
}

QString RecordedName(const QString &nameBoxText)
{
    return nameBoxText.isEmpty() ? QStringLiteral("Dezo") : nameBoxText;
}

namespace {

// The table's order: the collator, case ignored; lines that it calls equal
// but that differ by more than case (width, compatibility forms) are told
// apart by their case-folded text, so that only a difference of case merges.
class LineOrder
{
public:
    explicit LineOrder(const QCollator &collator) : m_collator(collator), m_exact(collator)
    {
        m_exact.setCaseSensitivity(Qt::CaseSensitive);
    }

    const QCollator &collator() const { return m_collator; }

    int compare(const QString &a, const QString &b) const
    {
        if (const int c = m_collator.compare(a, b))
            return c;
        return compareTies(a, b);
    }

    // Two lines the collator calls equal.
    int compareTies(const QString &a, const QString &b) const
    {
        const QString fa = a.toCaseFolded();
        const QString fb = b.toCaseFolded();
        if (fa == fb)
            return 0;
        const int c = m_exact.compare(fa, fb);
        return c ? c : QString::compare(fa, fb);
    }

private:
    const QCollator &m_collator;
    QCollator m_exact;
};

// The score in front of a line as the game writes it, "007 = Vav12": three
// digits and " = "; -1 for any other line.
int leadingScore(const QString &line)
{
    if (line.size() < 6 || QStringView(line).sliced(3, 3) != u" = ")
        return -1;
    int score = 0;
    for (const QChar c : QStringView(line).first(3)) {
        if (c < u'0' || c > u'9')
            return -1;
        score = 10 * score + (c.unicode() - u'0');
    }
    return score;
}

// Sorts the lines at `group` (indexes into `lines`, in the order offered),
// keeps the first offered of lines that compare equal, and appends them to
// `sorted`. Each line is turned into the collator's sort key once.
void sortGroup(const QStringList &lines, const std::vector<qsizetype> &group,
               const LineOrder &order, std::vector<qsizetype> *sorted)
{
    std::vector<QCollatorSortKey> keys;
    keys.reserve(group.size());
    for (const qsizetype i : group)
        keys.push_back(order.collator().sortKey(lines.at(i)));
    auto compare = [&](std::size_t a, std::size_t b) {
        const int c = keys[a].compare(keys[b]);
        return c ? c : order.compareTies(lines.at(group[a]), lines.at(group[b]));
    };
    std::vector<std::size_t> at(group.size());
    std::iota(at.begin(), at.end(), std::size_t(0));
    std::stable_sort(at.begin(), at.end(),
                     [&](std::size_t a, std::size_t b) { return compare(a, b) < 0; });
    for (std::size_t i = 0; i < at.size(); ++i) {
        if (i == 0 || compare(at[i - 1], at[i]) != 0)
            sorted->push_back(group[at[i]]);
    }
}

} // namespace

QStringList MergeResult(const QStringList &table, const ResultEntry &entry,
                        const QCollator &collator, ResultEntry *gameLine)
{
    // The lines as they are offered, the table's from the top, then the
    // entry; of lines that compare equal the first one offered stays. The
    // game's own earlier line goes, every copy of it.
    const ResultEntry replaced = gameLine ? *gameLine : ResultEntry();
    QStringList offered;
    offered.reserve(table.size() + 1);
    for (const QString &line : table) {
        if (replaced.isEmpty() || line != replaced)
            offered.append(line);
    }
    offered.append(entry);
    const qsizetype entryAt = offered.size() - 1;

    // Lines that start with a score come in the order of their scores in
    // every language: the digits in front decide, as no collation ignores
    // digits or takes them out of their order. So they are sorted one score
    // at a time, whose keys fit in the processor's cache, and the other lines
    // (made by hand) on their own. No other line compares equal to one with
    // a score: that takes the same text but for case, and no character's
    // case form is a digit, a blank or "=".
    std::vector<std::vector<qsizetype>> byScore(1000);
    std::vector<qsizetype> others;
    for (qsizetype i = 0; i < offered.size(); ++i) {
        const int score = leadingScore(offered.at(i));
        (score < 0 ? others : byScore[std::size_t(score)]).push_back(i);
    }
    const LineOrder order(collator);
    std::vector<std::vector<qsizetype>> sortedByScore(byScore.size());
    for (std::size_t score = 0; score < byScore.size(); ++score)
        sortGroup(offered, byScore[score], order, &sortedByScore[score]);

    std::vector<qsizetype> sorted; // ascending
    sorted.reserve(std::size_t(offered.size()));
    for (const std::vector<qsizetype> &group : sortedByScore)
        sorted.insert(sorted.end(), group.cbegin(), group.cend());
    if (!others.empty()) {
        std::vector<qsizetype> rest;
        sortGroup(offered, others, order, &rest);
        std::vector<qsizetype> all;
        all.reserve(sorted.size() + rest.size());
        auto from = sorted.cbegin();
        for (const qsizetype line : rest) {
            const auto to =
                std::lower_bound(from, sorted.cend(), line, [&](qsizetype a, qsizetype b) {
                    return order.compare(offered.at(a), offered.at(b)) < 0;
                });
            all.insert(all.end(), from, to);
            all.push_back(line);
            from = to;
        }
        all.insert(all.end(), from, sorted.cend());
        sorted = std::move(all);
    }

    // Highest first; past ten lines exactly one, the lowest, is left out.
    QStringList merged;
    merged.reserve(qsizetype(sorted.size()));
    const std::size_t last = sorted.size() > 10 ? 1 : 0;
    bool entryKept = false;
    for (std::size_t i = sorted.size(); i-- > last;) {
        merged.append(offered.at(sorted[i]));
        entryKept = entryKept || sorted[i] == entryAt;
    }
    if (gameLine)
        *gameLine = entryKept ? entry : ResultEntry();
    return merged;
}

QCollator ResultCollator()
{
    // A locale that names no language (C, POSIX) would compare code points:
    // there the table sorts as in Polish, the program's own language.
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::Polish, QLocale::Poland);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

QStringList ReadScoreLines(const QByteArray &bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    const QString text = decode(QByteArrayView(bytes).first(nul < 0 ? bytes.size() : nul));

    QStringList lines;
    lines.reserve(1 + std::count_if(text.cbegin(), text.cend(),
                                    [](QChar c) { return c == u'\r' || c == u'\n'; }));
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.sliced(start));
    return lines;
}

QByteArray ScoreFileBytes(const QStringList &lines)
{
    QByteArray bytes;
    qsizetype chars = 3;
    for (const QString &line : lines)
        chars += line.size() + 2;
    bytes.reserve(chars); // the size of a file of Latin letters; grown once for others
    // A first line that starts with U+FEFF would be read back as a byte-order
    // mark and lose it: such a file gets a real mark in front.
    if (!lines.isEmpty() && lines.first().startsWith(QChar(0xFEFF)))
        bytes += "\xEF\xBB\xBF";
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

bool LoadScoreFile(const QString &path, QStringList *lines, QString *error, ScoreFileSeen *seen)
{
    lines->clear();
    if (!QFileInfo::exists(path))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot open file %1").arg(nativePath(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("Cannot open file %1").arg(nativePath(path));
        return false;
    }
    if (seen && bytes == seen->bytes) {
        *lines = seen->lines;
        return true;
    }
    *lines = ReadScoreLines(bytes);
    if (seen)
        *seen = {bytes, *lines};
    return true;
}

bool IsScoreTempName(const QString &path, const QString &fileName)
{
    const QString prefix = u'.' + QFileInfo(path).fileName() + u'.';
    const QString suffix = QStringLiteral(".tarvik-tmp");
    if (fileName.size() != prefix.size() + 16 + suffix.size() || !fileName.startsWith(prefix) ||
        !fileName.endsWith(suffix))
        return false;
    const QStringView digits = QStringView(fileName).sliced(prefix.size(), 16);
    return std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

namespace {

std::filesystem::path fsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Removes the temporaries of earlier writes to `path` that never finished.
void removeStrayTemporaries(const QString &path)
{
    const QDir dir = QFileInfo(path).absoluteDir();
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (IsScoreTempName(path, name))
            QFile::remove(dir.filePath(name));
    }
}

QString newTempPath(const QString &path)
{
    const QFileInfo info(path);
    const quint64 token = QRandomGenerator::global()->generate64();
    return info.absoluteDir().filePath(QStringLiteral(".%1.%2.tarvik-tmp")
                                           .arg(info.fileName())
                                           .arg(token, 16, 16, QLatin1Char('0')));
}

bool syncToDisk(QFile &file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    return true;
#endif
}

} // namespace

QString ScoreFileTarget(const QString &path)
{
    namespace fs = std::filesystem;
    fs::path at = fsPath(path);
    std::error_code failed;
    // As many links as the system itself follows; a loop ends there.
    for (int hop = 0; hop < 40 && fs::is_symlink(at, failed); ++hop) {
        const fs::path to = fs::read_symlink(at, failed);
        if (failed)
            break;
        at = to.is_absolute() ? to : at.parent_path() / to;
    }
#ifdef Q_OS_WIN
    return QDir::cleanPath(QDir::fromNativeSeparators(QString::fromStdWString(at.wstring())));
#else
    return QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(at.native())));
#endif
}

bool WriteScoreFile(const QString &path, const QStringList &lines, QString *error,
                    ScoreFileSeen *seen)
{
    const QString cannotCreate = QStringLiteral("Cannot create file %1").arg(nativePath(path));
    // A link to the results stays a link: what it leads to is replaced.
    const QString target = ScoreFileTarget(path);
    // A file its owner made read-only is not replaced behind their back, not
    // even by root, for whom the system calls every file writable: the
    // permission bits (on Windows the read-only attribute) decide.
    const QFileInfo info(target);
    constexpr auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (info.exists() && (!info.isWritable() || !(info.permissions() & anyWrite))) {
        *error = cannotCreate;
        return false;
    }
    removeStrayTemporaries(target);

    QFile temp(newTempPath(target));
    if (!temp.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = cannotCreate;
        return false;
    }
    if (info.exists())
        temp.setPermissions(info.permissions());
    const QByteArray bytes = ScoreFileBytes(lines);
    if (temp.write(bytes) != bytes.size() || !syncToDisk(temp)) {
        temp.remove();
        *error = QStringLiteral("Stream write error");
        return false;
    }
    temp.close();
    std::error_code failed;
    std::filesystem::rename(fsPath(temp.fileName()), fsPath(target), failed);
    if (failed) {
        temp.remove();
        *error = cannotCreate;
        return false;
    }
    if (seen)
        *seen = {bytes, lines};
    return true;
}

bool MergeScoreFile(const QString &path, const QStringList &table, const ResultEntry &entry,
                    QStringList *merged, QString *error, ResultEntry *gameLine, ScoreFileSeen *seen,
                    int lockWaitMs)
{
    // Copies that reach one file by different paths, one through a link,
    // share the lock beside the file itself.
    const QString target = ScoreFileTarget(path);
    QLockFile lock(target + QStringLiteral(".lock"));
    // A merge holds the lock for milliseconds. A lock file left by a copy that
    // was killed before it could write its name in it is taken for stale after
    // a second; a live holder's lock is never removed (the system's own lock
    // on the file, which QLockFile takes too, stops that).
    lock.setStaleLockTime(1000);
    if (!lock.tryLock(lockWaitMs)) {
        *merged = MergeResult(table, entry, ResultCollator(), gameLine);
        // Held by another copy all that time, or not to be made here; a lock
        // that cannot be written to a writable folder means a full disk.
        const QFileInfo dir(QFileInfo(target).absolutePath());
        const bool full = lock.error() == QLockFile::UnknownError && dir.isWritable();
        *error = full ? QStringLiteral("Stream write error")
                      : QStringLiteral("Cannot create file %1").arg(nativePath(path));
        return false;
    }
    QStringList lines;
    if (!LoadScoreFile(path, &lines, error, seen)) {
        *merged = table; // never write over lines we have not seen
        return false;
    }
    // A line of the file that the table holds too would be dropped as the
    // later copy: only the others are offered. Mostly the file holds just
    // what this copy wrote last.
    QStringList offered = table;
    if (lines != table) {
        const QSet<QString> known(table.cbegin(), table.cend());
        for (const QString &line : std::as_const(lines)) {
            if (!known.contains(line))
                offered.append(line);
        }
    }
    *merged = MergeResult(offered, entry, ResultCollator(), gameLine);
    return WriteScoreFile(path, *merged, error, seen);
}

QString DefaultScoreFile()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    const bool installed = QDir(programDir) == QDir(QStringLiteral(TARVIK_INSTALLED_BINDIR)) ||
                           QDir(programDir) == QDir(QStringLiteral(TARVIK_PACKAGED_BINDIR));
    if (!installed && QFileInfo(programDir).isWritable())
        return QDir(programDir).filePath(QStringLiteral("Tarvik.tvk"));
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataDir);
    return QDir(dataDir).filePath(QStringLiteral("Tarvik.tvk"));
}
