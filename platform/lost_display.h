#pragma once

#include <functional>

#include <QString>
#include <QtGlobal>

// The display connection breaking: the X server or the Wayland compositor has gone. Qt's platform
// plugins print a warning then and end the process at once with exit code 1 (xcb with exit(),
// Wayland with _exit(), the latter from whichever of its threads noticed, often two at a time).
// Nothing can be shown any more, and the program ends instead with exit code 0 and prints nothing.

// Whether `message` is one of the warnings Qt's xcb and Wayland plugins print just before they end
// the process for a broken connection.
bool IsLostDisplayMessage(QtMsgType type, const QString &message);

// Whether the connection to the display really is gone: Qt's X connection has failed, or the
// Wayland compositor has hung up.
bool DisplayConnectionGone();

// While it lives, a lost-display warning for a connection that `connectionGone` confirms ends the
// process with exit code 0, the warning unprinted; every other message goes on to the handler
// before. When the warning comes on the main thread, `lastWords` runs first. It runs inside Qt's
// reading of the display, where no event loop may run and where any message it causes bypasses
// every handler and goes to standard error: it must not touch a window. At most one at a time.
class LostDisplayWatch
{
public:
    explicit LostDisplayWatch(std::function<void()> lastWords,
                              std::function<bool()> connectionGone = DisplayConnectionGone);
    ~LostDisplayWatch();

    LostDisplayWatch(const LostDisplayWatch &) = delete;
    LostDisplayWatch &operator=(const LostDisplayWatch &) = delete;
};
