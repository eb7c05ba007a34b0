// SPDX-License-Identifier: GPL-3.0-or-later
#include "boardspeech.h"

namespace {

const char16_t *const Ranks[13] = {u"as",      u"dwójka",   u"trójka", u"czwórka",    u"piątka",
                                   u"szóstka", u"siódemka", u"ósemka", u"dziewiątka", u"dziesiątka",
                                   u"walet",   u"dama",     u"król"};
const char16_t *const Suits[4] = {u"trefl", u"karo", u"kier", u"pik"};

} // namespace

QString CardName(int code)
{
    if (code < 0 || code >= 52)
        return QString();
    return QString::fromUtf16(Ranks[code / 4]) + u' ' + QString::fromUtf16(Suits[code % 4]);
}

QString CardCount(int n)
{
    const int tens = n % 100 / 10;
    const int ones = n % 10;
    const char16_t *noun = n == 1                                ? u"karta"
                           : tens != 1 && ones >= 2 && ones <= 4 ? u"karty"
                                                                 : u"kart";
    return QString::number(n) + u' ' + QString::fromUtf16(noun);
}

QString ColumnDescription(const Game::Pile &column)
{
    if (column.empty())
        return QStringLiteral("pusty");
    return QStringLiteral("na wierzchu %1, %2")
        .arg(CardName(column.back()), CardCount(int(column.size())));
}

QString StockDescription(const Game::Pile &stock)
{
    return stock.empty() ? QStringLiteral("pusta") : CardCount(int(stock.size()));
}

QString DiscardsDescription(const Game::Pile &discards)
{
    if (discards.empty())
        return QStringLiteral("pusty");
    return QStringLiteral("%1, ostatnia odrzucona: %2")
        .arg(CardCount(int(discards.size())), CardName(discards.back()));
}
