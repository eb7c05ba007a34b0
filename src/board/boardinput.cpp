// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's keys, what it tells a screen reader, and the replay of a
// winning line: the ways to play the board other than the mouse.
#include "board.h"
#include "ui_board.h"

#include "analysis.h"
#include "boardspeech.h"
#include "forms.h"
#include "replayview.h"
#include "scatterlayer.h"

#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include <utility>

// Setting a description tells a screen reader of the change.
void TForm1::describe(QWidget *area, const QString &description)
{
    if (area)
        area->setAccessibleDescription(description);
}

void TForm1::showScore(const QString &text)
{
    ui->lblWynik->setText(text);
    ui->lblWynik->setAccessibleName(QStringLiteral("Wynik: ") + text);
    describe(ui->lblWynik, text);
}

QList<QWidget *> TForm1::piles() const
{
    return {ui->PaintBox1, ui->PaintBox2, ui->PaintBox3, ui->PaintBox4, ui->PaintBox5, m_magazyn};
}

void TForm1::screenReaderChanged(bool active)
{
    const QList<QWidget *> areas = piles();
    QWidget *const focused = focusWidget();
    for (QWidget *area : areas)
        area->setFocusPolicy(active ? Qt::TabFocus : Qt::NoFocus);
    if (!active) {
        if (areas.contains(focused))
            ui->btnKoniec->setFocus();
        return;
    }
    // The piles first, then the buttons and the name box as before.
    const QList<QWidget *> order =
        areas + QList<QWidget *>{ui->btnKoniec, ui->btnPomoc, ui->btnWynik, ui->btnNowa, ui->Edit1};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    // Not the button that quits: a first Enter would end the program.
    if (m_shown && focused == ui->btnKoniec)
        ui->PaintBox1->setFocus();
}

void TForm1::say(const QString &sentence)
{
    // A screen reader says nothing of this window while the win message is
    // open: what happens then is said once it is closed.
    if (m_timer2 != 0 && !sentence.isEmpty())
        m_untold += (m_untold.isEmpty() ? QString() : QStringLiteral(" ")) + sentence;
    else
        m_announcer->say(sentence);
}

void TForm1::readBoard()
{
    const QString name = dealName();
    QString s = BoardSentence(m_game, name.isEmpty() ? QString() : name + u'.');
    if (m_analysis->state() == DealAnalysis::State::Done)
        s += u' ' + m_analysis->sentence();
    say(s);
}

void TForm1::pileKey(int pile, bool shift)
{
    if (pile == 4) {
        if (shift)
            say(QStringLiteral("Shift+Enter przenosi tylko karty ze stosów."));
        else
            PaintBox5Click();
    } else if (pile == 5) {
        say(QStringLiteral("Magazyn: %1.").arg(DiscardsDescription(m_game.Discards)));
    } else {
        columnMouseDown(pile + 1, shift ? Qt::RightButton : Qt::LeftButton);
    }
}

void TForm1::addBoardActions()
{
    using K = QKeySequence;
    addBoardAction(QStringLiteral("Nowa gra"), {K(Qt::ALT | Qt::Key_N)},
                   [this] { btnNowaClick(); });
    addBoardAction(QStringLiteral("Nowa gra do wygrania"), {K(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
                   [this] { newWinnableGame(); });
    addBoardAction(
        QStringLiteral("Zagraj to rozdanie jeszcze raz"), {K(Qt::CTRL | Qt::Key_R)},
        [this] { newGame(DealChoice::Again); }, [this] { return m_dealNumber.has_value(); });
    addBoardAction(QStringLiteral("Rozdanie o numerze\u2026"), {K(Qt::CTRL | Qt::Key_G)},
                   [this] { dealByNumber(); });
    addBoardSeparator();
    addBoardAction(QStringLiteral("Cofnij"), {K(Qt::CTRL | Qt::Key_Z)}, [this] { takeBack(); });
    addBoardAction(
        QStringLiteral("Podpowiedź"), {K(Qt::Key_H)}, [this] { askHint(); },
        [this] { return !m_replay; });
    addBoardAction(
        QStringLiteral("Pokaż, jak wygrać"), {K(Qt::Key_F2)}, [this] { showHowToWin(); },
        [this] { return canShowHowToWin(); });
    addBoardSeparator();
    addBoardAction(
        QStringLiteral("Wyniki"), {K(Qt::ALT | Qt::Key_W)}, [this] { btnWynikClick(); },
        [this] { return ui->btnWynik->isEnabled(); });
    addBoardAction(QStringLiteral("Statystyki"), {K(Qt::Key_F3)}, [this] { StatystykiClick(); });
    addBoardAction(QStringLiteral("Pomoc"), {K(Qt::Key_F1), K(Qt::ALT | Qt::Key_P)},
                   [this] { btnPomocClick(); });
    addBoardAction(QStringLiteral("Koniec"), {K(Qt::ALT | Qt::Key_K)},
                   [this] { btnKoniecClick(); });
}

QAction *TForm1::addBoardAction(const QString &text, const QList<QKeySequence> &keys,
                                std::function<void()> run, std::function<bool()> enabled)
{
    // The keys reach it through keyPressEvent (and the buttons' own Alt keys
    // through their buttons): it is put on no widget but its menu, so Qt's
    // shortcuts never see it and take no key from the name box or a button.
    auto *action = new QAction(text, this);
    action->setShortcuts(keys);
    if (keys.size() > 1) { // a menu shows the first key alone
        QStringList names;
        for (const QKeySequence &k : keys)
            names << k.toString(QKeySequence::NativeText);
        action->setText(text + u'\t' + names.join(QStringLiteral(", ")));
    }
    connect(action, &QAction::triggered, this, std::move(run));
    if (enabled)
        m_enabledWhen.emplace_back(action, std::move(enabled));
    m_boardActions.append(action);
    return action;
}

void TForm1::addBoardSeparator()
{
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    m_boardActions.append(separator);
}

void TForm1::updateBoardActions()
{
    for (const auto &[action, enabled] : m_enabledWhen)
        action->setEnabled(enabled());
}

QAction *TForm1::actionForKey(const QKeySequence &key) const
{
    for (QAction *action : m_boardActions) {
        if (action->shortcuts().contains(key))
            return action;
    }
    return nullptr;
}

QMenu *TForm1::boardMenu()
{
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_menu->setObjectName(QStringLiteral("BoardMenu"));
        m_readBoard = m_menu->addAction(QStringLiteral("Czytaj stół\t0"), this, &TForm1::readBoard);
        m_menu->addActions(m_boardActions);
    }
    m_readBoard->setVisible(ScreenReaderRunning());
    updateBoardActions();
    return m_menu;
}

void TForm1::popUpBoardMenu(const QPoint &globalPos)
{
    boardMenu()->popup(globalPos);
}

void TForm1::contextMenuEvent(QContextMenuEvent *event)
{
    // A right click on a column is a move and on the stock nothing: the menu
    // opens from the green, the discard row and the panel beside its
    // controls, and from the keyboard wherever the focus is.
    if (event->reason() == QContextMenuEvent::Mouse) {
        QWidget *at = childAt(event->pos());
        if (at && at != ui->Panel1) {
            QWidget::contextMenuEvent(event);
            return;
        }
    }
    popUpBoardMenu(event->globalPos());
    event->accept();
}

void TForm1::takeBack()
{
    const Game before = snapshot();
    if (m_game.TakeBack()) {
        ++m_takeBacks;
        gameChanged();
        say(ChangeSentence(before, m_game, true));
    } else {
        say(QStringLiteral("Nie ma czego cofnąć od ostatniego rozdania."));
    }
}

bool TForm1::canShowHowToWin() const
{
    return !m_replay && m_analysis->state() == DealAnalysis::State::Done &&
           m_analysis->verdict().outcome == Verdict::Won;
}

void TForm1::showHowToWin()
{
    if (!startReplay())
        say(m_analysis->whyNoReplay());
}

void TForm1::tellTheEnd()
{
    const DealAnalysis::State state = m_analysis->state();
    const auto told = static_cast<DealAnalysis::State>(m_toldState);
    QString s;
    if (state != DealAnalysis::State::None && told == DealAnalysis::State::None)
        s = QStringLiteral("Koniec gry, wynik %1.").arg(m_game.Score);
    if (state == DealAnalysis::State::Done)
        s += (s.isEmpty() ? QString() : QStringLiteral(" ")) + m_analysis->sentence();
    m_toldState = static_cast<int>(state);
    if (!m_replay)
        say(s);
}

void TForm1::keyPressEvent(QKeyEvent *event)
{
    // F2 shows how a deal that could have been won is won.
    // Pressed when it cannot, it says why.
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (!repeated(event))
            showHowToWin();
        return;
    }
    // Keys reach the board from its buttons and panel, never while the name
    // box has the focus or a modal box is open; a held key acts once.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // A pile with the focus (only with a screen reader): the arrows move
    // between the piles, Enter is a left click and Shift+Enter a right one.
    const int pile = static_cast<int>(piles().indexOf(focusWidget()));
    const bool arrow =
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (pile >= 0 && ((arrow && mods == Qt::NoModifier) ||
                      (enter && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)))) {
        event->accept();
        const int last = static_cast<int>(piles().size()) - 1;
        if (key == Qt::Key_Left)
            piles().value(qMax(0, pile - 1))->setFocus(Qt::TabFocusReason);
        else if (key == Qt::Key_Right)
            piles().value(qMin(last, pile + 1))->setFocus(Qt::TabFocusReason);
        else if (key == Qt::Key_Home)
            piles().value(0)->setFocus(Qt::TabFocusReason);
        else if (key == Qt::Key_End)
            piles().value(last)->setFocus(Qt::TabFocusReason);
        else if (!repeated(event))
            pileKey(pile, mods == Qt::ShiftModifier);
        return;
    }
    // The board's actions by their keys: F1 from the name box too, the
    // others (Ctrl+Z among them) only from elsewhere.
    const QKeySequence combination(QKeyCombination(mods, Qt::Key(key)));
    const bool functionKey = key >= Qt::Key_F1 && key <= Qt::Key_F35;
    const bool menuKey = key == Qt::Key_F10 && mods == Qt::ShiftModifier;
    if (QAction *action = actionForKey(combination);
        (action || menuKey) && ((action && functionKey) || !ui->Edit1->hasFocus())) {
        event->accept();
        if (repeated(event))
            return;
        if (menuKey) {
            QWidget *at = focusWidget() ? focusWidget() : this;
            popUpBoardMenu(at->mapToGlobal(at->rect().center()));
            return;
        }
        updateBoardActions();
        if (action->isEnabled())
            action->trigger();
        return;
    }
    const bool column = key >= Qt::Key_1 && key <= Qt::Key_4;
    const bool ours = ((column || key == Qt::Key_5) && mods == Qt::NoModifier) ||
                      (column && mods == Qt::ControlModifier) ||
                      (key == Qt::Key_0 && mods == Qt::NoModifier);
    if (!ours || ui->Edit1->hasFocus()) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (repeated(event))
        return;
    if (key == Qt::Key_0) {
        readBoard();
    } else if (key == Qt::Key_5) {
        PaintBox5Click();
    } else {
        columnMouseDown(key - Qt::Key_0,
                        mods == Qt::ControlModifier ? Qt::RightButton : Qt::LeftButton);
    }
}

void TForm1::keyReleaseEvent(QKeyEvent *event)
{
    m_releasedScanCode = event->nativeScanCode();
    m_releasedAt = event->timestamp();
    QWidget::keyReleaseEvent(event);
}

// A key event passed on by the accessibility bridge (a screen reader is
// running) comes without its moment, timestamp 0: two quick presses of one
// key would look like a repeat, so only events that carry a moment are told
// apart by it.
bool TForm1::repeated(const QKeyEvent *event) const
{
    return event->isAutoRepeat() ||
           (event->nativeScanCode() != 0 && event->nativeScanCode() == m_releasedScanCode &&
            event->timestamp() != 0 && event->timestamp() == m_releasedAt);
}

bool TForm1::startReplay()
{
    if (m_replay || m_analysis->state() != DealAnalysis::State::Done ||
        m_analysis->verdict().outcome != Verdict::Won)
        return false;
    m_replayView = std::make_unique<ReplayView>(this);
    m_replay = std::make_unique<Game>(m_analysis->firstPosition());
    m_replay->setView(m_replayView.get());
    m_replayStep = 0;
    m_endingKey = 0;
    dropHint();
    m_scatter->hide();
    qApp->installEventFilter(this);
    m_replay->RedrawAll();
    m_replayTimer.start();
    say(QStringLiteral("Pokaz wygranej od pierwszego rozdania; każdy klawisz go kończy."));
    return true;
}

void TForm1::replayStep()
{
    const std::vector<Action> &line = m_analysis->verdict().winningLine;
    if (m_replayStep < line.size()) {
        Game before = *m_replay;
        before.setView(nullptr);
        Apply(*m_replay, line[m_replayStep]);
        say(ChangeSentence(before, *m_replay));
    } else if (m_replayStep >= line.size() + 3) // the won board stays a moment
        endReplay();
    ++m_replayStep;
}

void TForm1::endReplay()
{
    if (!m_replay)
        return;
    m_replayTimer.stop();
    m_replay.reset();
    stopFiltering();
    // The game as it was: the same drawing, none of the rules' state touched,
    // and the cards scattered by a win where they lay.
    placeAreas();
    drawStock();
    for (int k = 1; k <= 4; ++k)
        drawColumn(k);
    drawDiscardRow();
    m_scatter->show();
    update();
    say(QStringLiteral("Koniec pokazu."));
}

void TForm1::stopFiltering()
{
    if (!m_replay && m_endingKey == 0)
        qApp->removeEventFilter(this);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // During a replay any key or mouse press ends it, and does nothing else.
    // A key pressed with the one that ended it does nothing either while that
    // one is held (Alt+P: the Alt ends the replay, the P opens no help), nor
    // does a button's shortcut.
    const QEvent::Type t = event->type();
    const bool key =
        t == QEvent::KeyPress || t == QEvent::ShortcutOverride || t == QEvent::Shortcut;
    if (m_replay && (key || t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick)) {
        if (t == QEvent::KeyPress || t == QEvent::ShortcutOverride)
            m_endingKey = static_cast<QKeyEvent *>(event)->key();
        event->accept(); // a shortcut overridden: the key comes as a key press, eaten here
        endReplay();
        return true;
    }
    if (!m_replay && m_endingKey != 0) {
        if (key) {
            event->accept();
            return true;
        }
        const auto *released = t == QEvent::KeyRelease ? static_cast<QKeyEvent *>(event) : nullptr;
        const bool letGo = released && released->key() == m_endingKey && !released->isAutoRepeat();
        if (letGo || t == QEvent::WindowDeactivate) {
            m_endingKey = 0;
            stopFiltering();
        }
    }
    return QWidget::eventFilter(watched, event);
}

TForm1::~TForm1() = default;
