// SPDX-License-Identifier: GPL-3.0-or-later
#include "figuretext.h"

#include <QLocale>
#include <QStringList>

namespace {

// One Polish locale, built on first use and then shared by the number and decimal helpers.
const QLocale &polish()
{
    static const QLocale locale(QLocale::Polish, QLocale::Poland);
    return locale;
}

} // namespace

QString PolishPlural(qint64 n, const QString &one, const QString &few, const QString &many)
{
    const qint64 tens = n % 100;
    const qint64 units = n % 10;
    if (n == 1)
        return one;
    // Only n == 1 takes the singular. Otherwise, units 2 to 4 take the "few" form unless the tens
    // are 12 to 14. So 22 gives "gry", 12 gives "gier" and 21 gives "gier".
    if (units >= 2 && units <= 4 && (tens < 12 || tens > 14))
        return few;
    return many;
}

QString PolishNumber(qint64 n)
{
    // Polish groups thousands only from five digits on, with a hard space.
    if (n > -10000 && n < 10000)
        return QString::number(n);
    // The locale groups with plain spaces, which become no-break spaces so the number is never
    // split across lines. For example, 12345 becomes "12 345".
    return polish().toString(n).replace(u' ', QChar(0x00A0));
}

QString PolishDecimal(double value)
{
    return polish().toString(value, 'f', 1);
}

QString PolishGames(qint64 n)
{
    return PolishNumber(n) + u' ' +
           PolishPlural(n, QStringLiteral("gra"), QStringLiteral("gry"), QStringLiteral("gier"));
}

QString ChartDescription(const std::array<int, 49> &scores)
{
    QStringList parts;
    // Only scores some game ended with are listed, in ascending order. With scores[30] == 2 and
    // scores[48] == 1, the list reads "30: 2 gry, 48: 1 gra".
    for (int score = 0; score <= 48; ++score) {
        if (scores[std::size_t(score)] > 0)
            parts << QStringLiteral("%1: %2").arg(score).arg(
                PolishGames(scores[std::size_t(score)]));
    }
    // No score has a game, so the sentence says there are no games yet instead of ending in an
    // empty list.
    if (parts.isEmpty())
        return QStringLiteral("Ile gier skończyło się każdym wynikiem od 0 do 48. Nie ma jeszcze "
                              "rozegranych gier.");
    return QStringLiteral("Ile gier skończyło się każdym wynikiem od 0 do 48; wygrane to 48. ") +
           parts.join(QStringLiteral(", ")) + u'.';
}
