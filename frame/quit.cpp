#include "frame/quit.h"

#include "platform/session_end.h"

#include <QApplication>
#include <QDialog>
#include <QScopeGuard>
#include <QThread>

namespace {

QuitRoad *liveRoad = nullptr;
bool quitting = false;

void closeBoxes()
{
    // Innermost first: each box ends its own nested loop as it closes.
    QWidget *last = nullptr;
    while (QWidget *modal = QApplication::activeModalWidget()) {
        if (modal == last)
            break; // it would not close; ending the loops below ends it all the same
        last = modal;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

} // namespace

void Quit()
{
    if (quitting)
        return;
    quitting = true;
    const auto done = qScopeGuard([] { quitting = false; });
    // Closing or destroying a window from inside Qt's reading of a broken display, or from
    // inside a box's loop, would run widget code that can no longer work and free what the
    // loop still uses; any warning it gave would reach standard error past every handler.
    if (liveRoad && liveRoad->m_displayLost)
        return;
    closeBoxes();
    if (liveRoad)
        liveRoad->hideWindows();
    // exit() rather than quit(): quit() first asks every window to close, which would run the main
    // window's close handler back into the road. Outside every loop exit() would end the next
    // loop at once, a box's too.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

QuitRoad::QuitRoad()
    : m_sessionEnd(std::make_unique<SessionEndWatch>())
{
    liveRoad = this;
    QObject::connect(m_sessionEnd.get(), &SessionEndWatch::endRequested, m_sessionEnd.get(), [] { Quit(); });
    // Direct: the process ends as soon as the signal returns.
    QObject::connect(
        m_sessionEnd.get(), &SessionEndWatch::displayLost, m_sessionEnd.get(),
        [this] {
            m_displayLost = true;
            Quit();
        },
        Qt::DirectConnection);
}

QuitRoad::~QuitRoad()
{
    destroyWindows();
    m_sessionEnd.reset();
    liveRoad = nullptr;
}

void QuitRoad::adopt(std::unique_ptr<QWidget> window)
{
    if (m_windows.empty())
        m_sessionEnd->watchCloseRequests(window.get());
    m_windows.push_back(std::move(window));
}

int QuitRoad::run()
{
    const int exitCode = QApplication::exec();
    destroyWindows();
    return exitCode;
}

void QuitRoad::hideWindows()
{
    // All disappear together, before any goes.
    for (auto window = m_windows.rbegin(); window != m_windows.rend(); ++window)
        (*window)->hide();
}

void QuitRoad::destroyWindows()
{
    hideWindows();
    while (!m_windows.empty())
        m_windows.pop_back();
}
