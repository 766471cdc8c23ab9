#include "platform/window_manager.h"

#include "platform/x11_connection.h"

#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// The frame the window manager will put around `window`, asked of it before the window is first
// shown (_NET_REQUEST_FRAME_EXTENTS). Zero margins where the window manager cannot tell, or does
// not answer within a fraction of a second.
QMargins expectedFrameMargins(QWidget &window)
{
    const WId id = window.winId(); // makes the platform window, with its hints, if not yet there
    if (const auto margins = RequestFrameExtents(id))
        return *margins;
    // A window that was shown before knows its frame.
    return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
}

} // namespace

void PlaceFrame(QWidget &window, const std::function<QPoint(QSize outer)> &frameTopLeft)
{
    const QMargins frame = expectedFrameMargins(window);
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
    const bool refused = m_window->windowState() & kRefusedStates;
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        if (refused) {
            if (m_waitingForResize) {
                m_waitingForResize = false;
                QMetaObject::invokeMethod(this, &NormalStateKeeper::restore, Qt::QueuedConnection);
            }
        } else if (!m_restoring && m_window->geometry() != m_last) {
            m_beforeLast = m_last;
            m_last = m_window->geometry();
        }
        break;
    case QEvent::WindowStateChange:
        if (refused) {
            // A window manager announces the state before it resizes the window (openbox) or
            // after. Leaving the state before the resize has come would have the resize land on
            // the normal window, so the restore waits for it; a resize that came first was taken
            // for a normal one, and the geometry before it is the one to go back to.
            const QScreen *screen = m_window->screen();
            const QSize frame = m_window->frameGeometry().size();
            const bool resizedFirst = screen && frame.width() >= screen->availableGeometry().width()
                && frame.height() >= screen->availableGeometry().height();
            if (resizedFirst) {
                m_target = m_last == m_window->geometry() ? m_beforeLast : m_last;
                QMetaObject::invokeMethod(this, &NormalStateKeeper::restore, Qt::QueuedConnection);
            } else {
                m_target = m_last;
                m_waitingForResize = true;
            }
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
    m_restoring = true;
    m_window->setWindowState(m_window->windowState() & ~kRefusedStates);
    if (m_target.isValid())
        m_window->setGeometry(m_target);
    m_restoring = false;
    m_last = m_target;
}
