// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "board.h"
#include "game.h"

// The replay of a winning line: a game of its own, drawn in the real one's
// place; of the redraw points it passes on only the drawing.
class ReplayView : public GameView
{
public:
    explicit ReplayView(TForm1 *form) : m_form(form) {}
    void repaintWindow() override { m_form->update(); }
    void drawDiscardRow() override { m_form->drawDiscardRow(); }
    void layoutBoard() override { m_form->placeAreas(); }
    void drawColumn(int k) override { m_form->drawColumn(k); }
    void drawStock() override { m_form->drawStock(); }

private:
    TForm1 *m_form;
};
