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
