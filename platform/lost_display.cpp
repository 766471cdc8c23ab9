#include "platform/lost_display.h"

#include "platform/wayland_connection.h"
#include "platform/x11_connection.h"

#include <atomic>
#include <cstdlib>
#include <utility>

#include <QCoreApplication>
#include <QThread>

namespace {

// What the live watch was given; the message handler is called without context, from any thread.
struct Given
{
    std::function<void()> lastWords;
    std::function<bool()> connectionGone;
};
// Made at its first use and never destroyed: a thread of Qt's may still report a message while the
// process's static objects are destroyed.
Given &given()
{
    static Given *const live = new Given;
    return *live;
}
std::atomic<bool> watching {false};
QtMessageHandler previousHandler = nullptr;

bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void onQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const Given &watch = given();
    if (watching.load() && IsLostDisplayMessage(type, message) && watch.connectionGone
        && watch.connectionGone()) {
        // Wayland's threads may both get here; whichever is second ends the process all the same.
        static std::atomic_flag ending = ATOMIC_FLAG_INIT;
        if (!ending.test_and_set() && watch.lastWords && onMainThread())
            watch.lastWords();
        // No return into Qt, which would end the process with exit code 1.
        std::_Exit(0);
    }
    if (previousHandler)
        previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}

} // namespace

bool IsLostDisplayMessage(QtMsgType type, const QString &message)
{
    if (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg)
        return false;
    // xcb: "The X11 connection broke (error N). Did the X11 server die?" and "... broke: WHY (code N)".
    // Wayland: "The Wayland connection broke. Did the Wayland compositor die?", and for a protocol
    // error "The Wayland connection experienced a fatal error: WHY".
    for (const char *start : {"The X11 connection broke", "The Wayland connection broke",
                              "The Wayland connection experienced a fatal error"}) {
        if (message.startsWith(QLatin1String(start)))
            return true;
    }
    return false;
}

bool DisplayConnectionGone()
{
    return X11ConnectionBroken() || WaylandConnectionBroken();
}

LostDisplayWatch::LostDisplayWatch(std::function<void()> lastWords_, std::function<bool()> connectionGone_)
{
    given().lastWords = std::move(lastWords_);
    given().connectionGone = std::move(connectionGone_);
    previousHandler = qInstallMessageHandler(onQtMessage);
    watching.store(true);
}

LostDisplayWatch::~LostDisplayWatch()
{
    watching.store(false);
    qInstallMessageHandler(std::exchange(previousHandler, nullptr));
    given().lastWords = nullptr;
    given().connectionGone = nullptr;
}
