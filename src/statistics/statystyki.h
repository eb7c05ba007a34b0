// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The statistics window: how a player is doing, from the history of games.
// It also appends each game left to the history, and tells the player once
// a run when that fails.

#include "history.h"

#include <QFutureWatcher>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class TFStatystyki;
}
class QLabel;

class TFStatystyki : public QWidget
{
    Q_OBJECT

public:
    // What a read of the history on the worker thread brings back.
    struct Loaded {
        bool ok = true;
        QString error;
        HistoryFigures figures;
    };

    // Now: with its controls. Later: the controls are built when the window
    // is first shown (the main window does so: nothing of it shows at start).
    enum class Build { Now, Later };
    explicit TFStatystyki(QWidget *parent = nullptr, Build build = Build::Now);
    ~TFStatystyki() override;

    // The history file; the window reads it again when it is open.
    void setHistoryFile(const QString &file);
    QString historyFile() const { return m_file; }

    // Appends `game` to the history. When that fails, the first failure in
    // the run is shown in the error box, later ones are not; either way
    // the game goes on. The open window shows the new figures.
    bool Record(const GameRecord &game);

    // Shows the window: beside `mainWindow` the first time (inside the
    // screen), where it was left after that; it reads the history afresh.
    void ShowOver(QWidget *mainWindow);

    // The figures last read (on a worker thread: see `loaded`).
    const HistoryFigures &figures() const { return m_figures; }

    // Today, for the name of a history kept aside by "Wyzeruj"; tests set it.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

signals:
    void loaded();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    void reload();
    void readFinished();
    void showFigures();
    void btnCloseClick();
    void btnWyzerujClick();
    void setFigure(QLabel *label, const QString &value, const QString &meaning);

    std::unique_ptr<Ui::TFStatystyki> ui; // null until the controls are built
    QString m_file;
    HistoryFigures m_figures;
    QString m_readError;
    QFutureWatcher<Loaded> m_watcher;
    bool m_again = false; // read again once the read under way ends
    bool m_writeErrorShown = false;
    bool m_placed = false;
};
