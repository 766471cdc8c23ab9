#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <QWidget>

class SessionEndWatch;

// The one road out of the program, which every way of ending takes: the main window's close box
// and "Sair", the window manager's close request while a box is open, SIGTERM, SIGHUP and SIGINT
// (a shutdown, a log-off, Ctrl+C), and a lost display. It closes every open box as if cancelled,
// innermost first, each ending its own nested loop; hides the windows of the live QuitRoad, the
// last created first; and ends every event loop that runs once the current event is done.
// It destroys nothing: it may run inside a box's loop, which still has the box on its stack.
// Outside the event loop it only closes and hides. A box or window that calls Quit() again as it
// closes changes nothing.
// With the display gone it does nothing more: nothing can be shown, no event loop runs again, and
// the process ends with exit code 0 as soon as it returns.
void Quit();

// The program's windows and their end. Made before the first window; the windows are handed to it
// in creation order, the first being the main window. While it lives the session's requests to end
// (SessionEndWatch) take the quit road. run() runs the event loop until Quit() ends it, then
// destroys the windows in reverse order of creation; so does the road when it goes, for those still
// there. At most one at a time.
class QuitRoad
{
public:
    QuitRoad();
    ~QuitRoad();

    QuitRoad(const QuitRoad &) = delete;
    QuitRoad &operator=(const QuitRoad &) = delete;

    // Takes the window; the road destroys it.
    template<typename Window>
    Window &add(std::unique_ptr<Window> window)
    {
        Window &added = *window;
        adopt(std::unique_ptr<QWidget>(std::move(window)));
        return added;
    }

    // The event loop's exit code.
    int run();

private:
    friend void Quit();

    void adopt(std::unique_ptr<QWidget> window);
    void hideWindows();
    void destroyWindows();

    std::vector<std::unique_ptr<QWidget>> m_windows; // in creation order
    std::unique_ptr<SessionEndWatch> m_sessionEnd;
    bool m_displayLost = false;
};
