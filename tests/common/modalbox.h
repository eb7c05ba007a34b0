// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Closes the next modal box the way a player does, while the code under test
// waits in the box's exec(): it notes the box's title, text and icon, then
// presses Enter (or the given key) on it.

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool seen = false;
};

class ModalCloser : public QObject
{
public:
    // Starts watching; `before` runs once the box is up, before it is closed.
    explicit ModalCloser(Qt::Key key = Qt::Key_Return, std::function<void()> before = {})
        : m_key(key), m_before(std::move(before))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

    const SeenBox &box() const { return m_box; }
    int count() const { return m_count; }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last)
            return;
        m_last = modal;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            m_box = {box->windowTitle(), box->text(), box->icon(), true};
        } else {
            m_box = {modal->windowTitle(), QString(), QMessageBox::NoIcon, true};
        }
        ++m_count;
        if (m_before)
            m_before();
        QWidget *target = modal->focusWidget() ? modal->focusWidget() : modal;
        QTest::keyClick(target, m_key);
    }

    Qt::Key m_key;
    std::function<void()> m_before;
    QTimer m_timer;
    QPointer<QWidget> m_last;
    SeenBox m_box;
    int m_count = 0;
};
