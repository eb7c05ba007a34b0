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
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <filesystem>
#include <system_error>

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

    int compare(const QString &a, const QString &b) const
    {
        if (const int c = m_collator.compare(a, b))
            return c;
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

} // namespace

QStringList MergeResult(const QStringList &table, const ResultEntry &entry,
                        const QCollator &collator)
{
    const LineOrder order(collator);
    QStringList sorted;
    auto add = [&](const QString &line) {
        auto at = std::lower_bound(
            sorted.begin(), sorted.end(), line,
            [&](const QString &a, const QString &b) { return order.compare(a, b) < 0; });
        if (at == sorted.end() || order.compare(*at, line) != 0)
            sorted.insert(at, line);
    };
    for (const QString &line : table)
        add(line);
    add(entry);

    // Highest first; past ten lines exactly one, the lowest, is left out.
    QStringList merged;
    const qsizetype last = sorted.size() > 10 ? 1 : 0;
    for (qsizetype i = sorted.size() - 1; i >= last; --i)
        merged.append(sorted.at(i));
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

bool LoadScoreFile(const QString &path, QStringList *lines, QString *error)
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
    *lines = ReadScoreLines(bytes);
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

bool WriteScoreFile(const QString &path, const QStringList &lines, QString *error)
{
    const QString cannotCreate = QStringLiteral("Cannot create file %1").arg(nativePath(path));
    // A file its owner made read-only is not replaced behind their back, not
    // even by root, for whom the system calls every file writable: the
    // permission bits (on Windows the read-only attribute) decide.
    const QFileInfo info(path);
    constexpr auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (info.exists() && (!info.isWritable() || !(info.permissions() & anyWrite))) {
        *error = cannotCreate;
        return false;
    }
    removeStrayTemporaries(path);

    QFile temp(newTempPath(path));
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
    std::filesystem::rename(fsPath(temp.fileName()), fsPath(path), failed);
    if (failed) {
        temp.remove();
        *error = cannotCreate;
        return false;
    }
    return true;
}

bool MergeScoreFile(const QString &path, const QStringList &table, const ResultEntry &entry,
                    QStringList *merged, QString *error, int lockWaitMs)
{
    QLockFile lock(path + QStringLiteral(".lock"));
    // A merge holds the lock for milliseconds. A lock file left by a copy that
    // was killed before it could write its name in it is taken for stale after
    // a second; a live holder's lock is never removed (the system's own lock
    // on the file, which QLockFile takes too, stops that).
    lock.setStaleLockTime(1000);
    if (!lock.tryLock(lockWaitMs)) {
        *merged = MergeResult(table, entry, ResultCollator());
        // Held by another copy all that time, or not to be made here; a lock
        // that cannot be written to a writable folder means a full disk.
        const QFileInfo dir(QFileInfo(path).absolutePath());
        const bool full = lock.error() == QLockFile::UnknownError && dir.isWritable();
        *error = full ? QStringLiteral("Stream write error")
                      : QStringLiteral("Cannot create file %1").arg(nativePath(path));
        return false;
    }
    QStringList lines;
    if (!LoadScoreFile(path, &lines, error)) {
        *merged = table; // never write over lines we have not seen
        return false;
    }
    *merged = MergeResult(table + lines, entry, ResultCollator());
    return WriteScoreFile(path, *merged, error);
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
