#pragma once

#include <functional>
#include <utility>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

// Drives a modal box from inside its own event loop, so that a test never waits on a modal loop
// it cannot end: once the loop runs, `action` gets the open box; should the box still be open
// after the action, the test fails and the box is ended. Pending work is dropped with the driver.
class ModalBoxDriver
{
public:
    explicit ModalBoxDriver(std::function<void(QWidget *box)> action)
        : m_action(std::move(action))
    {
        m_open.setSingleShot(true);
        m_check.setSingleShot(true);
        QObject::connect(&m_open, &QTimer::timeout, &m_open, [this] {
            m_box = QApplication::activeModalWidget();
            if (!m_box) {
                ADD_FAILURE() << "no modal box is open";
                return;
            }
            m_action(m_box);
            m_check.start(0);
        });
        QObject::connect(&m_check, &QTimer::timeout, &m_check, [this] {
            if (m_box && m_box->isVisible()) {
                ADD_FAILURE() << "the box stayed open";
                if (auto *dialog = qobject_cast<QDialog *>(m_box.data()))
                    dialog->done(0);
            }
        });
        m_open.start(0);
    }

    ModalBoxDriver(const ModalBoxDriver &) = delete;
    ModalBoxDriver &operator=(const ModalBoxDriver &) = delete;

private:
    std::function<void(QWidget *)> m_action;
    QPointer<QWidget> m_box;
    QTimer m_open;
    QTimer m_check;
};
