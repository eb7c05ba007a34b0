// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a results file: read, merge a result into, write and
// read back. The table that is written must read back the same, and merging
// the same result again must change nothing.

#include "scoretable.h"

#include <QCollator>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QCollator collator = ResultCollator();
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList table = ReadScoreLines(bytes);
    const ResultEntry entry = MakeResultEntry(QStringLiteral("7"), QStringLiteral("Vav12"));
    const QStringList merged = MergeResult(table, entry, collator);

    if (ReadScoreLines(ScoreFileBytes(merged)) != merged)
        std::abort(); // what was written reads back otherwise
    if (merged.size() <= 10 && MergeResult(merged, entry, collator) != merged)
        std::abort(); // the order or the equality of lines is not consistent
    return 0;
}
