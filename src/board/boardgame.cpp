// SPDX-License-Identifier: GPL-3.0-or-later
// The life of one game: dealt, played with the mouse, won, saved and kept in the history.
#include "board.h"
#include "ui_board.h"

#include "Unit2.h"
#include "analysis.h"
#include "boardspeech.h"
#include "cards.h"
#include "dealnumber.h"
#include "errorbox.h"
#include "hintworker.h"
#include "scatterlayer.h"
#include "statystyki.h"
#include "winnabledeal.h"

#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QScreen>

#include <utility>

namespace {

// A message box with an OK button and no icon, centred on the screen. A
// message box only knows its size once its show event has laid it out,
// after Qt's own centring: it is centred again then, before it is mapped.
class ScreenCentredBox : public QMessageBox
{
public:
    ScreenCentredBox(const QString &title, const QString &text)
        : QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok)
    {}

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        if (QScreen *s = screen()) {
            QRect outer(QPoint(), frameGeometry().size());
            outer.moveCenter(s->availableGeometry().center());
            move(outer.topLeft());
        }
    }
};

} // namespace

bool TForm1::saveScores()
{
    // The game's score as it stands: the label, refreshed once a second, is
    // brought up to date first.
    showScore(QString::number(m_game.Score));
    return Form2->SaveScores(ScoreFile, ui->lblWynik->text(), ui->Edit1->text(), &m_resultLine);
}

Game TForm1::snapshot() const
{
    Game copy = m_game;
    copy.setView(nullptr);
    return copy;
}

void TForm1::columnMouseDown(int k, Qt::MouseButton button)
{
    const Game before = snapshot();
    switch (button) {
    case Qt::LeftButton:
        m_game.ThrowOut(k);
        break;
    case Qt::RightButton:
        m_game.MoveToEmptyColumn(k);
        break;
    case Qt::MiddleButton:
        m_game.LookAt(k);
        break;
    default:
        break;
    }
    noteAction(before);
    gameChanged();
    if (button == Qt::MiddleButton || m_game.Score == 48)
        return; // the last throw-out was told before the win message
    const QString done = ChangeSentence(before, m_game);
    if (!done.isEmpty())
        say(done);
    else
        say(button == Qt::LeftButton ? WhyNotThrownOut(before, k) : WhyNotMoved(before, k));
}

void TForm1::PaintBox5Click()
{
    const Game before = snapshot();
    m_game.Deal();
    noteAction(before);
    gameChanged();
    const QString done = ChangeSentence(before, m_game);
    say(done.isEmpty() ? WhyNotDealt(before) : done);
}

void TForm1::gameChanged()
{
    // The hint stays for as long as the board does not change.
    if (!SamePiles(m_game, m_hinter->asked()))
        dropHint();
    m_analysis->gameChanged(m_game);
    updateStockTip();
}

void TForm1::updateStockTip()
{
    // The deal's number first, then what the analysis says of it.
    QStringList lines;
    if (searchingForAWin())
        lines << QStringLiteral("Szukam rozdania do wygrania\u2026");
    if (const QString name = dealName(); !name.isEmpty())
        lines << name;
    if (const QString analysis = m_analysis->toolTip(m_game.Score); !analysis.isEmpty())
        lines << analysis;
    ui->PaintBox5->setToolTip(lines.join(u'\n'));
}

QString TForm1::dealName() const
{
    if (!m_dealNumber)
        return QString();
    return QStringLiteral("Rozdanie nr %1").arg(*m_dealNumber) +
           (m_forAWin ? QStringLiteral(" (do wygrania)") : QString());
}

QString TForm1::stockDescription() const
{
    const QString name = dealName();
    return StockDescription(shown().Stock) +
           (name.isEmpty() ? QString() : QStringLiteral(". ") + name + u'.');
}

void TForm1::gameWon()
{
    m_played = true;
    recordGame(); // the moment the 48th card goes, before the message
    // What the board holds while the message is open, and the card that won.
    for (int k = 1; k <= 4; ++k)
        describe(columnArea(k), ColumnDescription(m_game.column(k)));
    m_timer2 = startTimer(100);
    say(ThrownOutSentence(m_game.Discards.back(), m_game.Score));
    QMessageBox box(QMessageBox::NoIcon, windowTitle(),
                    QStringLiteral("Gratulacje! Wygrana z kompletem punktów!"), QMessageBox::Ok,
                    this);
    box.exec();
    killTimer(m_timer2);
    m_timer2 = 0;
    say(std::exchange(m_untold, QString()));
    m_scatter->settle(); // the columns drawn next lie over the scattered cards
}

void TForm1::SetDefaultPlayer()
{
    const QTime now = m_seams.clock();
    ui->Edit1->setText(QStringLiteral("Vav") + QString::number(now.minute()));
}

void TForm1::btnNowaClick()
{
    newGame(DealChoice::Next);
}

bool TForm1::nameMissing()
{
    if (!ui->Edit1->text().isEmpty())
        return false;
    ScreenCentredBox box(QString::fromLatin1(ApplicationTitle),
                         QStringLiteral("Brakuje mi nazwiska gracza. Uzupełnij proszę!"));
    box.exec();
    return true;
}

bool TForm1::newGame(DealChoice choice, std::uint32_t number, const Verdict *proof)
{
    // Any new game drops a search for a winnable deal.
    ++m_winRequest;
    m_winnable->cancel();
    searchEnded();
    if (choice == DealChoice::Again && !m_dealNumber)
        return false;
    if (nameMissing() || !saveScores())
        return false;
    recordGame();
    m_resultLine.clear(); // the next game's first merge adds a line of its own
    SetDefaultPlayer();
    ui->Edit1->setEnabled(true);
    ui->btnWynik->setEnabled(true);
    endReplay();
    switch (choice) {
    case DealChoice::Next:
        deal(m_nextNumber, nullptr);
        break;
    case DealChoice::Again:
        deal(*m_dealNumber, nullptr);
        break;
    case DealChoice::Numbered:
        deal(number, nullptr);
        break;
    case DealChoice::ForAWin:
        deal(number, proof);
        say(dealName() + u'.'); // the search was told; now what it found
        break;
    }
    return true;
}

void TForm1::deal(std::uint32_t number, const Verdict *proof)
{
    // The number alone makes the deal; the next one is drawn at once, so
    // that what else draws from the generator meanwhile (the cards scattered
    // after a win) does not change it.
    SeedRandom(number);
    m_dealNumber = number;
    m_forAWin = proof != nullptr;
    m_dealing = true;
    m_game.NewGame();
    startCounting();
    m_dealing = false;
    m_nextNumber = RandomNumber();
    if (proof)
        m_analysis->setKnownVerdict(*proof);
    updateStockTip();
}

void TForm1::newWinnableGame()
{
    if (nameMissing())
        return;
    m_winnable->start(m_nextNumber);
    ++m_winRequest;
    setCursor(Qt::BusyCursor); // the board is still to be played meanwhile
    updateStockTip();
    say(QStringLiteral("Szukam rozdania do wygrania\u2026"));
}

bool TForm1::searchingForAWin() const
{
    return m_winnable && m_winnable->searching();
}

void TForm1::searchEnded()
{
    unsetCursor();
    updateStockTip();
}

void TForm1::winnableFound(int request, std::uint32_t number, const Verdict &proof)
{
    if (request != m_winRequest)
        return; // dropped meanwhile
    // Never under an open box (the win message, help): once it is closed.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(
            100, this, [this, request, number, proof] { winnableFound(request, number, proof); });
        return;
    }
    searchEnded();
    newGame(DealChoice::ForAWin, number, &proof);
}

void TForm1::winnableNotFound(int request)
{
    if (request != m_winRequest)
        return;
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(100, this, [this, request] { winnableNotFound(request); });
        return;
    }
    searchEnded();
    QMessageBox box(QMessageBox::NoIcon, windowTitle(),
                    QStringLiteral("Nie udało się w kilka sekund znaleźć rozdania do wygrania. "
                                   "Rozdaję zwykłą nową grę."),
                    QMessageBox::Ok, this);
    box.exec();
    if (request == m_winRequest)
        newGame(DealChoice::Next);
}

void TForm1::dealByNumber()
{
    DealNumberDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        newGame(DealChoice::Numbered, dialog.number());
}

void TForm1::noteAction(const Game &before)
{
    if (!SamePiles(before, m_game))
        m_played = true;
}

void TForm1::startCounting()
{
    m_played = false;
    m_recorded = false;
    m_takeBacks = 0;
    m_hintsUsed = 0;
}

void TForm1::recordGame()
{
    if (!m_played || m_recorded)
        return;
    m_recorded = true;
    GameRecord game;
    game.when = HistoryTime(QDateTime::currentDateTime());
    game.deal = m_dealNumber.value_or(0); // piles set by hand (tests) have none
    game.dealtWinnable = m_forAWin;
    game.score = m_game.Score;
    game.takeBacks = m_takeBacks;
    game.hints = m_hintsUsed;
    // The deal's best score, where the analysis has settled it.
    const Verdict &verdict = m_analysis->verdict();
    if (m_game.Score == 48 || m_forAWin)
        game.best = 48;
    else if (m_analysis->state() == DealAnalysis::State::Done && verdict.outcome == Verdict::Won)
        game.best = 48;
    else if (m_analysis->state() == DealAnalysis::State::Done && verdict.outcome == Verdict::Lost &&
             verdict.lowest == verdict.highest)
        game.best = verdict.highest;
    FStatystyki->Record(game);
}
