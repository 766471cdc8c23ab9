#include "platform/session_end.h"

#include "platform/lost_display.h"
#include "platform/x11_connection.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>

namespace {

// The self-pipe: the signal handler writes one byte to [1], the event loop reads [0]. The handler
// reads the write end from signalWriteEnd, which is -1 while there is no pipe to write to.
std::array<int, 2> signalPipe {-1, -1};
volatile std::sig_atomic_t signalWriteEnd = -1;
constexpr std::array<int, 3> kEndingSignals {SIGTERM, SIGHUP, SIGINT};
std::array<struct sigaction, kEndingSignals.size()> previousActions;
std::array<bool, kEndingSignals.size()> taken {};
struct sigaction previousAlarmAction;
bool alarmTaken = false;

// The ending signals taken since the watch began, and the seconds the first one leaves the
// orderly end (0: no grace can be counted, since SIGALRM is not ours); read and written only in
// the handlers apart from the watch's start and end.
volatile std::sig_atomic_t endingSignals = 0;
volatile std::sig_atomic_t graceSeconds = 0;

extern "C" void onEndingSignal(int)
{
    // The second ends at once: whoever sent it will not wait for the first. So does the first when
    // no grace could be counted, since a thread blocked in a system call would never end.
    if (endingSignals > 0 || graceSeconds == 0)
        _exit(0);
    endingSignals = 1;
    const int savedErrno = errno;
    // Should the thread not get back to the loop (blocked in a system call), SIGALRM ends it.
    alarm(static_cast<unsigned>(graceSeconds));
    const char byte = 1;
    // Nothing to do if it fails: the pipe is full, so a byte is already waiting.
    [[maybe_unused]] const auto written = write(signalWriteEnd, &byte, 1);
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
    watchSignals(static_cast<std::sig_atomic_t>(std::clamp<std::chrono::seconds::rep>(
        grace.count(), 1, std::numeric_limits<std::sig_atomic_t>::max())));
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

void SessionEndWatch::watchSignals(std::sig_atomic_t grace)
{
    if (pipe2(signalPipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        signalPipe = {-1, -1};
        return; // the signals keep their earlier actions
    }
    signalWriteEnd = signalPipe[1];
    m_signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (read(signalPipe[0], bytes, sizeof bytes) > 0) {}
        emit endRequested();
    });

    endingSignals = 0;
    struct sigaction onAlarm = {};
    onAlarm.sa_handler = onGraceOver;
    sigemptyset(&onAlarm.sa_mask);
    // Without SIGALRM's handler an alarm would kill the process; the first ending signal then ends
    // it at once instead of granting a grace.
    alarmTaken = sigaction(SIGALRM, &onAlarm, &previousAlarmAction) == 0;
    graceSeconds = alarmTaken ? grace : 0;

    struct sigaction action = {};
    action.sa_handler = onEndingSignal;
    // One ending signal at a time: the second waits until the first's handler has counted it.
    sigemptyset(&action.sa_mask);
    for (const int signal : kEndingSignals)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    // A signal whose handler the system refuses keeps its earlier action, which the end of the
    // watch then leaves alone.
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
        taken.at(i) = sigaction(kEndingSignals.at(i), &action, &previousActions.at(i)) == 0;
}

void SessionEndWatch::restoreSignals()
{
    if (signalPipe[0] < 0)
        return;
    // Should an earlier action not come back, the handler stays, and from here on writes nowhere
    // (a write to -1 fails) instead of to a descriptor the pipe's number may be given to next.
    signalWriteEnd = -1;
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        if (taken.at(i))
            sigaction(kEndingSignals.at(i), &previousActions.at(i), nullptr);
        taken.at(i) = false;
    }
    // The orderly end is done; a pending grace no longer applies.
    alarm(0);
    // Should that fail, the grace's handler stays: it ends the process with 0 on an alarm, which
    // nothing else in the program sets.
    if (alarmTaken)
        sigaction(SIGALRM, &previousAlarmAction, nullptr);
    alarmTaken = false;
    endingSignals = 0;
    delete m_signalNotifier;
    m_signalNotifier = nullptr;
    close(signalPipe[0]);
    close(signalPipe[1]);
    signalPipe = {-1, -1};
}
