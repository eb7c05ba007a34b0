// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window: the board of one game, its bottom panel, and the life of
// the program from the first deal to the last save.

#include "actions.h"
#include "game.h"

#include <QKeySequence>
#include <QList>
#include <QTime>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Ui {
class TForm1;
}
class Announcer;
class DealAnalysis;
class HintLayer;
class HintWorker;
class QAction;
class QMenu;
class PaintBox;
class ReplayView;
class ScatterLayer;
class TForm2;
class TFStatystyki;
class WinnableDeal;
struct Verdict;

// How a deal is searched for a win (as in winnabledeal.h).
using WinSearch =
    std::function<Verdict(const Game &, std::uint64_t, const std::function<bool()> &)>;

// What the main window takes from its surroundings; tests replace them.
struct BoardSeams {
    std::optional<std::uint32_t> seed;  // default: the time of day in ms
    std::function<QTime()> clock;       // default: the local time
    std::function<QString()> scoreFile; // default: DefaultScoreFile()
    WinSearch winSearch;                // default: SolveForAWin
    // default: HintFor
    std::function<std::optional<Action>(const Game &, const std::function<bool()> &)> hint;
    std::function<QString()> historyFile; // default: beside the results file
};

class TForm1 : public QWidget, private GameView
{
    Q_OBJECT
    friend class ReplayView;

public:
    explicit TForm1(BoardSeams seams = {}, QWidget *parent = nullptr);
    ~TForm1() override;

    Game &game() { return m_game; }
    TForm2 *resultsWindow() const { return Form2; }
    TFStatystyki *statisticsWindow() const { return FStatystyki; }
    // True while the window timer with this identifier (1 or 2) runs.
    bool timerRunning(int identifier) const;
    // The frame of the stock's animation on top of the stock, -1 for none.
    int stockFrameShown() const { return m_stockFrame; }
    // True while F2 replays a winning line.
    bool replaying() const { return m_replay != nullptr; }
    // The hints this game has shown: a hint asked again before the next
    // action that changes the board counts once.
    int hintsUsed() const { return m_hintsUsed; }

    // The number that dealt the game, its seed; none for piles set by hand.
    std::optional<std::uint32_t> dealNumber() const { return m_dealNumber; }
    // True when the game was dealt by "Nowa gra do wygrania", its win proved.
    bool dealtForAWin() const { return m_forAWin; }
    // True while "Nowa gra do wygrania" looks for a deal.
    bool searchingForAWin() const;
    // The board's actions in the order of its context menu (separators too).
    const QList<QAction *> &boardActions() const { return m_boardActions; }

    // How a new game is dealt: the next number drawn, the same number again,
    // a number the player chose, or one proved winnable.
    enum class DealChoice { Next, Again, Numbered, ForAWin };

    int CardWidth = 0;
    int CardHeight = 0;
    QString ScoreFile;
    int AnimFrame = 0;

protected:
    // board.cpp
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    // boardinput.cpp
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // board.cpp: the window's life, its drawing and layout, its timers and
    // the buttons that open the other windows.
    void FormCreate();
    void FormShow();
    bool FormClose();
    bool QuitWithoutSaving(); // asks the player, after a failed save at closing
    void FormPaint(QPainter &painter);
    void FormResize();
    void PaintBox1Paint(QPainter &p) { paintColumn(1, p); }
    void PaintBox2Paint(QPainter &p) { paintColumn(2, p); }
    void PaintBox3Paint(QPainter &p) { paintColumn(3, p); }
    void PaintBox4Paint(QPainter &p) { paintColumn(4, p); }
    void PaintBox5Paint(QPainter &p);
    void paintColumn(int k, QPainter &p);
    // The game the board shows: the real one, or a replay of a winning line.
    const Game &shown() const { return m_replay ? *m_replay : m_game; }
    void placeAreas();
    PaintBox *columnArea(int k) const;
    QRect discardRow() const;
    void WMTimer(int identifier);
    void btnWynikClick();
    void btnPomocClick();
    void btnKoniecClick();
    void StatystykiClick(); // F3

    // GameView (board.cpp, but gameWon below)
    void repaintWindow() override;
    void drawDiscardRow() override;
    void layoutBoard() override;
    void drawColumn(int k) override;
    void drawStock() override;
    void stockDealt() override;

    // boardgame.cpp: the life of one game.
    void btnNowaClick();
    // Every new game starts here, as "Nowa gra" does: the missing-name
    // message, the merge of the game being left, the default name, the name
    // box and "Wyniki"; then the deal `choice` asks for (`number` for Numbered
    // and ForAWin, `proof` its verdict for ForAWin). False when no new game
    // was dealt.
    bool newGame(DealChoice choice, std::uint32_t number = 0, const Verdict *proof = nullptr);
    void deal(std::uint32_t number, const Verdict *proof);
    bool nameMissing(); // and says so
    void SetDefaultPlayer();
    void newWinnableGame();
    void winnableFound(int request, std::uint32_t number, const Verdict &proof);
    void winnableNotFound(int request);
    void searchEnded();
    void dealByNumber();
    // "Rozdanie nr 50403000", "(do wygrania)" after it; empty for hand-set piles.
    QString dealName() const;
    QString stockDescription() const;
    void updateStockTip();
    void PaintBox1MouseDown(Qt::MouseButton b) { columnMouseDown(1, b); }
    void PaintBox2MouseDown(Qt::MouseButton b) { columnMouseDown(2, b); }
    void PaintBox3MouseDown(Qt::MouseButton b) { columnMouseDown(3, b); }
    void PaintBox4MouseDown(Qt::MouseButton b) { columnMouseDown(4, b); }
    void PaintBox5Click();
    void columnMouseDown(int k, Qt::MouseButton button);
    Game snapshot() const; // the game as it stands, for comparing
    void gameChanged();    // after every action of the player
    void gameWon() override;
    bool saveScores();
    // The game being left (or won) goes into the history, once, if the
    // player did anything in it; then the next game's counts start afresh.
    void recordGame();
    void startCounting();
    // After an action of the player: did it change the game?
    void noteAction(const Game &before);

    // boardinput.cpp: the keys, the board's actions and menu, what a screen
    // reader is told, and the replay of a winning line.
    void takeBack();
    void showHowToWin();
    bool canShowHowToWin() const;
    // The board's actions, in their menu's order; a new one is one line here.
    void addBoardActions();
    QAction *addBoardAction(const QString &text, const QList<QKeySequence> &keys,
                            std::function<void()> run, std::function<bool()> enabled = {});
    void addBoardSeparator();
    void updateBoardActions(); // enabled or not, as things stand
    QAction *actionForKey(const QKeySequence &key) const;
    QMenu *boardMenu();
    void popUpBoardMenu(const QPoint &globalPos);
    bool startReplay(); // false when there is no winning line to show
    void replayStep();
    void endReplay();
    void stopFiltering(); // once no replay runs and no key that ended one is held
    // A held key's repeat, marked or not.
    bool repeated(const QKeyEvent *event) const;
    // What a screen reader says of `area`; tells it when that changes.
    void describe(QWidget *area, const QString &description);
    void showScore(const QString &text);
    // For a screen reader: the piles in the order the arrow keys go.
    QList<QWidget *> piles() const;
    void screenReaderChanged(bool active);
    void say(const QString &sentence);
    void readBoard();
    void pileKey(int pile, bool shift); // Enter (a left click) or Shift+Enter on pile 0..5
    void tellTheEnd();                  // the game is over, and what the deal allowed

    // boardhint.cpp: the hint.
    void askHint(); // H: the hint, worked out off the window's thread
    void hintReady(const std::optional<Action> &hint);
    void hintWaiting(); // the hint takes a while: the tooltip says so
    void dropHint();    // the hint goes, and one being worked out says nothing
    QRect hintTarget(const std::optional<Action> &hint) const;

    std::unique_ptr<Ui::TForm1> ui;
    BoardSeams m_seams;
    Game m_game;
    TForm2 *Form2 = nullptr;
    TFStatystyki *FStatystyki = nullptr;
    ScatterLayer *m_scatter = nullptr;
    QWidget *m_magazyn = nullptr; // the discard row as a screen reader sees it
    Announcer *m_announcer = nullptr;
    QMenu *m_menu = nullptr;        // the board's context menu, made when first opened
    QAction *m_readBoard = nullptr; // in the menu with a screen reader only
    QList<QAction *> m_boardActions;
    std::vector<std::pair<QAction *, std::function<bool()>>> m_enabledWhen;
    WinnableDeal *m_winnable = nullptr;
    int m_winRequest = 0; // counts the searches, so that a dropped one's answer is ignored
    std::optional<std::uint32_t> m_dealNumber;
    bool m_forAWin = false;
    bool m_dealing = false;         // a numbered deal is being laid out
    std::uint32_t m_nextNumber = 0; // drawn right after each deal: the next "Nowa gra"'s
    DealAnalysis *m_analysis = nullptr;
    HintWorker *m_hinter = nullptr;
    HintLayer *m_hintLayer = nullptr;
    QTimer m_hintWait;          // until "Sprawdzam…"
    int m_hintsUsed = 0;        // in this game
    bool m_hintCounted = false; // for the position the last hint was asked for
    int m_toldState = 0;        // the analysis' state last told
    QString m_untold;           // said while the win message is open
    std::unique_ptr<ReplayView> m_replayView;
    std::unique_ptr<Game> m_replay; // while F2 replays a winning line
    std::size_t m_replayStep = 0;
    int m_endingKey = 0; // the key that ended a replay, while it is held
    // The last key let go: X sends each repeat of a held key as a release and
    // a press of one moment, and Qt does not always mark them.
    quint32 m_releasedScanCode = 0;
    quint64 m_releasedAt = 0;
    QTimer m_replayTimer;
    int m_discardsDrawn = 0;
    int m_timer1 = 0; // Qt's ids of window timers 1 and 2, 0 when stopped
    int m_timer2 = 0;
    int m_stockFrame = -1; // animation frame shown on top of the stock, -1 for none
    bool m_shown = false;
    QString m_resultLine; // the results line this game added at its last merge
    // What the history keeps of the game being played.
    bool m_played = false;   // a throw-out, a move or a deal
    bool m_recorded = false; // in the history already (a won game)
    int m_takeBacks = 0;     // the hints: m_hintsUsed
};
