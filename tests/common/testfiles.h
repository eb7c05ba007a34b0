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

// Permission bits stop nothing for root; such cases run through
// run-unprivileged.sh and never pass by being skipped.
#define REQUIRE_UNPRIVILEGED()                                                                     \
    if (geteuid() == 0)                                                                            \
        QFAIL("running as root: start this test through run-unprivileged.sh");
