#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>

class QSocketNotifier;
class QWidget;

// Ends the program as closing the main window does: every box that is open (a message box, the
// error box, the About box, a file dialog) closes at once as if cancelled, innermost first, and
// the event loop ends once the current event is finished. Outside the event loop it only closes
// the boxes.
void RequestQuit();

// The ways the session ends the program besides its own window, each ending it as closing the
// main window does, with exit code 0:
// - SIGTERM, SIGHUP and SIGINT (a shutdown, a log-off, Ctrl+C in a terminal), taken in through
//   the event loop: the handler only writes to a pipe that the loop watches.
// - The window manager's close request for the main window (WM_DELETE_WINDOW, which also answers
//   _NET_CLOSE_WINDOW) while a box is open: Qt drops it then, the window being blocked by the box.
// - The display connection breaking: nothing can be shown any more and Qt would end the process
//   at once with exit code 1; instead `destroyWindows` runs and the process ends with 0.
// Lives from before the event loop starts until after it has ended; at most one at a time.
class SessionEndWatch : public QObject
{
    Q_OBJECT
public:
    SessionEndWatch(QWidget *mainWindow, std::function<void()> destroyWindows);
    ~SessionEndWatch() override;

    SessionEndWatch(const SessionEndWatch &) = delete;
    SessionEndWatch &operator=(const SessionEndWatch &) = delete;

private:
    class CloseRequestFilter;

    void watchSignals();
    void restoreSignals();

    QPointer<QWidget> m_mainWindow;
    std::function<void()> m_destroyWindows;
    QSocketNotifier *m_signalNotifier = nullptr;
    std::unique_ptr<CloseRequestFilter> m_closeRequests;
};
