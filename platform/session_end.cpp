#include "platform/session_end.h"

#include "platform/x11_connection.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>

void RequestQuit()
{
    // Innermost first: each box ends its own nested loop as it closes.
    QWidget *last = nullptr;
    while (QWidget *modal = QApplication::activeModalWidget()) {
        if (modal == last)
            break; // it would not close; the loop below ends it all the same
        last = modal;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
    // exit() rather than quit(): quit() first asks every window to close, which would run the
    // main window's close handler back into this function.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

namespace {

// The self-pipe: the signal handler writes one byte to [1], the event loop reads [0].
std::array<int, 2> signalPipe {-1, -1};
constexpr std::array<int, 3> kEndingSignals {SIGTERM, SIGHUP, SIGINT};
std::array<struct sigaction, kEndingSignals.size()> previousActions;

extern "C" void onEndingSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // Nothing to do if it fails: the pipe is full, so a byte is already waiting.
    [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

// What the live watch destroys, for the message handler, which Qt calls without context.
std::function<void()> liveDestroyWindows;
QtMessageHandler previousMessageHandler = nullptr;

void onQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (previousMessageHandler)
        previousMessageHandler(type, context, message);
    else
        qt_message_output(type, context, message);
    // Qt's X11 platform says so and then ends the process itself with exit code 1.
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"))
        && X11ConnectionBroken()) {
        if (liveDestroyWindows && QThread::currentThread() == QCoreApplication::instance()->thread())
            liveDestroyWindows();
        // Without a display nothing more can run; no return into Qt, which would exit with 1.
        std::_Exit(0);
    }
}

} // namespace

// WM_DELETE_WINDOW for the main window, taken before Qt, which drops it while a box is open.
class SessionEndWatch::CloseRequestFilter : public QAbstractNativeEventFilter
{
public:
    explicit CloseRequestFilter(QWidget *mainWindow)
        : m_mainWindow(mainWindow)
    {}

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (!m_mainWindow || eventType != "xcb_generic_event_t")
            return false;
        if (!IsDeleteWindowRequest(message, m_mainWindow->winId()))
            return false;
        // Closed from the event loop, not from inside Qt's event reading.
        QMetaObject::invokeMethod(
            m_mainWindow,
            [window = m_mainWindow] {
                if (window)
                    window->close();
            },
            Qt::QueuedConnection);
        return true;
    }

private:
    QPointer<QWidget> m_mainWindow;
};

SessionEndWatch::SessionEndWatch(QWidget *mainWindow, std::function<void()> destroyWindows)
    : m_mainWindow(mainWindow)
    , m_destroyWindows(std::move(destroyWindows))
{
    watchSignals();
    if (OnX11()) {
        m_closeRequests = std::make_unique<CloseRequestFilter>(mainWindow);
        QCoreApplication::instance()->installNativeEventFilter(m_closeRequests.get());
    }
    liveDestroyWindows = m_destroyWindows;
    previousMessageHandler = qInstallMessageHandler(onQtMessage);
}

SessionEndWatch::~SessionEndWatch()
{
    qInstallMessageHandler(previousMessageHandler);
    previousMessageHandler = nullptr;
    liveDestroyWindows = nullptr;
    if (m_closeRequests)
        QCoreApplication::instance()->removeNativeEventFilter(m_closeRequests.get());
    restoreSignals();
}

void SessionEndWatch::watchSignals()
{
    if (pipe2(signalPipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        signalPipe = {-1, -1};
        return; // the signals keep their default action
    }
    m_signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [] {
        char bytes[16];
        while (read(signalPipe[0], bytes, sizeof bytes) > 0) {}
        RequestQuit();
    });

    struct sigaction action = {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
        sigaction(kEndingSignals[i], &action, &previousActions[i]);
}

void SessionEndWatch::restoreSignals()
{
    if (signalPipe[0] < 0)
        return;
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
        sigaction(kEndingSignals[i], &previousActions[i], nullptr);
    delete m_signalNotifier;
    m_signalNotifier = nullptr;
    close(signalPipe[0]);
    close(signalPipe[1]);
    signalPipe = {-1, -1};
}
