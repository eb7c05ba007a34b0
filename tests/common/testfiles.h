// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading and writing whole files in tests, and the guard of the tests whose
// file failures only an unprivileged user meets.

#include <QFile>
#include <QTest>

#include <unistd.h>

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The folder of a tiny filesystem to fill, which run-unprivileged.sh mounts
// (TARVIK_FULL_DIR); skipped only where the wrapper says this user can have
// none (TARVIK_NO_FULL_DIR, with the reason).
#define REQUIRE_FULL_DIR(full)                                                                     \
    const QString full = qEnvironmentVariable("TARVIK_FULL_DIR");                                  \
    if (full.isEmpty()) {                                                                          \
        const QByteArray why = qgetenv("TARVIK_NO_FULL_DIR");                                      \
        if (!why.isEmpty())                                                                        \
            QSKIP(why.constData());                                                                \
        QFAIL("TARVIK_FULL_DIR is not set: start this test through run-unprivileged.sh");          \
    }

// Permission bits stop nothing for root; such cases run through
// run-unprivileged.sh and never pass by being skipped.
#define REQUIRE_UNPRIVILEGED()                                                                     \
    if (geteuid() == 0)                                                                            \
        QFAIL("running as root: start this test through run-unprivileged.sh");
