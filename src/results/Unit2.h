// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The results window: the best-results table in its list box, merged and
// written to the results file on request.

#include "scoretable.h"

#include <QStringList>
#include <QWidget>

#include <memory>

namespace Ui {
class TForm2;
}

class TForm2 : public QWidget
{
    Q_OBJECT

public:
    // Now: with its controls. Later: the controls are built when the window
    // is first shown (the main window does so: nothing of it shows at start).
    enum class Build { Now, Later };
    explicit TForm2(QWidget *parent = nullptr, Build build = Build::Now);
    ~TForm2() override;

    // The table, highest first: the lines of the list box.
    QStringList items() const;

    // Appends the file's lines to the table as they stand. Returns false after
    // showing the error; the table then stays empty. Every merge reads the
    // file again before it may write.
    bool LoadScores(const QString &file);

    // Merges the result shown by `scoreText` under `nameBoxText` into the table
    // and what `file` holds now (another copy of the game may have written
    // it), and writes it to `file`. Returns false after showing the error.
    // `gameLine`, when given, is the line the same game added at its previous
    // merge, which this result replaces; it gets the line added now (see
    // MergeResult), so that one game leaves one line.
    bool SaveScores(const QString &file, const QString &scoreText, const QString &nameBoxText,
                    QString *gameLine = nullptr);

    // Shows the window: centred over `mainWindow` the first time, where it was
    // left after that. An open window stays where it is.
    void ShowOver(QWidget *mainWindow);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void btnCloseClick();
    void buildControls();
    void setItems(const QStringList &lines);
    void showItems();

    std::unique_ptr<Ui::TForm2> ui; // null until the controls are built
    QStringList m_items;
    bool m_listed = false; // the list box shows m_items
    ScoreFileSeen m_seen;  // the results file as this window last read or wrote it
    bool m_placed = false;
};
