// SPDX-License-Identifier: GPL-3.0-or-later
#include "game.h"

#include "cards.h"

namespace {
struct SuitValue {
    std::size_t suit;
    int value; // ace = 14
};

SuitValue splitTop(int code)
{
    const std::uint16_t split = SplitCard(code);
    const int rank = split >> 8;
    return {static_cast<std::size_t>(split & 0xFF), rank == 0 ? 14 : rank};
}

GameView nobody; // listens to nothing, for a game without a board
} // namespace

GameView &Game::view()
{
    return m_view ? *m_view : nobody;
}

void Game::NewGame()
{
    CardUsed.fill(0);
    m_steps.clear();

    Stock.clear();
    Column1.clear();
    view().repaintWindow();
    Discards.clear();
    view().repaintWindow();
    view().drawDiscardRow();
    Score = 0;
    Column2.clear();
    Column3.clear();
    Column4.clear();

    for (int k = 1; k <= 4; ++k)
        column(k).push_back(DealCard());
    for (int i = 0; i < 48; ++i)
        Stock.push_back(DealCard());

    drawBoard();
    UpdateSuitMax();
}

void Game::UpdateSuitMax()
{
    SuitMax.fill(0);
    for (int k = 1; k <= 4; ++k) {
        const Pile &c = column(k);
        if (c.empty())
            continue;
        const auto [suit, value] = splitTop(c.back());
        if (value > SuitMax[suit])
            SuitMax[suit] = value;
    }
}

bool Game::lookAtTop(int k)
{
    if (column(k).empty())
        return false;
    UpdateSuitMax();
    return true;
}

void Game::ThrowOut(int k)
{
    if (!lookAtTop(k))
        return;
    Pile &c = column(k);
    const auto [suit, value] = splitTop(c.back());
    // A card always counts in its own suit's maximum, so a value below the
    // maximum means a higher card of the suit shows in another column.
    if (value != SuitMax[suit]) {
        m_steps.push_back({c.back(), k, 0});
        c.pop_back();
        ++Score;
        Discards.push_back(MakeCard(value, static_cast<int>(suit)));
        view().drawDiscardRow();
        if (Score == 48)
            view().gameWon();
    }
    drawColumns();
}

void Game::MoveToEmptyColumn(int k)
{
    if (!lookAtTop(k))
        return;
    Pile &from = column(k);
    for (int target = 1; target <= 4; ++target) {
        if (target == k || !column(target).empty())
            continue;
        m_steps.push_back({from.back(), k, target});
        column(target).push_back(from.back());
        from.pop_back();
        break;
    }
    drawColumns();
}

void Game::LookAt(int k)
{
    if (lookAtTop(k))
        drawColumns();
}

void Game::Deal()
{
    // A deal takes four cards or none: a stock of fewer (only a board set by
    // hand has one) is not dealt.
    if (Stock.size() < 4)
        return;
    for (int k = 1; k <= 4; ++k)
        column(k).push_back(Stock[static_cast<std::size_t>(k - 1)]);
    Stock.erase(Stock.begin(), Stock.begin() + 4);
    m_steps.clear(); // the cards of a deal, once seen, stay

    drawColumns();
    view().drawStock();
    view().stockDealt();
}

bool Game::TakeBack()
{
    if (m_steps.empty() || Score == 48)
        return false;
    const Step step = m_steps.back();
    m_steps.pop_back();
    const Pile &holder = step.to == 0 ? Discards : column(step.to);
    if (holder.empty() || holder.back() != step.card) { // the piles were set by hand
        m_steps.clear();
        return false;
    }
    if (step.to == 0) {
        Discards.pop_back();
        --Score;
        view().drawDiscardRow();
    } else {
        column(step.to).pop_back();
    }
    column(step.from).push_back(step.card);
    UpdateSuitMax();
    drawColumns();
    return true;
}

void Game::drawColumns()
{
    for (int k = 1; k <= 4; ++k)
        view().drawColumn(k);
}

void Game::RedrawAll()
{
    m_steps.clear(); // piles set by hand have no history
    view().repaintWindow();
    drawBoard();
    view().drawDiscardRow();
}

// Places the five areas, then shows the stock and columns 4 down to 1.
void Game::drawBoard()
{
    view().layoutBoard();
    view().drawStock();
    for (int k = 4; k >= 1; --k)
        view().drawColumn(k);
}

bool SamePiles(const Game &a, const Game &b)
{
    return a.Stock == b.Stock && a.Column1 == b.Column1 && a.Column2 == b.Column2 &&
           a.Column3 == b.Column3 && a.Column4 == b.Column4 && a.Discards == b.Discards;
}
