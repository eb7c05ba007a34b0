// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The help window: the rules in Polish, opened modally from the main window.

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class TFPomoc;
}
class QKeyEvent;

class TFPomoc : public QDialog
{
    Q_OBJECT

public:
    explicit TFPomoc(QWidget *parent = nullptr);
    ~TFPomoc() override;

    // The text the memo starts with, one entry per line.
    static QStringList HelpLines();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bitZamknijClick();
    bool FormKeyDown(QKeyEvent *event);

    std::unique_ptr<Ui::TFPomoc> ui;
};
