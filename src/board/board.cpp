// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's life (built, shown, closed), its drawing and layout, and its timers.
#include "board.h"
#include "ui_board.h"

#include "Unit2.h"
#include "analysis.h"
#include "boardspeech.h"
#include "cards.h"
#include "cdt.h"
#include "errorbox.h"
#include "forms.h"
#include "hintlayer.h"
#include "hintworker.h"
#include "pomoc.h"
#include "replayview.h"
#include "scatterlayer.h"
#include "scoretable.h"
#include "statystyki.h"
#include "winnabledeal.h"

#include <QAccessible>
#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QValidator>

#include <utility>

namespace {

// The window paints opaquely, so paintEvent fills every exposed rectangle with this green before
// anything is drawn on it.
const QColor BoardGreen(0, 128, 0);

// The name box takes no line breaks or NULs: they would split or end a line of
// the results file. Pasted ones become spaces.
class NameValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Each CR, LF, NUL, line separator and paragraph separator is replaced in place with a space,
    // and Acceptable is always returned, so input is only altered and never refused; for example,
    // "ab\ncd" becomes "ab cd". The length stays the same, so the cursor position passed in stays
    // valid.
    State validate(QString &input, int &) const override
    {
        for (QChar &c : input) {
            if (c == u'\r' || c == u'\n' || c == QChar(0) || c == QChar::LineSeparator ||
                c == QChar::ParagraphSeparator)
                c = u' ';
        }
        return Acceptable;
    }
};

} // namespace

TForm1::TForm1(BoardSeams seams, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm1>()), m_seams(std::move(seams)), m_game(this)
{
    // Empty seams get their defaults here, before anything else runs, so the rest of the window
    // can call clock and scoreFile without checking them.
    if (!m_seams.clock)
        m_seams.clock = [] { return QTime::currentTime(); };
    if (!m_seams.scoreFile)
        m_seams.scoreFile = DefaultScoreFile;
    UseScreenReaderRoles();
    setProperty("accessibleRole", int(QAccessible::Window));

    {
        // The braces end the pixel-font scope right after setupUi, so it covers only the building
        // of the form.
        PixelFontScope pixelFonts; // the texts are laid out once, in their final fonts
        ui->setupUi(this);
    }
    // A small caption with a close box only, but still the application's
    // main window: it shows in the task bar and closing it ends the program.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // setFixedSize already sends a resize event here, before the layers exist; FormResize checks
    // for them for that reason. KeepOnScreen in showEvent may still move the window from this
    // place.
    setFixedSize(563, 444);
    move(522, 331);
    setAttribute(Qt::WA_OpaquePaintEvent);
    UsePixelFonts(this);
    ui->Panel1->setPalette(QApplication::palette(ui->Panel1));
    ui->Edit1->setMaxLength(MaxNameLength);
    ui->Edit1->setValidator(new NameValidator(ui->Edit1));

    // Both layers cover the whole window and are made after setupUi, so they lie above the form's
    // widgets; Panel1 is then raised above them, keeping the bottom panel visible and clickable.
    m_scatter = new ScatterLayer(this);
    m_scatter->setGeometry(rect());
    m_hintLayer = new HintLayer(this);
    m_hintLayer->setGeometry(rect());
    ui->Panel1->raise();

    connect(ui->PaintBox1, &PaintBox::paint, this, &TForm1::PaintBox1Paint);
    connect(ui->PaintBox2, &PaintBox::paint, this, &TForm1::PaintBox2Paint);
    connect(ui->PaintBox3, &PaintBox::paint, this, &TForm1::PaintBox3Paint);
    connect(ui->PaintBox4, &PaintBox::paint, this, &TForm1::PaintBox4Paint);
    connect(ui->PaintBox5, &PaintBox::paint, this, &TForm1::PaintBox5Paint);
    connect(ui->PaintBox1, &PaintBox::mouseDown, this, &TForm1::PaintBox1MouseDown);
    connect(ui->PaintBox2, &PaintBox::mouseDown, this, &TForm1::PaintBox2MouseDown);
    connect(ui->PaintBox3, &PaintBox::mouseDown, this, &TForm1::PaintBox3MouseDown);
    connect(ui->PaintBox4, &PaintBox::mouseDown, this, &TForm1::PaintBox4MouseDown);
    connect(ui->PaintBox5, &PaintBox::clicked, this, &TForm1::PaintBox5Click);
    connect(ui->btnNowa, &QPushButton::clicked, this, &TForm1::btnNowaClick);
    connect(ui->btnWynik, &QPushButton::clicked, this, &TForm1::btnWynikClick);
    connect(ui->btnPomoc, &QPushButton::clicked, this, &TForm1::btnPomocClick);
    connect(ui->btnKoniec, &QPushButton::clicked, this, &TForm1::btnKoniecClick);

    // The analysis and the hinter must exist before FormCreate deals the first game, because
    // layoutBoard hands them the first position and resets the hint count only when they are
    // there.
    m_analysis = new DealAnalysis(this);
    connect(m_analysis, &DealAnalysis::changed, this, &TForm1::updateStockTip);
    m_hinter = new HintWorker(m_seams.hint, this);
    connect(m_hinter, &HintWorker::ready, this, &TForm1::hintReady);
    m_hintWait.setSingleShot(true);
    m_hintWait.setInterval(300);
    connect(&m_hintWait, &QTimer::timeout, this, &TForm1::hintWaiting);
    m_winnable = new WinnableDeal(m_seams.winSearch, this);
    // The lambda passes m_winRequest as it stands when the answer arrives; FormClose bumps it, so
    // an answer from a dropped search is recognised.
    connect(m_winnable, &WinnableDeal::found, this,
            [this](std::uint32_t number, const Verdict &proof) {
                winnableFound(m_winRequest, number, proof);
            });
    connect(m_winnable, &WinnableDeal::notFound, this, [this] { winnableNotFound(m_winRequest); });
    addBoardActions();
    m_replayTimer.setInterval(400);
    connect(&m_replayTimer, &QTimer::timeout, this, &TForm1::replayStep);

    // FormCreate sets the card size, deals the first game and starts timer 1. The results and
    // statistics windows are made afterwards with Build::Later.
    FormCreate();
    Form2 = new TForm2(this, TForm2::Build::Later);
    FStatystyki = new TFStatystyki(this, TFStatystyki::Build::Later);

    // Keys: Enter clicks the focused button; the rest in keyPressEvent.
    ClickFocusedButtonOnEnter(this);
    ui->btnNowa->setToolTip(QStringLiteral("Nowa gra (Alt+N)\n"
                                           "Nowa gra do wygrania (Ctrl+Shift+N)\n"
                                           "Zagraj to rozdanie jeszcze raz (Ctrl+R)\n"
                                           "Rozdanie o numerze\u2026 (Ctrl+G)"));
    ui->btnWynik->setToolTip(QStringLiteral("Wyniki (Alt+W)"));
    ui->btnPomoc->setToolTip(QStringLiteral(
        "Pomoc (Alt+P, F1)\n"
        "Klawisze, gdy pole gracza nie jest aktywne:\n"
        "1, 2, 3, 4 \u2013 odrzuca wierzchnią kartę stosu,\n"
        "Ctrl+1 \u2026 Ctrl+4 \u2013 przenosi ją na pusty stos,\n"
        "5 \u2013 dokłada karty z talii,\n"
        "Ctrl+Z \u2013 cofa ostatnie odrzucenie lub przeniesienie od rozdania,\n"
        "F2 \u2013 po skończonej grze, którą dało się wygrać, pokazuje, jak to zrobić,\n"
        "H \u2013 podpowiedź: obwodzi kartę, którą warto teraz zagrać, i mówi, co z nią zrobić,\n"
        "F3 \u2013 statystyki rozegranych gier (także w polu gracza),\n"
        "Enter \u2013 naciska przycisk, który jest aktywny,\n"
        "Menu lub Shift+F10 \u2013 menu planszy (także prawy przycisk myszy\n"
        "na zielonym polu, poza stosami i talią)."));
    ui->btnKoniec->setToolTip(QStringLiteral("Koniec (Alt+K)"));

    // The board as a screen reader sees it.
    ui->PaintBox1->setAccessibleName(QStringLiteral("Stos 1"));
    ui->PaintBox2->setAccessibleName(QStringLiteral("Stos 2"));
    ui->PaintBox3->setAccessibleName(QStringLiteral("Stos 3"));
    ui->PaintBox4->setAccessibleName(QStringLiteral("Stos 4"));
    ui->PaintBox5->setAccessibleName(QStringLiteral("Talia"));
    ui->StaticText2->setProperty("accessibleHidden", true); // the score's name says it
    ui->Edit1->setAccessibleName(QStringLiteral("Gracz"));
    ui->StaticText1->setBuddy(ui->Edit1);
    // An invisible widget over the discard row gives a screen reader something to name and
    // describe; it lets mouse events through to the board. Its geometry is set once, which holds
    // because the window has a fixed size.
    m_magazyn = new QWidget(this);
    m_magazyn->setObjectName(QStringLiteral("Magazyn"));
    m_magazyn->setAccessibleName(QStringLiteral("Magazyn"));
    m_magazyn->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_magazyn->setGeometry(discardRow());
    m_scatter->setProperty("accessibleHidden", true);
    m_announcer = new Announcer(this);
    // Every pile gets its first description from the game just dealt.
    for (int k = 1; k <= 4; ++k)
        describe(columnArea(k), ColumnDescription(m_game.column(k)));
    describe(ui->PaintBox5, stockDescription());
    describe(m_magazyn, DiscardsDescription(m_game.Discards));
    showScore(ui->lblWynik->text());

    // With a screen reader the piles take the focus too, and every action is
    // answered in a sentence.
    connect(m_analysis, &DealAnalysis::changed, this, &TForm1::tellTheEnd);
    OnScreenReaderChange(this, [this](bool active) { screenReaderChanged(active); });
    // A screen reader already running at start is handled as if it had just started.
    if (ScreenReaderRunning())
        screenReaderChanged(true);
}

bool TForm1::timerRunning(int identifier) const
{
    // Any identifier other than 1 or 2 maps to 0, so the answer for it is false.
    return (identifier == 1 ? m_timer1 : identifier == 2 ? m_timer2 : 0) != 0;
}

void TForm1::FormCreate()
{
    setWindowTitle(QString::fromLatin1(ApplicationTitle));
    // The first deal's number is the time of day in ms.
    const std::uint32_t first = m_seams.seed ? *m_seams.seed : SeedRandomFromClock();
    // cdtInit must come before the deal, because the piles are laid out by CardWidth and
    // CardHeight.
    cdtInit(&CardWidth, &CardHeight);
    deal(first, nullptr);
    // Timer 1 ticks once a second: the score label and the stock's animation.
    m_timer1 = startTimer(1000);
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show that did not come from the window system runs this, so restoring a
    // minimised window does not reload the results or move the focus.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        // The design place, unless part of the window would lie off a small screen.
        KeepOnScreen(this);
        ui->btnKoniec->setFocus();
        if (ScreenReaderRunning())
            ui->PaintBox1->setFocus(); // Enter on the button that quits would end the game
        FormShow();
    }
}

void TForm1::FormShow()
{
    // The results and history files are chosen on show, not on construction. If an existing
    // results file fails to load, the method returns early, leaving Wyniki and the name box as
    // they were and setting no default player.
    ScoreFile = m_seams.scoreFile();
    FStatystyki->setHistoryFile(m_seams.historyFile ? m_seams.historyFile()
                                                    : HistoryFileBeside(ScoreFile));
    if (QFileInfo::exists(ScoreFile) && !Form2->LoadScores(ScoreFile))
        return;
    SetDefaultPlayer();
    ui->btnWynik->setEnabled(true);
    ui->Edit1->setEnabled(false);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

// The save comes first, so a refused close changes nothing. Then the game is recorded, and all
// background work is stopped before cdtTerm: the replay, the analysis, the hint and the
// winnable-deal search. The m_winRequest bump makes a late answer from that search look dropped.
// Timer 1 is killed and zeroed, so timerRunning(1) becomes false.
bool TForm1::FormClose()
{
    // When the results cannot be written the window stays open and the next
    // close tries again, unless the player chooses to end without this result.
    if (!saveScores() && !QuitWithoutSaving())
        return false;
    recordGame();
    endReplay();
    m_analysis->cancel();
    dropHint();
    ++m_winRequest;
    m_winnable->cancel();
    searchEnded();
    cdtTerm();
    killTimer(m_timer1);
    m_timer1 = 0;
    return true;
}

bool TForm1::QuitWithoutSaving()
{
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(ApplicationTitle),
                    QStringLiteral("Nie można zapisać wyników. Zakończyć grę bez zapisania "
                                   "wyniku tej gry?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Tak"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Nie"));
    // No is the default, so pressing Enter keeps the window open and the result unsaved for
    // another try.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TForm1::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), BoardGreen);
    FormPaint(painter);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TForm1::FormResize()
{
    // A resize can arrive before the layers exist (see setFixedSize in the constructor).
    if (m_scatter)
        m_scatter->setGeometry(rect());
    if (m_hintLayer)
        m_hintLayer->setGeometry(rect());
    update();
}

QRect TForm1::discardRow() const
{
    // This is a full-width band one card tall, with its top CardHeight + 44 above the bottom. For
    // example, with height 444 and a card height of 96, the top is at 444 − 140 = 304.
    return QRect(0, height() - (CardHeight + 44), width(), CardHeight);
}

void TForm1::FormPaint(QPainter &painter)
{
    const int y = discardRow().top();
    const Game::Pile &discards = shown().Discards;
    if (discards.empty())
        cdtDraw(&painter, 0, y, cdtEmptyDiscards, cdtBack, cdtGreen);
    // Each discard lies 16 px right of the one before it and overlaps it. With the width of 563,
    // index 35 (x = 560) is still drawn, and the loop stops at index 36 (x = 576).
    for (std::size_t i = 0; i < discards.size(); ++i) {
        const int x = 16 * static_cast<int>(i);
        if (x >= width())
            break; // beyond the window's edge
        cdtDraw(&painter, x, y, discards[i], cdtFaceUp, 0);
    }
}

PaintBox *TForm1::columnArea(int k) const
{
    PaintBox *const areas[] = {ui->PaintBox1, ui->PaintBox2, ui->PaintBox3, ui->PaintBox4};
    // k is clamped to 1..4: 0 gives PaintBox1 and 7 gives PaintBox4.
    return areas[qBound(1, k, 4) - 1];
}

void TForm1::paintColumn(int k, QPainter &p)
{
    const Game::Pile &column = shown().column(k);
    if (column.empty())
        cdtDraw(&p, 0, 0, cdtRing, cdtBack, cdtGreen);
    // Cards are drawn 32 px apart from the top down, each later card over the one before it; an
    // empty column shows the ring.
    for (std::size_t i = 0; i < column.size(); ++i)
        cdtDraw(&p, 0, 32 * static_cast<int>(i), column[i], cdtFaceUp, 0);
}

void TForm1::PaintBox5Paint(QPainter &p)
{
    const int n = static_cast<int>(shown().Stock.size());
    if (n == 0)
        cdtDraw(&p, 0, 0, cdtCross, cdtBack, cdtGreen);
    // The n backs are drawn one pixel further down and right each time. The animation frame goes
    // on top only while cards remain and a frame is set.
    for (int j = 0; j < n; ++j)
        cdtDraw(&p, j, j, StockBack, cdtBack, cdtGreen);
    if (n > 0 && m_stockFrame >= 0)
        cdtAnimate(&p, StockBack, n, n, m_stockFrame);
}

// The rules' redraw points become update requests of the areas concerned;
// an area changes size when its pile does, which erases what it no longer covers.

void TForm1::repaintWindow()
{
    // The scattered cards are cleared before the whole window is repainted.
    m_scatter->clear();
    update();
}

void TForm1::drawDiscardRow()
{
    const auto n = static_cast<int>(shown().Discards.size());
    QRect r = discardRow();
    // A card added: its own place; a card taken back: the row from its place on.
    if (n > 0 && n > m_discardsDrawn)
        r = QRect(16 * (n - 1), r.top(), CardWidth, CardHeight);
    else if (n > 0)
        r.setLeft(16 * (n - 1));
    // m_discardsDrawn remembers the count just drawn, so the next call can tell an added card from
    // one taken back.
    m_discardsDrawn = n;
    m_scatter->erase(r);
    update(r);
    describe(m_magazyn, DiscardsDescription(shown().Discards));
}

void TForm1::layoutBoard()
{
    placeAreas();
    // m_dealing is false outside a numbered deal, so the number and the "for a win" mark are
    // cleared and the stock's tip is refreshed.
    if (!m_dealing) { // piles set by hand: no number deals them
        m_dealNumber.reset();
        m_forAWin = false;
        if (m_analysis)
            updateStockTip();
    }
    // Hand-set piles (tests) count as a fresh deal too.
    if (m_analysis)
        m_analysis->setFirstPosition(m_game);
    if (m_hinter) {
        dropHint();
        m_hintsUsed = 0;
    }
}

// Every area is reset to one card's size; drawColumn and drawStock grow them later. Columns 2 to 4
// and the stock are placed one card width apart; PaintBox1 keeps the place the form gives it.
void TForm1::placeAreas()
{
    PaintBox *const areas[] = {ui->PaintBox1, ui->PaintBox2, ui->PaintBox3, ui->PaintBox4,
                               ui->PaintBox5};
    for (PaintBox *area : areas)
        area->resize(CardWidth, CardHeight);
    ui->PaintBox5->move(4 * CardWidth, 0);
    ui->PaintBox2->move(CardWidth, 0);
    ui->PaintBox3->move(2 * CardWidth, 0);
    ui->PaintBox4->move(3 * CardWidth, 0);
}

void TForm1::drawColumn(int k)
{
    const auto n = static_cast<int>(shown().column(k).size());
    PaintBox *area = columnArea(k);
    const QRect before = area->geometry();
    // The height grows with the card count, and an empty column is one card high. Erasing the
    // union of the old and new geometry clears the scattered cards over both.
    area->resize(area->width(), n > 0 ? n * CardHeight + 32 : CardHeight);
    m_scatter->erase(before | area->geometry());
    area->update();
    describe(area, ColumnDescription(shown().column(k)));
}

void TForm1::drawStock()
{
    const auto n = static_cast<int>(shown().Stock.size());
    // The frame is reset so that an old animation frame is not drawn over the changed stock.
    m_stockFrame = -1;
    const QRect before = ui->PaintBox5->geometry();
    // The extra n pixels each way hold the diagonal offset of the backs; for example, 10 cards
    // make the area 10 px wider and taller than one card.
    ui->PaintBox5->resize(n + CardWidth, n + CardHeight);
    m_scatter->erase(before | ui->PaintBox5->geometry());
    ui->PaintBox5->update();
    describe(ui->PaintBox5, stockDescription());
}

void TForm1::stockDealt()
{
    // The emptied stock shows its "X" and gives the results back at once.
    ui->btnWynik->setEnabled(m_game.Stock.empty());
}

void TForm1::timerEvent(QTimerEvent *event)
{
    // Ids other than the two window timers go to QWidget.
    if (event->timerId() == m_timer1)
        WMTimer(1);
    else if (event->timerId() == m_timer2)
        WMTimer(2);
    else
        QWidget::timerEvent(event);
}

void TForm1::WMTimer(int identifier)
{
    if (identifier == 1) {
        showScore(QString::number(m_game.Score));
        const auto n = static_cast<int>(m_game.Stock.size());
        if (n > 0 && !m_replay) {
            // Called with no painter, cdtAnimate only reports whether the frame exists. When it
            // does not, AnimFrame goes back to 0, so the animation starts over on the next tick.
            // Only the top card's rectangle is repainted.
            if (cdtAnimate(nullptr, StockBack, n, n, AnimFrame)) {
                m_stockFrame = AnimFrame;
                ++AnimFrame;
                ui->PaintBox5->update(QRect(n, n, CardWidth, CardHeight));
            } else {
                AnimFrame = 0;
            }
        }
    } else if (identifier == 2) {
        const int card = Random(52);
        // qMax keeps each range passed to Random at least 1.
        const int y = Random(qMax(1, frameGeometry().height()));
        const int x = Random(qMax(1, frameGeometry().width()));
        m_scatter->addCard(card, x, y);
    }
}

void TForm1::btnWynikClick()
{
    // The results window opens only once the save has succeeded.
    if (saveScores())
        Form2->ShowOver(this);
}

void TForm1::StatystykiClick()
{
    FStatystyki->ShowOver(this);
}

void TForm1::btnPomocClick()
{
    TFPomoc help(this);
    help.exec();
}

void TForm1::btnKoniecClick()
{
    // close() goes through closeEvent and FormClose, which may keep the window open.
    close();
}
