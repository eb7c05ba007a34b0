// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The state of one game and what the player can do to it. Knows nothing of
// windows: the board listens through GameView and turns each redraw point
// into a repaint of the area concerned.

#include <array>
#include <vector>

// The redraw points of the rules, in the order the rules reach them.
class GameView
{
public:
    virtual ~GameView() = default;
    virtual void repaintWindow() {}       // the whole board is to be shown afresh
    virtual void drawDiscardRow() {}      // Discards changed
    virtual void layoutBoard() {}         // a new game was dealt: place the areas
    virtual void drawColumn(int /*k*/) {} // column k (1..4) is to be shown as it is now
    virtual void drawStock() {}           // Stock changed
    virtual void stockDealt() {}          // four cards came off the stock
    virtual void gameWon() {}             // the 48th card was thrown out
};

class Game
{
public:
    using Pile = std::vector<int>;

    explicit Game(GameView *view = nullptr) : m_view(view) {}

    void setView(GameView *view) { m_view = view; }

    // Face down; deals take Stock[0..3].
    Pile Stock;
    // Index 0 is the bottom card, the last entry the playable top card.
    Pile Column1, Column2, Column3, Column4;
    Pile Discards;
    int Score = 0;
    // Highest value among the column tops per suit, 0 for a suit not on top.
    std::array<int, 4> SuitMax{};

    Pile &column(int k) { return k == 1 ? Column1 : k == 2 ? Column2 : k == 3 ? Column3 : Column4; }
    const Pile &column(int k) const { return const_cast<Game *>(this)->column(k); }

    void NewGame();
    void UpdateSuitMax();

    // What the player can do to column k (1..4). Each does nothing at all to
    // an empty column; otherwise SuitMax is worked out afresh from the tops,
    // the deed is done and the four columns are shown again.
    //
    // Throws the top card out when a higher top card of its suit shows.
    void ThrowOut(int k);
    // Moves the top card to the first other empty column, if there is one.
    void MoveToEmptyColumn(int k);
    // Only looks: SuitMax is worked out again and the columns shown.
    void LookAt(int k);

    // One card from the stock onto each column.
    void Deal();
    // Announces every redraw point once, for piles that were set by hand.
    void RedrawAll();

    // Takes back the last throw-out or move made since the last deal, with the
    // same redraws as the deed; false when there is none to take back (nothing
    // is taken back past a deal or a new game, nor once the 48th card is out).
    bool TakeBack();

private:
    // A throw-out (to = 0) or a move from column `from` to column `to`.
    struct Step {
        int card;
        int from;
        int to;
    };

    // The top card of column k, after SuitMax is worked out afresh; false for
    // an empty column.
    bool lookAtTop(int k);
    void drawBoard();
    void drawColumns();
    GameView &view();

    GameView *m_view;          // nobody listens when null
    std::vector<Step> m_steps; // since the last deal
};

// The same cards in the same places, so the same position.
bool SamePiles(const Game &a, const Game &b);
