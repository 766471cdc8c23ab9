#pragma once

#include <chrono>
#include <csignal>
#include <memory>

#include <QObject>
#include <QPointer>

class LostDisplayWatch;
class QSocketNotifier;
class QWidget;

// What asks the program to end from outside its own windows, reported to the layer that decides
// what ending means. It closes nothing itself:
// - SIGTERM, SIGHUP and SIGINT (a shutdown, a log-off, Ctrl+C in a terminal), taken in through
//   the event loop: the handler only writes to a pipe that the loop watches. endRequested().
//   The end always comes, also while the thread is blocked in a system call and never gets back
//   to the loop: unless the watch is gone within `grace` of the first of these signals, the
//   process ends with exit code 0 there and then (it keeps nothing that an orderly end would
//   save). A second one of them ends it at once, also with exit code 0, and so does the first where
//   the system refuses the program the alarm signal that counts the grace.
// - The window manager's close request for the main window (WM_DELETE_WINDOW, which also answers
//   _NET_CLOSE_WINDOW), taken before Qt, which drops it while a box blocks the window.
//   endRequested(), from the event loop.
// - The display connection breaking (see LostDisplayWatch): displayLost(), then the process ends
//   with exit code 0.
// Lives from before the event loop starts until after it has ended; at most one at a time. The
// signals keep their earlier actions again when it goes.
class SessionEndWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kDefaultGrace {3};

    explicit SessionEndWatch(std::chrono::seconds grace = kDefaultGrace);
    ~SessionEndWatch() override;

    SessionEndWatch(const SessionEndWatch &) = delete;
    SessionEndWatch &operator=(const SessionEndWatch &) = delete;

    // The window whose close request the window manager sends is also taken while a box is open.
    // Does nothing off X11, where Qt delivers the request as a close event.
    void watchCloseRequests(QWidget *mainWindow);

signals:
    void endRequested();
    // Emitted on the main thread from inside Qt's reading of the display; the process ends as soon
    // as the slots return, so only a direct connection sees it. A slot must not touch a window
    // (LostDisplayWatch says why). From another thread the process ends without it.
    void displayLost();

private:
    class CloseRequestFilter;

    // `grace` in seconds, at least 1.
    void watchSignals(std::sig_atomic_t grace);
    void restoreSignals();

    QSocketNotifier *m_signalNotifier = nullptr;
    std::unique_ptr<CloseRequestFilter> m_closeRequests;
    std::unique_ptr<LostDisplayWatch> m_lostDisplay;
};
