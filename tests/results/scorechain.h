// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The results that the crash test's writer records: each one a point above
// the table's best, so every merge changes the table and the tables a run
// of merges goes through can be told in advance.

#include "scoretable.h"

inline ResultEntry NextChainEntry(const QStringList &table)
{
    int best = 0;
    for (const QString &line : table)
        best = qMax(best, line.left(3).toInt());
    return MakeResultEntry(QString::number(best + 1), QStringLiteral("w"));
}
