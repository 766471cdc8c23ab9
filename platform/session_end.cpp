#include "platform/session_end.h"

#include "platform/lost_display.h"
#include "platform/x11_connection.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>

namespace {

// The self-pipe: the signal handler writes one byte to [1], the event loop reads [0].
std::array<int, 2> signalPipe {-1, -1};
constexpr std::array<int, 3> kEndingSignals {SIGTERM, SIGHUP, SIGINT};
std::array<struct sigaction, kEndingSignals.size()> previousActions;
struct sigaction previousAlarmAction;

// The ending signals taken since the watch began, and the seconds the first one leaves the
// orderly end; read and written only in the handlers apart from the watch's start and end.
volatile std::sig_atomic_t endingSignals = 0;
unsigned graceSeconds = 0;

extern "C" void onEndingSignal(int)
{
    if (endingSignals > 0)
        _exit(0); // the second: whoever sent it will not wait for the first
    endingSignals = 1;
    const int savedErrno = errno;
    // Should the thread not get back to the loop (blocked in a system call), SIGALRM ends it.
    alarm(graceSeconds);
    const char byte = 1;
    // Nothing to do if it fails: the pipe is full, so a byte is already waiting.
    [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

extern "C" void onGraceOver(int)
{
    _exit(0);
}

} // namespace

// WM_DELETE_WINDOW for the main window, taken before Qt, which drops it while a box is open.
class SessionEndWatch::CloseRequestFilter : public QAbstractNativeEventFilter
{
public:
    CloseRequestFilter(SessionEndWatch *watch, QWidget *mainWindow)
        : m_watch(watch)
        , m_mainWindow(mainWindow)
    {}

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (!m_mainWindow || eventType != "xcb_generic_event_t")
            return false;
        if (!IsDeleteWindowRequest(message, m_mainWindow->winId()))
            return false;
        // Reported from the event loop, not from inside Qt's event reading.
        QMetaObject::invokeMethod(m_watch, &SessionEndWatch::endRequested, Qt::QueuedConnection);
        return true;
    }

private:
    SessionEndWatch *m_watch;
    QPointer<QWidget> m_mainWindow;
};

SessionEndWatch::SessionEndWatch(std::chrono::seconds grace)
    : m_lostDisplay(std::make_unique<LostDisplayWatch>([this] { emit displayLost(); }))
{
    graceSeconds = static_cast<unsigned>(std::max<std::chrono::seconds::rep>(1, grace.count()));
    watchSignals();
}

SessionEndWatch::~SessionEndWatch()
{
    m_lostDisplay.reset();
    if (m_closeRequests)
        QCoreApplication::instance()->removeNativeEventFilter(m_closeRequests.get());
    restoreSignals();
}

void SessionEndWatch::watchCloseRequests(QWidget *mainWindow)
{
    if (!OnX11())
        return;
    if (m_closeRequests)
        QCoreApplication::instance()->removeNativeEventFilter(m_closeRequests.get());
    m_closeRequests = std::make_unique<CloseRequestFilter>(this, mainWindow);
    QCoreApplication::instance()->installNativeEventFilter(m_closeRequests.get());
}

void SessionEndWatch::watchSignals()
{
    if (pipe2(signalPipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        signalPipe = {-1, -1};
        return; // the signals keep their default action
    }
    m_signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (read(signalPipe[0], bytes, sizeof bytes) > 0) {}
        emit endRequested();
    });

    endingSignals = 0;
    struct sigaction grace = {};
    grace.sa_handler = onGraceOver;
    sigemptyset(&grace.sa_mask);
    sigaction(SIGALRM, &grace, &previousAlarmAction);

    struct sigaction action = {};
    action.sa_handler = onEndingSignal;
    // One ending signal at a time: the second waits until the first's handler has counted it.
    sigemptyset(&action.sa_mask);
    for (const int signal : kEndingSignals)
        sigaddset(&action.sa_mask, signal);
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
    // The orderly end is done; a pending grace no longer applies.
    alarm(0);
    sigaction(SIGALRM, &previousAlarmAction, nullptr);
    endingSignals = 0;
    delete m_signalNotifier;
    m_signalNotifier = nullptr;
    close(signalPipe[0]);
    close(signalPipe[1]);
    signalPipe = {-1, -1};
}
