// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A short text notation for a board in tests: cards are rank and suit, "AC"
// "10H" "KS"; a pile lists its cards bottom first separated by blanks; the
// columns are separated by "|" and "-" is an empty column:
//     setBoard(game, "5H 9C|9H|-|KS", "2C 3C 4C 5C", "7D");

#include "cards.h"
#include "game.h"

#include <QString>
#include <QStringList>

inline int cardCode(const QString &text)
{
    static const QString ranks[] = {"A", "2", "3",  "4", "5", "6", "7",
                                    "8", "9", "10", "J", "Q", "K"};
    const QString rank = text.left(text.size() - 1);
    const int suit = QStringLiteral("CDHS").indexOf(text.back());
    for (int r = 0; r < 13; ++r) {
        if (ranks[r] == rank && suit >= 0)
            return r * 4 + suit;
    }
    qFatal("bad card %s", qPrintable(text));
}

inline Game::Pile pile(const QString &text)
{
    Game::Pile cards;
    for (const QString &c : text.split(u' ', Qt::SkipEmptyParts)) {
        if (c != u'-')
            cards.push_back(cardCode(c));
    }
    return cards;
}

inline void setBoard(Game &game, const QString &columns, const QString &stock = {},
                     const QString &discards = {})
{
    const QStringList parts = columns.split(u'|');
    Q_ASSERT(parts.size() == 4);
    for (int k = 1; k <= 4; ++k)
        game.column(k) = pile(parts[k - 1]);
    game.Stock = pile(stock);
    game.Discards = pile(discards);
    game.Score = static_cast<int>(game.Discards.size());
}

inline QString pileText(const Game::Pile &cards)
{
    static const char *const ranks[] = {"A", "2", "3",  "4", "5", "6", "7",
                                        "8", "9", "10", "J", "Q", "K"};
    QStringList out;
    for (int code : cards)
        out << QString::fromLatin1(ranks[code / 4]) + QChar(u"CDHS"[code % 4]);
    return out.isEmpty() ? QStringLiteral("-") : out.join(u' ');
}

inline QString columnsText(const Game &game)
{
    QStringList out;
    for (int k = 1; k <= 4; ++k)
        out << pileText(game.column(k));
    return out.join(u'|');
}

// The full board with every card that is not in a column split between the
// stock and the discards, so that the six piles hold the whole pack.
inline void fillPack(Game &game)
{
    std::array<bool, 52> seen{};
    for (int k = 1; k <= 4; ++k) {
        for (int c : game.column(k))
            seen[static_cast<std::size_t>(c)] = true;
    }
    for (int c : game.Stock)
        seen[static_cast<std::size_t>(c)] = true;
    for (int c : game.Discards)
        seen[static_cast<std::size_t>(c)] = true;
    for (int c = 0; c < 52; ++c) {
        if (!seen[static_cast<std::size_t>(c)] && c >= 4)
            game.Discards.push_back(c);
    }
    game.Score = static_cast<int>(game.Discards.size());
}
