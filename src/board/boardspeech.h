// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a screen reader says of the board: cards as Polish players name them
// ("dziesiątka pik", "as kier"), and each pile in a short sentence.

#include "game.h"

#include <QString>

// The card with code 0..51 (rank index × 4 + suit index).
QString CardName(int code);

// "1 karta", "3 karty", "5 kart", "22 karty", "12 kart".
QString CardCount(int n);

// Column k: its top card and how many cards it holds, or that it is empty.
QString ColumnDescription(const Game::Pile &column);
// The stock: how many cards, or that it is empty.
QString StockDescription(const Game::Pile &stock);
// The discard row: how many cards, and the last one thrown out.
QString DiscardsDescription(const Game::Pile &discards);

// The card as the object of a sentence: "dwójkę kier", "asa pik", "króla trefl".
QString CardAccusative(int code);

// "Odrzucono dwójkę kier, wynik 12."
QString ThrownOutSentence(int card, int score);

// One short sentence of what changed from `before` to `after` (a deal, a
// throw-out, a move, or, when `takenBack`, what came back where); empty when
// nothing changed.
QString ChangeSentence(const Game &before, const Game &after, bool takenBack = false);

// Why a press of any button on column k (1..4) of `game` changed nothing, or
// why a deal did not; empty when it would change something.
QString WhyNotThrownOut(const Game &game, int k);
QString WhyNotMoved(const Game &game, int k);
QString WhyNotDealt(const Game &game);

// The whole board in a few sentences: the four columns, the stock (and
// `deal`, the sentence that names the deal, after it), the discard row and
// the score.
QString BoardSentence(const Game &game, const QString &deal = QString());
