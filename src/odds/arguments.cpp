// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the odds tool's command line: options with their values, numbers in
// range, files that go together; a wrong argument named on one line.

#include "arguments.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

namespace odds {

namespace {

// The largest 32-bit seed. A count of deals may go one higher, to LastSeed + 1, so that a single
// run can cover every seed from 0 to LastSeed.
constexpr std::uint64_t LastSeed = 4294967295u;
// 2^62, the upper bound for both search budgets.
constexpr std::uint64_t MostPositions = std::uint64_t(1) << 62;

// A command-line argument as it may be shown: quoted, at most 40 bytes, any
// byte that is not printable ASCII written as \xNN.
std::string shown(const QString &text)
{
    // Works on UTF-8 bytes, so one non-ASCII character becomes several \xNN escapes. For example,
    // é is shown as \xc3\xa9.
    const QByteArray bytes = text.toUtf8();
    std::string out = "\"";
    // Only the first 40 bytes are shown. A cut in the middle of a character does no harm, because
    // its bytes are escaped one by one anyway.
    for (const char c : bytes.left(40)) {
        const auto u = static_cast<unsigned char>(c);
        // The quote and the backslash are escaped as well, so the shown text cannot be mistaken
        // for the quotes around it.
        if (u >= 0x20 && u < 0x7f && u != '"' && u != '\\') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        }
    }
    // The "..." before the closing quote marks an argument longer than 40 bytes.
    return out + (bytes.size() > 40 ? "...\"" : "\"");
}

// A whole number written in decimal digits alone, lo..hi.
std::optional<std::uint64_t> wholeNumber(const QString &text, std::uint64_t lo, std::uint64_t hi)
{
    // toLatin1 turns any character outside Latin-1 into '?', which the digit test below then
    // rejects.
    const QByteArray digits = text.toLatin1();
    // Digits only: this rejects an empty string, a sign, spaces and a fraction before from_chars
    // ever sees the text.
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    std::uint64_t v = 0;
    // from_chars reports out_of_range for a number too big for 64 bits, such as 30 digits, so it
    // fails instead of wrapping around.
    const auto [end, error] = std::from_chars(digits.begin(), digits.end(), v);
    // Both bounds are inclusive. For example, "0" with lo = 1 is rejected.
    if (error != std::errc() || end != digits.end() || v < lo || v > hi)
        return {};
    return v;
}

// Seconds written as digits with or without a fraction (a full stop and more
// digits), 0..86400.
std::optional<double> seconds(const QString &text)
{
    // At least one digit must come before an optional fraction. So "1.5" and "2" pass, while ".5",
    // "1." and "1e3" fail.
    static const QRegularExpression form(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    const QByteArray digits = text.toLatin1();
    double v = 0;
    // The pattern rules out negative values, so only the upper bound has to be checked.
    if (!form.match(text).hasMatch() ||
        std::from_chars(digits.begin(), digits.end(), v).ec != std::errc() || v > 86400)
        return {};
    return v;
}

} // namespace

// Works in three passes. First options and positional arguments are sorted out and their values
// checked, then the positional DEALS SEED BUDGET are applied, and finally the arguments are
// checked against each other. The first problem found ends the parse with 2. When an option is
// repeated, the last value wins.
int parse(int argc, char *argv[], Options &o)
{
    // Prints the one line of complaint and yields 2, so each check can simply return usage(...).
    auto usage = [](const std::string &what) {
        std::fprintf(stderr, "odds: %s\n", what.c_str());
        return 2;
    };
    QStringList args;
    // argv[0], the program name, is skipped.
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    // given collects the options that --merge forbids, and freedoms waits until it is known
    // whether --book-rules was given. dealsName and seedName record which spelling set the value,
    // so the overflow message names what the user actually wrote.
    QStringList given, positional, freedoms;
    QString dealsName = QStringLiteral("--deals"), seedName = QStringLiteral("--first-seed");
    bool budgetGiven = false, retryGiven = false, merging = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Anything that does not begin with "--" is positional, including "-x" or a lone "-".
        if (!a.startsWith(u"--")) {
            positional << a;
            continue;
        }
        if (a == u"--no-solver" || a == u"--resume") {
            if (a == u"--resume")
                o.resume = true;
            else
                o.solve = false;
            given << a;
            continue;
        }
        if (a == u"--book-rules") {
            // value_or keeps a Rules that is already set, so giving --book-rules twice changes
            // nothing.
            o.rules = o.rules.value_or(Rules{});
            given << a;
            continue;
        }
        // Freedoms are only recorded here. They may come before --book-rules, so they are applied
        // once the whole line has been read.
        if (a == u"--keep-beaten" || a == u"--deal-any-time" || a == u"--move-only-card") {
            freedoms << a;
            given << a;
            continue;
        }
        // Takes every following argument up to the next "--" option as a file. Having none is
        // allowed at this point and is rejected later.
        if (a == u"--merge") {
            merging = true;
            while (i + 1 < args.size() && !args[i + 1].startsWith(u"--"))
                o.merge << args[++i];
            continue;
        }
        static const QStringList withValue{"--deals",          "--first-seed", "--budget",
                                           "--retry-budget",   "--out",        "--plot",
                                           "--progress-every", "--prefer"};
        if (!withValue.contains(a))
            return usage("unknown option " + shown(a));
        // A value that starts with "--" counts as missing, so "--out --deals 5" is an error rather
        // than a file called --deals.
        if (i + 1 == args.size() || args[i + 1].startsWith(u"--"))
            return usage(a.toStdString() + " wants a value");
        const QString v = args[++i];
        const std::string bad = a.toStdString() + ": " + shown(v) + " is not ";
        // --plot and --prefer are left out of given, because they are allowed together with
        // --merge.
        if (a != u"--plot" && a != u"--prefer")
            given << a;
        if (a == u"--deals") {
            const auto n = wholeNumber(v, 1, LastSeed + 1);
            if (!n)
                return usage(bad + "a whole number of deals from 1 to 4294967296");
            o.deals = *n;
        } else if (a == u"--first-seed") {
            const auto n = wholeNumber(v, 0, LastSeed);
            if (!n)
                return usage(bad + "a seed from 0 to 4294967295");
            o.firstSeed = unsigned(*n);
        } else if (a == u"--budget" || a == u"--retry-budget") {
            const bool retry = a == u"--retry-budget";
            // A retry budget of 0 is allowed, but a main budget must be at least 1.
            const auto n = wholeNumber(v, retry ? 0 : 1, MostPositions);
            if (!n)
                return usage(bad + "a whole number of positions from " + (retry ? "0" : "1") +
                             " to 4611686018427387904");
            (retry ? o.retryBudget : o.budget) = *n;
            (retry ? retryGiven : budgetGiven) = true;
        } else if (a == u"--progress-every") {
            const auto s = seconds(v);
            if (!s)
                return usage(bad + "a number of seconds from 0 to 86400");
            o.every = *s;
        } else if (v.isEmpty()) {
            return usage(a.toStdString() + " wants a file name");
        } else if (a == u"--out") {
            o.outFile = v;
        } else if (a == u"--plot") {
            o.plotFile = v;
        } else {
            // --prefer may be given many times, and the files accumulate.
            o.prefer << v;
        }
    }

    // odds [DEALS] [FIRST-SEED] [BUDGET]
    if (positional.size() > 3)
        return usage("too many arguments: " + shown(positional[3]) + " after DEALS SEED BUDGET");
    // Positional values are applied after every option, so they win whatever the order. For
    // example, "--deals 5 100" gives 100 deals.
    if (!positional.isEmpty()) {
        dealsName = QStringLiteral("DEALS");
        const auto n = wholeNumber(positional[0], 1, LastSeed + 1);
        if (!n)
            return usage("DEALS: " + shown(positional[0]) +
                         " is not a whole number of deals from 1 to 4294967296");
        o.deals = *n;
    }
    if (positional.size() > 1) {
        seedName = QStringLiteral("SEED");
        const auto n = wholeNumber(positional[1], 0, LastSeed);
        if (!n)
            return usage("SEED: " + shown(positional[1]) + " is not a seed from 0 to 4294967295");
        o.firstSeed = unsigned(*n);
    }
    if (positional.size() > 2) {
        const auto n = wholeNumber(positional[2], 1, MostPositions);
        if (!n)
            return usage("BUDGET: " + shown(positional[2]) +
                         " is not a whole number of positions from 1 to 4611686018427387904");
        o.budget = *n;
        budgetGiven = true;
    }

    // A merge only reads files. Deal, seed and budget arguments, and every option recorded in
    // given, are refused, and each --prefer file must be one of the merged files.
    if (merging) {
        if (o.merge.isEmpty())
            return usage("--merge wants at least one file");
        if (!positional.isEmpty())
            return usage(shown(positional[0]) + " has no meaning with --merge");
        if (!given.isEmpty())
            return usage(given[0].toStdString() + " has no meaning with --merge");
        QStringList files;
        for (const QString &f : std::as_const(o.merge))
            files << QFileInfo(f).absoluteFilePath();
        for (const QString &f : std::as_const(o.prefer)) {
            if (!files.contains(QFileInfo(f).absoluteFilePath()))
                return usage("--prefer: " + shown(f) + " is not one of the files merged");
        }
        // Returns early, so none of the run checks below apply to a merge.
        return 0;
    }
    if (!o.prefer.isEmpty())
        return usage("--prefer goes with --merge");
    if (o.resume && o.outFile.isEmpty())
        return usage("--resume wants --out FILE");
    // The sum is computed in 64 bits, where it cannot wrap. For example, seed 4294967000 with 500
    // deals reaches 4294967499, which is past LastSeed, and is rejected. Since deals is at least
    // 1, the - 1 cannot go below zero.
    if (std::uint64_t(o.firstSeed) + o.deals - 1 > LastSeed)
        return usage(seedName.toStdString() + " " + std::to_string(o.firstSeed) + " and " +
                     dealsName.toStdString() + " " + std::to_string(o.deals) +
                     " go past seed 4294967295");
    // Freedoms with no --book-rules are refused, naming the first one given.
    if (!freedoms.isEmpty() && !o.rules)
        return usage(freedoms[0].toStdString() + " goes with --book-rules");
    if (o.rules) {
        // Every freedom defaults to false and is set only when it was named.
        o.rules->keepBeaten = freedoms.contains(u"--keep-beaten");
        o.rules->dealAnyTime = freedoms.contains(u"--deal-any-time");
        o.rules->moveOnlyCard = freedoms.contains(u"--move-only-card");
        // The book's search is exact within its budget and searches no deal
        // again; the players' rows are what the players make of this game's
        // own rules.
        if (!o.solve)
            return usage("--no-solver has no meaning with --book-rules");
        // retryGiven is tested rather than retryBudget, because an explicit "--retry-budget 0" is
        // still refused.
        if (retryGiven)
            return usage("--retry-budget has no meaning with --book-rules");
        return 0;
    }
    // A budget given is the whole of it, unless a budget to search again with
    // is given too.
    if (!budgetGiven && !retryGiven)
        o.retryBudget = 100'000'000;
    // When only --budget was given, retryBudget stays at its default of 0.
    return 0;
}

} // namespace odds
