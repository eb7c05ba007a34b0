// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// "Rozdanie o numerze…": asks for the number of a deal. Only 0..4294967295,
// written in digits alone, closes it with OK; anything else keeps it open and
// says what is wanted.

#include <QDialog>

#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;

class DealNumberDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DealNumberDialog(QWidget *parent = nullptr);

    // The number typed, once OK took it.
    std::uint32_t number() const { return m_number; }

    // The deal number `text` names: digits only, no spaces or signs.
    static std::optional<std::uint32_t> parse(const QString &text);

    void accept() override;

private:
    QLineEdit *m_edit = nullptr;
    QLabel *m_error = nullptr;
    std::uint32_t m_number = 0;
};
