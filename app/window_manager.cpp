#include "app/window_manager.h"

#include "app/x11_connection.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

QMargins ExpectedFrameMargins(QWidget &window)
{
    const WId id = window.winId(); // makes the platform window, with its hints, if not yet there
    if (const auto margins = RequestFrameExtents(id))
        return *margins;
    // A window that was shown before knows its frame.
    return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
}

void PlaceFrame(QWidget &window, const std::function<QPoint(QSize outer)> &frameTopLeft)
{
    const QMargins frame = ExpectedFrameMargins(window);
    const QPoint topLeft = frameTopLeft(window.size().grownBy(frame));
    // The client area goes inside the frame; setGeometry() places the client area itself, where
    // move() would add what Qt thinks the frame is.
    window.setGeometry(QRect(topLeft + QPoint(frame.left(), frame.top()), window.size()));
}

void ShowExactTitle(QWidget &window, const QString &title)
{
    if (window.windowHandle())
        SetExactTitle(window.winId(), title.toStdString());
}

void ShowNoIcon(QWidget &box)
{
    if (box.windowHandle())
        RemoveIcon(box.winId());
}

namespace {
constexpr Qt::WindowStates kRefusedStates = Qt::WindowMaximized | Qt::WindowFullScreen;
} // namespace

NormalStateKeeper::NormalStateKeeper(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("NormalStateKeeper"));
    window->installEventFilter(this);
}

bool NormalStateKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        if (!(m_window->windowState() & kRefusedStates) && !m_restoring && m_window->geometry() != m_last) {
            m_beforeLast = m_last;
            m_last = m_window->geometry();
        }
        break;
    case QEvent::WindowStateChange:
        if (m_window->windowState() & kRefusedStates) {
            // Left from the event loop, once Qt has finished with this change.
            QMetaObject::invokeMethod(this, &NormalStateKeeper::restore, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void NormalStateKeeper::restore()
{
    if (!(m_window->windowState() & kRefusedStates))
        return;
    // A window manager may resize the window before it announces the new state (openbox does it
    // the other way round): then the latest geometry already fills the screen, and the one before
    // it is what to go back to.
    const QScreen *screen = m_window->screen();
    const QSize frame = m_window->frameGeometry().size();
    const bool resizedFirst = screen && m_last == m_window->geometry()
        && frame.width() >= screen->availableGeometry().width()
        && frame.height() >= screen->availableGeometry().height();
    const QRect previous = resizedFirst && m_beforeLast.isValid() ? m_beforeLast : m_last;
    m_restoring = true;
    m_window->setWindowState(m_window->windowState() & ~kRefusedStates);
    if (previous.isValid())
        m_window->setGeometry(previous);
    m_restoring = false;
    m_last = previous;
}
