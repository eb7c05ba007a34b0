// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The card-image library: faces from the installed SVG deck, backs and pile
// markers of our own, each rendered once per size and device pixel ratio.
//
// The drawing surface is the QPainter of the area being painted; images are
// drawn at logical coordinates and rendered at the painter's device pixel
// ratio, so they stay crisp on any screen.

#include <QString>

class QPainter;

// Numbers the board passes as `card` in mode 1.
constexpr int cdtEmptyDiscards = 53; // placeholder of the empty discard row
constexpr int StockBack = 58;        // the stock's back design (animated)
constexpr int cdtCross = 67;         // "X": the stock is empty
constexpr int cdtRing = 68;          // "O": the column is empty

constexpr int cdtFaceUp = 0;          // mode: draw card code 0..51 face up
constexpr int cdtBack = 1;            // mode: draw a back design or marker
constexpr unsigned cdtGreen = 0x8000; // the board's green as 0x00BBGGRR

// Starts reading the deck on another thread, so that the program can build
// its windows meanwhile; cdtInit then waits for it.
void cdtPreload();

// Loads the deck and stores the card size in logical pixels (71 x 96). Returns
// false, leaving both sizes untouched, when the deck cannot be read; then
// cdtError() says which file was looked for.
bool cdtInit(int *width, int *height);

// Draws one card-sized image with its top-left corner at (x, y).
bool cdtDraw(QPainter *dc, int x, int y, int card, int mode, unsigned background);

// Draws frame `frame` of the animation of back design `back`; returns nonzero
// when that frame exists (and was drawn), zero past the last frame. A null
// painter draws nothing and only answers whether the frame exists.
int cdtAnimate(QPainter *dc, int back, int x, int y, int frame);

// Releases the deck and every cached image.
void cdtTerm();

// Keeps the faces rendered from the deck in `folder` between runs (none when
// empty, as by default); set it before cdtPreload. Once a run has read the
// deck whole, later runs take its faces from the folder and read the deck
// only for a face missing there.
void cdtSetDiskCache(const QString &folder);

// The deck file cdtInit reads; a test may point it elsewhere before cdtInit.
QString cdtDeckFile();
void cdtSetDeckFile(const QString &path);
// A message for the player naming the file that could not be read.
QString cdtError();

// How many images have been rendered since cdtInit (each is cached after).
int cdtRenderCount();
