// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit2.h"
#include "ui_Unit2.h"

#include "errorbox.h"
#include "forms.h"
#include "scoretable.h"

#include <QCollator>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace {

// Every line of the list is 20 pixels high (and asks for no width of its own).
class RowHeight : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {0, 20};
    }
};

} // namespace

TForm2::TForm2(QWidget *parent, Build build) : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // A screen reader presents it as the dialog it is.
    UseScreenReaderRoles();
    setProperty("accessibleRole", int(QAccessible::Dialog));
    if (build == Build::Now)
        buildControls();
}

TForm2::~TForm2() = default;

void TForm2::buildControls()
{
    if (ui)
        return;
    ui = std::make_unique<Ui::TForm2>();
    ui->setupUi(this);
    ui->LBox1->setItemDelegate(new RowHeight(ui->LBox1));
    ui->LBox1->setAccessibleName(QStringLiteral("Najlepsze wyniki"));
    UsePixelFonts(this);
    ClickFocusedButtonOnEnter(this);
    ui->btnClose->setFocus();
    connect(ui->btnClose, &QPushButton::clicked, this, &TForm2::btnCloseClick);
    showItems();
}

QStringList TForm2::items() const
{
    return m_items;
}

void TForm2::setItems(const QStringList &lines)
{
    m_items = lines;
    m_listed = false;
    if (isVisible())
        showItems();
}

void TForm2::showItems()
{
    if (!ui || m_listed)
        return;
    // In one insertion: item by item, a list of half a million lines took
    // a minute.
    ui->LBox1->clear();
    ui->LBox1->addItems(m_items);
    m_listed = true;
    // A screen reader reads the best lines as the list gets the focus.
    ui->LBox1->setAccessibleDescription(m_items.mid(0, 10).join(QStringLiteral(", ")));
}

void TForm2::showEvent(QShowEvent *event)
{
    showItems(); // a hidden window's list waits until it is shown
    QWidget::showEvent(event);
}

bool TForm2::LoadScores(const QString &file)
{
    QStringList lines;
    QString error;
    if (!LoadScoreFile(file, &lines, &error, &m_seen)) {
        ShowErrorBox(parentWidget(), error);
        return false;
    }
    setItems(items() + lines);
    return true;
}

bool TForm2::SaveScores(const QString &file, const QString &scoreText, const QString &nameBoxText,
                        QString *gameLine)
{
    const ResultEntry entry = MakeResultEntry(scoreText, RecordedName(nameBoxText));
    QStringList merged;
    QString error;
    const bool written = MergeScoreFile(file, items(), entry, &merged, &error, gameLine, &m_seen);
    setItems(merged);
    if (!written) {
        ShowErrorBox(parentWidget(), error);
        return false;
    }
    return true;
}

void TForm2::ShowOver(QWidget *mainWindow)
{
    buildControls();
    show();
    if (m_placed || !mainWindow)
        return;
    m_placed = true;
    // The design's 206 x 279 is the outer size; the frame is known once shown.
    const QSize outer(206, 279);
    resize(outer - (frameGeometry().size() - size()));
    CentreOver(this, mainWindow, outer);
}

void TForm2::keyPressEvent(QKeyEvent *event)
{
    // With a screen reader Escape closes it, as it closes any dialog.
    if (ScreenReaderRunning() && event->key() == Qt::Key_Escape &&
        event->modifiers() == Qt::NoModifier) {
        event->accept();
        btnCloseClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm2::btnCloseClick()
{
    hide();
}
