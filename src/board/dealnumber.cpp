// SPDX-License-Identifier: GPL-3.0-or-later
#include "dealnumber.h"

#include "errorbox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

// The OK button is wired to the overridden accept, so every OK goes through parse first. Only the
// error label and the line edit are kept as members, since only accept changes them after
// construction.
DealNumberDialog::DealNumberDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DealNumberDialog"));
    setWindowTitle(QString::fromLatin1(ApplicationTitle));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Numer rozdania (0\u20134294967295):"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("DealNumber"));
    // Twenty characters is enough for any digit string that toULongLong can read. parse then
    // rejects anything above the 32-bit range.
    m_edit->setMaxLength(20);
    label->setBuddy(m_edit);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("DealNumberError"));
    m_error->setWordWrap(true);
    m_error->hide();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    connect(buttons, &QDialogButtonBox::accepted, this, &DealNumberDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DealNumberDialog::reject);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(m_error);
    layout->addWidget(buttons);
    m_edit->setFocus();
}

std::optional<std::uint32_t> DealNumberDialog::parse(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Each character must be an ASCII digit, so text such as "-1", "+7" or " 7" is refused before
    // any conversion.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong n = text.toULongLong(&ok); // fails beyond 64 bits
    // For example, "4294967295" passes, but "4294967296" reads as a valid 64-bit value and is
    // still refused here.
    if (!ok || n > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(n);
}

void DealNumberDialog::accept()
{
    const std::optional<std::uint32_t> n = parse(m_edit->text());
    if (!n) {
        const QString message =
            QStringLiteral("To nie jest numer rozdania: wpisz liczbę od 0 do 4294967295.");
        m_error->setText(message);
        m_error->show();
        m_edit->setAccessibleDescription(message); // a screen reader hears it with the box
        // Selecting the rejected text means the next thing typed replaces it.
        m_edit->selectAll();
        m_edit->setFocus();
        // Returning without calling QDialog::accept keeps the dialog open and leaves m_number as
        // it was.
        return;
    }
    // m_number is set before the dialog closes, so number() is valid as soon as the dialog reports
    // that it was accepted.
    m_number = *n;
    QDialog::accept();
}
