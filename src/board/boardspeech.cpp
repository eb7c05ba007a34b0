// SPDX-License-Identifier: GPL-3.0-or-later
#include "boardspeech.h"

#include "cards.h"

#include <QStringList>

namespace {

// A card code from 0 to 51 names its rank by code / 4 and its suit by code % 4. For example, code
// 45 is rank 11, "dama", and suit 1, "karo".
const char16_t *const Ranks[13] = {u"as",      u"dwójka",   u"trójka", u"czwórka",    u"piątka",
                                   u"szóstka", u"siódemka", u"ósemka", u"dziewiątka", u"dziesiątka",
                                   u"walet",   u"dama",     u"król"};
const char16_t *const Suits[4] = {u"trefl", u"karo", u"kier", u"pik"};
// The ranks as the object of a sentence.
const char16_t *const RanksAccusative[13] = {
    u"asa",    u"dwójkę",     u"trójkę",     u"czwórkę", u"piątkę", u"szóstkę", u"siódemkę",
    u"ósemkę", u"dziewiątkę", u"dziesiątkę", u"waleta",  u"damę",   u"króla"};

// The ace, the jack and the king are "he", the rest "she".
bool masculine(int code)
{
    // Ranks 0, 10 and 12 are the ace, the jack and the king in the tables above.
    const int rank = code / 4;
    return rank == 0 || rank == 10 || rank == 12;
}

QString capitalised(QString s)
{
    // An empty string comes back unchanged.
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

int top(const Game::Pile &pile)
{
    // −1 stands for an empty pile, and CardName turns it into an empty string.
    return pile.empty() ? -1 : pile.back();
}

} // namespace

QString CardName(int code)
{
    if (code < 0 || code >= 52)
        return QString();
    return QString::fromUtf16(Ranks[code / 4]) + u' ' + QString::fromUtf16(Suits[code % 4]);
}

QString CardCount(int n)
{
    // 1 takes "karta". Counts ending in 2 to 4 take "karty", except those from 12 to 14 (22 gives
    // "karty", 12 gives "kart"). Everything else takes "kart", including 0, 5 and 21.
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

QString CardAccusative(int code)
{
    if (code < 0 || code >= 52)
        return QString();
    return QString::fromUtf16(RanksAccusative[code / 4]) + u' ' +
           QString::fromUtf16(Suits[code % 4]);
}

QString ThrownOutSentence(int card, int score)
{
    return QStringLiteral("Odrzucono %1, wynik %2.").arg(CardAccusative(card)).arg(score);
}

QString ChangeSentence(const Game &before, const Game &after, bool takenBack)
{
    // A deal is checked first and is recognised only by the stock shrinking by exactly four. An
    // empty column then adds an empty name to the list.
    if (after.Stock.size() + 4 == before.Stock.size()) {
        QStringList cards;
        for (int k = 1; k <= 4; ++k)
            cards << CardName(top(after.column(k)));
        return QStringLiteral("Rozdano: %1, talia %2.")
            .arg(cards.join(QStringLiteral(", ")), after.Stock.empty()
                                                       ? QStringLiteral("pusta")
                                                       : CardCount(int(after.Stock.size())));
    }
    // One more discard means a throw-out, told with the new score.
    if (after.Discards.size() == before.Discards.size() + 1)
        return ThrownOutSentence(after.Discards.back(), after.Score);
    // A card that came onto a column: moved there, or taken back to it.
    for (int k = 1; k <= 4; ++k) {
        // The first column grown by exactly one card is reported. A take-back of a throw-out puts
        // a card back this way.
        if (after.column(k).size() != before.column(k).size() + 1)
            continue;
        const int card = after.column(k).back();
        if (takenBack)
            return QStringLiteral("Cofnięto: %1 wraca na stos %2.").arg(CardName(card)).arg(k);
        return QStringLiteral("Przeniesiono %1 na stos %2.").arg(CardAccusative(card)).arg(k);
    }
    // An empty result means no change was seen; the callers then say why nothing happened.
    return QString();
}

QString WhyNotThrownOut(const Game &game, int k)
{
    const Game::Pile &column = game.column(k);
    if (column.empty())
        return QStringLiteral("Stos %1 jest pusty.").arg(k);
    const int card = column.back();
    for (int j = 1; j <= 4; ++j) {
        const int other = top(game.column(j));
        // A higher card of the same suit on top of another column means the throw-out was allowed,
        // so there is no reason to give.
        if (j != k && other >= 0 && other % 4 == card % 4 && CardValue(other) > CardValue(card))
            return QString();
    }
    // The adjective agrees with the card's gender, as masculine decides.
    return QStringLiteral("%1 nie jest %2.")
        .arg(capitalised(CardName(card)),
             masculine(card) ? QStringLiteral("pobity") : QStringLiteral("pobita"));
}

QString WhyNotMoved(const Game &game, int k)
{
    if (game.column(k).empty())
        return QStringLiteral("Stos %1 jest pusty.").arg(k);
    // Any other empty column makes the move possible, so there is no reason to give.
    for (int j = 1; j <= 4; ++j)
        if (j != k && game.column(j).empty())
            return QString();
    return QStringLiteral("Nie ma pustego stosu.");
}

QString WhyNotDealt(const Game &game)
{
    return game.Stock.empty() ? QStringLiteral("Talia jest pusta.") : QString();
}

QString BoardSentence(const Game &game, const QString &deal)
{
    QStringList parts;
    for (int k = 1; k <= 4; ++k)
        parts << QStringLiteral("Stos %1: %2.").arg(k).arg(ColumnDescription(game.column(k)));
    parts << QStringLiteral("Talia: %1.").arg(StockDescription(game.Stock));
    // The deal's name goes between the stock and the discards, and only when one is given.
    if (!deal.isEmpty())
        parts << deal;
    parts << QStringLiteral("Magazyn: %1.").arg(DiscardsDescription(game.Discards));
    parts << QStringLiteral("Wynik: %1.").arg(game.Score);
    return parts.join(u' ');
}
