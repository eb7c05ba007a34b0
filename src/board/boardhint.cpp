// SPDX-License-Identifier: GPL-3.0-or-later
// The hint: asked for, worked out off the window's thread, shown around its card and said.
#include "board.h"
#include "ui_board.h"

#include "boardspeech.h"
#include "hintlayer.h"
#include "hintworker.h"

#include <QToolTip>

// When the board differs from the one the last hint was asked for, the hint is not yet counted, so
// asking again on an unchanged board adds to the count once. The board goes to the worker as a
// snapshot without a view, and the wait timer starts only if the worker is still busy and the
// timer is not already running.
void TForm1::askHint()
{
    if (m_replay)
        return;
    if (!SamePiles(m_game, m_hinter->asked()))
        m_hintCounted = false;
    m_hinter->ask(snapshot());
    if (m_hinter->working() && !m_hintWait.isActive())
        m_hintWait.start();
}

void TForm1::hintWaiting()
{
    // The waiting tip shows for up to ten seconds only while the worker is still busy.
    if (m_hinter->working())
        QToolTip::showText(mapToGlobal(QPoint(2 * CardWidth, CardHeight / 2)),
                           QStringLiteral("Sprawdzam\u2026"), this, QRect(), 10'000);
}

QRect TForm1::hintTarget(const std::optional<Action> &hint) const
{
    if (!hint)
        return QRect();
    if (hint->kind == Action::Deal)
        return ui->PaintBox5->geometry();
    // Column cards lie 32 pixels apart, so with three cards the top card starts 64 pixels down. An
    // empty column gives n − 1 = −1, which is clamped to the first slot.
    const int n = static_cast<int>(m_game.column(hint->column).size());
    const QRect area = columnArea(hint->column)->geometry();
    return QRect(area.left(), area.top() + 32 * qMax(0, n - 1), CardWidth, CardHeight);
}

void TForm1::hintReady(const std::optional<Action> &hint)
{
    m_hintWait.stop();
    if (m_replay || !SamePiles(m_game, m_hinter->asked()))
        return; // a hint for a board gone by
    // Each board's hint adds to the count once, however often it is shown.
    if (!m_hintCounted) {
        m_hintCounted = true;
        ++m_hintsUsed;
    }
    const QRect target = hintTarget(hint);
    // The panel is raised after the layer, so its controls stay above the highlight.
    m_hintLayer->raise();
    ui->Panel1->raise();
    m_hintLayer->showAround(target);
    const QString sentence = HintSentence(m_game, hint);
    // With no card to point at, the tip goes to the fixed spot that the waiting tip uses;
    // otherwise it goes 4 pixels below the target's bottom-left corner.
    const QPoint at = target.isEmpty() ? QPoint(2 * CardWidth, CardHeight / 2)
                                       : target.bottomLeft() + QPoint(0, 4);
    QToolTip::showText(mapToGlobal(at), sentence, this, QRect(), HintLayer::ShownFor);
    say(sentence);
}

void TForm1::dropHint()
{
    m_hinter->drop();
    m_hintWait.stop();
    m_hintLayer->hideNow();
    // Only a tip carrying the hint's prefix or the waiting text is hidden, so other tips stay.
    const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
    if (tip.startsWith(QStringLiteral("Podpowiedź: ")) || tip == QStringLiteral("Sprawdzam\u2026"))
        QToolTip::hideText();
}
