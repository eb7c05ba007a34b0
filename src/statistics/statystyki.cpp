// SPDX-License-Identifier: GPL-3.0-or-later
#include "statystyki.h"
#include "ui_statystyki.h"

#include "errorbox.h"
#include "figuretext.h"
#include "forms.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QtConcurrent>

namespace {

// Runs on a worker thread. ReadHistoryFile empties the history before reading, so a failed read
// still yields the all-zero figures of no games.
TFStatystyki::Loaded readFigures(const QString &file)
{
    TFStatystyki::Loaded loaded;
    HistoryRead history;
    loaded.ok = ReadHistoryFile(file, &history, &loaded.error);
    loaded.figures = FiguresOf(history);
    return loaded;
}

// The outer size of the design.
const QSize Outer(300, 420);

} // namespace

// With any other build mode, the controls wait until buildControls is first reached through
// ShowOver or showEvent.
TFStatystyki::TFStatystyki(QWidget *parent, Build build) : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    UseScreenReaderRoles();
    setProperty("accessibleRole", int(QAccessible::Dialog));
    // The watcher is connected before any reload, so no finished read is missed.
    connect(&m_watcher, &QFutureWatcher<Loaded>::finished, this, &TFStatystyki::readFinished);
    if (build == Build::Now)
        buildControls();
}

TFStatystyki::~TFStatystyki()
{
    // A read still under way is waited for, so the watcher is not destroyed while its future runs.
    m_watcher.waitForFinished();
}

void TFStatystyki::buildControls()
{
    // The constructor, ShowOver and showEvent all call this, and only the first call builds
    // anything.
    if (ui)
        return;
    ui = std::make_unique<Ui::TFStatystyki>();
    {
        PixelFontScope pixelFonts;
        ui->setupUi(this);
    }
    UsePixelFonts(this);
    ClickFocusedButtonOnEnter(this);
    // Each figure is named after its caption, which a screen reader then
    // leaves out.
    for (QLabel *caption : findChildren<QLabel *>()) {
        // A caption "capX" pairs with the figure "lblX", so mid(3) strips "cap". Each such caption
        // needs its lbl partner, or figure is null.
        if (!caption->objectName().startsWith(u"cap"))
            continue;
        caption->setProperty("accessibleHidden", true);
        auto *figure = findChild<QLabel *>(QStringLiteral("lbl") + caption->objectName().mid(3));
        // The name is the caption without its last character.
        figure->setAccessibleName(caption->text().chopped(1));
    }
    // This label has no caption, so it is named here directly.
    ui->lblPominiete->setAccessibleName(QStringLiteral("Pominięte wiersze"));
    ui->btnClose->setFocus();
    connect(ui->btnClose, &QPushButton::clicked, this, &TFStatystyki::btnCloseClick);
    connect(ui->btnWyzeruj, &QPushButton::clicked, this, &TFStatystyki::btnWyzerujClick);
    // The held figures, all zero until a read finishes, fill the labels right away.
    showFigures();
}

void TFStatystyki::setHistoryFile(const QString &file)
{
    // A hidden window does not read now; ShowOver reads the new file when it is shown.
    m_file = file;
    if (isVisible())
        reload();
}

bool TFStatystyki::Record(const GameRecord &game)
{
    QString error;
    const bool written = AppendHistory(m_file, game, &error);
    // The error box appears at most once per window. Later failures only return false.
    if (!written && !m_writeErrorShown) {
        m_writeErrorShown = true;
        ShowErrorBox(parentWidget(), error);
    }
    // An open window re-reads, so the new game shows at once.
    if (isVisible())
        reload();
    return written;
}

void TFStatystyki::ShowOver(QWidget *mainWindow)
{
    buildControls();
    show();
    // Each showing re-reads, since the file may have changed while the window was hidden.
    reload();
    // Placement beside the main window happens only on the first showing with one. Later showings
    // keep their place and are only kept on screen.
    if (m_placed || !mainWindow) {
        KeepOnScreen(this);
        return;
    }
    m_placed = true;
    // Outer is the frame size, so the frame margins are taken off to get the client size.
    resize(Outer - (frameGeometry().size() - size()));
    // Beside the board, right of it, else left of it; inside the screen.
    const QRect main = mainWindow->frameGeometry();
    // The window goes right of the main window, vertically centred on it.
    QRect outer(QPoint(main.right() + 1, main.center().y() - Outer.height() / 2), Outer);
    const QRect area = AvailableArea(mainWindow);
    // If it would cross the available area's right edge, it moves to the left side instead. An
    // empty area leaves it unconstrained.
    if (!area.isEmpty() && outer.right() > area.right())
        outer.moveRight(main.left() - 1);
    move(area.isEmpty() ? outer.topLeft() : PlaceInside(outer, area));
}

void TFStatystyki::showEvent(QShowEvent *event)
{
    buildControls();
    QWidget::showEvent(event);
}

void TFStatystyki::reload()
{
    // Only one read runs at a time. A request during one only marks that another read is needed.
    if (m_watcher.isRunning()) {
        m_again = true; // what the read under way found may be old already
        return;
    }
    m_again = false;
    m_watcher.setFuture(QtConcurrent::run(readFigures, m_file));
}

void TFStatystyki::readFinished()
{
    // The stale read's result is dropped and a fresh read started, so only the latest read reaches
    // the labels.
    if (m_again) {
        reload();
        return;
    }
    const Loaded read = m_watcher.result();
    m_figures = read.figures;
    m_readError = read.ok ? QString() : read.error;
    showFigures();
    emit loaded();
}

void TFStatystyki::setFigure(QLabel *label, const QString &value, const QString &meaning)
{
    const QString description = value + QStringLiteral(". ") + meaning;
    label->setText(value);
    // The text is always set. The description and its event change only when the text changed, so
    // screen readers are not told twice.
    if (label->accessibleDescription() == description)
        return;
    label->setAccessibleDescription(description);
    QAccessibleEvent changed(label, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void TFStatystyki::showFigures()
{
    if (!ui)
        return;
    const HistoryFigures &f = m_figures;
    // The dash stands for the average and the best score, which have no value without games.
    const QString none = QStringLiteral("–");
    setFigure(ui->lblRozegrane, PolishNumber(f.games), QStringLiteral("Gry zapisane w historii."));
    QString wins = PolishNumber(f.wins);
    // For example, 3 wins of 8 games read "3 (37,5%)".
    if (f.games > 0)
        wins += QStringLiteral(" (%1%)").arg(PolishDecimal(100.0 * f.wins / f.games));
    setFigure(ui->lblWygrane, wins,
              QStringLiteral("Gry wygrane z kompletem punktów i ich udział wśród rozegranych."));
    // For example, a score sum of 100 over 3 games reads "33,3".
    setFigure(ui->lblSredni, f.games > 0 ? PolishDecimal(double(f.scoreSum) / f.games) : none,
              QStringLiteral("Średnia liczba odrzuconych kart na grę."));
    setFigure(ui->lblNajlepszy, f.bestScore >= 0 ? PolishNumber(f.bestScore) : none,
              QStringLiteral("Najwyższy wynik spośród rozegranych gier."));
    setFigure(ui->lblSeria, PolishGames(f.currentStreak),
              QStringLiteral("Wygrane jedna po drugiej aż do ostatniej gry."));
    setFigure(ui->lblNajdluzsza, PolishGames(f.longestStreak),
              QStringLiteral("Najwięcej wygranych jedna po drugiej."));
    setFigure(ui->lblDoWygrania, PolishNumber(f.winnableDeals),
              QStringLiteral("Rozegrane rozdania, które dało się wygrać, o ile analiza to "
                             "ustaliła."));
    setFigure(ui->lblWygraneZNich, PolishNumber(f.winnableWon),
              QStringLiteral("Ile z rozdań do wygrania wygrano."));
    ui->Chart->setScores(f.scores);

    // A read error takes the place of the skipped-lines count, and an empty note hides the label.
    QString note = m_readError.isEmpty() ? QString() : m_readError + u'.';
    // For example, 3 skipped lines read "Pominięto 3 nieczytelne wiersze historii.".
    if (m_readError.isEmpty() && f.skipped > 0)
        note = QStringLiteral("Pominięto %1 %2 historii.")
                   .arg(PolishNumber(f.skipped))
                   .arg(PolishPlural(f.skipped, QStringLiteral("nieczytelny wiersz"),
                                     QStringLiteral("nieczytelne wiersze"),
                                     QStringLiteral("nieczytelnych wierszy")));
    ui->lblPominiete->setText(note);
    ui->lblPominiete->setAccessibleDescription(note);
    ui->lblPominiete->setVisible(!note.isEmpty());
}

void TFStatystyki::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Escape closes the window, and Escape with modifiers goes to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        btnCloseClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFStatystyki::btnCloseClick()
{
    // Hiding keeps the window and its figures for the next ShowOver.
    hide();
}

void TFStatystyki::btnWyzerujClick()
{
    QMessageBox ask(QMessageBox::Question, QString::fromLatin1(ApplicationTitle),
                    QStringLiteral("Wyzerować statystyki? Tego nie można cofnąć."),
                    QMessageBox::Yes | QMessageBox::No, this);
    ask.button(QMessageBox::Yes)->setText(QStringLiteral("&Tak"));
    ask.button(QMessageBox::No)->setText(QStringLiteral("&Nie"));
    // No is the default button, so pressing Enter does not reset.
    ask.setDefaultButton(QMessageBox::No);
    if (ask.exec() != QMessageBox::Yes)
        return;
    QString archived;
    QString error;
    if (!ResetHistory(m_file, today(), &archived, &error))
        ShowErrorBox(this, error);
    // The window re-reads either way: after a rename the file is gone and the figures are empty,
    // and after a failure the old history reads as before.
    reload();
}
