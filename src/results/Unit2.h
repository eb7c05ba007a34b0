#pragma once

// The results window: the best-results table in its list box, merged and
// written to the results file on request.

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
    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

    QStringList items() const;

    // Appends the file's lines to the table as they stand. Returns false after
    // showing the error; the table then stays empty. Every merge reads the
    // file again before it may write.
    bool LoadScores(const QString &file);

    // Merges the result shown by `scoreText` under `nameBoxText` into the table
    // and what `file` holds now (another copy of the game may have written
    // it), and writes it to `file`. Returns false after showing the error.
    bool SaveScores(const QString &file, const QString &scoreText, const QString &nameBoxText);

    // Shows the window: centred over `mainWindow` the first time, where it was
    // left after that. An open window stays where it is.
    void ShowOver(QWidget *mainWindow);

private:
    void btnCloseClick();
    void setItems(const QStringList &lines);

    std::unique_ptr<Ui::TForm2> ui;
    bool m_placed = false;
};
