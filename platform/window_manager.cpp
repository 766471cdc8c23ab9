#include "platform/window_manager.h"

#include "platform/x11_connection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// The frame the window manager will put around `window`, in device pixels, asked of it before the
// window is first shown (_NET_REQUEST_FRAME_EXTENTS). Zero margins where the window manager cannot
// tell, or does not answer in time.
QMargins expectedFrameMargins(QWidget &window, qreal ratio)
{
    if (const auto margins = RequestFrameExtents(window.winId()))
        return *margins;
    // A window that was shown before knows its frame, in logical pixels.
    if (!window.windowHandle())
        return {};
    const QMargins logical = window.windowHandle()->frameMargins();
    return {qRound(logical.left() * ratio), qRound(logical.top() * ratio), qRound(logical.right() * ratio),
            qRound(logical.bottom() * ratio)};
}

QSize toDevice(QSize logical, qreal ratio)
{
    return (QSizeF(logical) * ratio).toSize();
}

} // namespace

void PlaceFrame(QWidget &window, const QScreen &screen, const FrameRule &rule,
                std::optional<QSize> designOuter)
{
    const qreal ratio = screen.devicePixelRatio();
    // A screen keeps its top-left corner in device pixels; only its size is scaled.
    const QRect logicalArea = screen.geometry();
    const QPoint origin = logicalArea.topLeft();
    const QRect area(origin, toDevice(logicalArea.size(), ratio));
    // The client gets its final size first (winId() makes the platform window, with its hints, if
    // not yet there): the window manager's answer below then counts with it.
    window.winId();
    if (QWindow *handle = window.windowHandle())
        handle->resize(window.size());
    // A window manager carries out a top-level window's moves and resizes itself, shown or not, when
    // it comes to them; its answer to the frame request comes after the resize above. Openbox also
    // fits the size to the window's hints there, as it does when it shows the window: at 150 % Qt
    // asks for steps of 2 device pixels and rounds a fixed width of 255 to 383, which openbox makes
    // 382. Read at any other moment, the size is the old one or Qt's, as the machine's timing has it,
    // and the frame stands a device pixel off.
    const QMargins frame = expectedFrameMargins(window, ratio);
    const QSize client = DeviceSize(window.winId()).value_or(toDevice(window.size(), ratio));
    const QSize outer = designOuter ? toDevice(*designOuter, ratio) : client.grownBy(frame);
    // The client area goes inside the frame.
    const QPoint clientTopLeft = rule(area, outer) + QPoint(frame.left(), frame.top());

    // setGeometry() places the client area itself, where move() would add what Qt thinks the frame
    // is. Qt takes the nearest logical position; where that misses the device pixel, the window is
    // put on it directly, before it is shown. The widget of a hidden window passes its geometry on
    // to the platform window only as it shows, which would undo that: the platform window gets it
    // now.
    const QPoint logical = origin + (QPointF(clientTopLeft - origin) / ratio).toPoint();
    window.setGeometry(QRect(logical, window.size()));
    if (QWindow *handle = window.windowHandle())
        handle->setGeometry(QRect(logical, window.size()));
    if (origin + (QPointF(logical - origin) * ratio).toPoint() != clientTopLeft)
        MoveClientTo(window.winId(), clientTopLeft);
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

// The window manager's announcements of the window's states, taken as Qt reads them from the
// display, so that the removal is asked for before Qt has handled what came with them.
class NormalStateKeeper::StateWatch : public QAbstractNativeEventFilter
{
public:
    explicit StateWatch(NormalStateKeeper *keeper)
        : m_keeper(keeper)
    {}

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const WId id = m_keeper->m_window->internalWinId();
        if (id && IsStateChange(message, id))
            m_keeper->refuseAnnouncedStates();
        return false; // Qt reads the states too
    }

private:
    NormalStateKeeper *m_keeper;
};

NormalStateKeeper::NormalStateKeeper(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("NormalStateKeeper"));
    window->installEventFilter(this);
    if (OnX11()) {
        m_stateWatch = std::make_unique<StateWatch>(this);
        QCoreApplication::instance()->installNativeEventFilter(m_stateWatch.get());
    }
}

NormalStateKeeper::~NormalStateKeeper()
{
    if (m_stateWatch && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_stateWatch.get());
}

void NormalStateKeeper::refuseAnnouncedStates()
{
    const WId id = m_window->internalWinId();
    const SizeStates states = ReadSizeStates(id);
    // The window manager keeps the geometry from before the state and gives it back as it takes
    // the state away, in both directions at once.
    RequestSizeStatesRemoved(id, states);
}

bool NormalStateKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    // On X11 the announcement is refused before Qt sees it, and the window manager restores the
    // geometry.
    if (m_stateWatch)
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
