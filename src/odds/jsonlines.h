// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The odds tool's files, one JSON object a line per deal: written as each
// deal is settled, read back and checked line by line, merged seed by seed.

#include "deal.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace odds {

// Where a record was read.
struct Source {
    QString file;
    long line = 0;
    bool preferred = false; // --prefer: its file wins a disagreement
};

// The deals of any number of files, one a seed.
class Table
{
public:
    // A seed met again keeps what both records know: the narrower of their
    // best scores' ranges, a win when one has it, the later record's
    // players' scores, positions and time. Records that cannot both be true
    // are a disagreement: the preferred file's is kept when just one of the
    // two is preferred, else the later, and the disagreement stays open.
    void add(const Deal &d, const Source &from);

    const Deal *find(unsigned seed) const
    {
        const auto at = m_bySeed.find(seed);
        return at == m_bySeed.end() ? nullptr : &at->second.deal;
    }

    // Every deal, in seed order.
    std::vector<Deal> deals() const
    {
        std::vector<Deal> all;
        all.reserve(m_bySeed.size());
        for (const auto &[seed, entry] : m_bySeed)
            all.push_back(entry.deal);
        return all;
    }

    std::vector<std::string> disagreements;
    int open = 0; // disagreements no preferred file settles
    // The rules of every solver's record, and where the first was read (line
    // 0: none read yet).
    std::optional<Rules> rules;
    Source rulesFrom;

private:
    struct Entry {
        Deal deal;
        Source from;
    };
    std::map<unsigned, Entry> m_bySeed;
};

// Reads every record of `name` into `table`; false after naming the file and
// line of the first it cannot read. With `kept`, a last line without its end
// of line, which a job stopped while writing leaves, is left out with a
// warning, and *kept is the length of what comes before it.
bool readFile(const QString &name, Table &table, bool preferred, qint64 *kept = nullptr);

// Prints the disagreements, at most twenty of them.
void printDisagreements(const Table &table);

// The per-deal file. Opened before the work starts, so that a place that
// cannot be written is known at once, it keeps what it holds up to `keep`
// bytes (0 unless resuming) and all of it until the first deal is settled;
// each deal's line goes in and is flushed as soon as it is written.
class Output
{
public:
    bool open(const QString &name, qint64 keep);

    // False once a line could not be written.
    bool write(const Deal &d);

    bool failed() const { return m_failed; }

private:
    bool fail();

    QFile m_file;
    qint64 m_keep = 0;
    bool m_started = false;
    std::atomic<bool> m_failed{false};
};

} // namespace odds
