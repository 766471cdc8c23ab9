#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// What the program asks of the desktop's window manager for its top-level windows, and what it
// refuses from one that does not listen. Qt covers most of it; the rest speaks to the X server
// directly and does nothing on other platforms (the headless one of the tests included).

// Where a frame of `outer` size stands in `area`, both in the same pixels.
using FrameRule = std::function<QPoint(const QRect &area, QSize outer)>;

// Moves `window`, whose size is final and which is about to be shown, so that its frame stands
// where `rule` puts it on `screen`. The rule works in the screen's device pixels: the window
// manager gives the frame in those, and at a scale such as 150 % a frame's outer size in logical
// pixels is fractional, so that only there does the rule's integer arithmetic fall on the frame's
// true place. `area` is the screen's whole geometry. Each window counts with its own frame (a
// fixed-size box has a thinner one than a sizeable window); `designOuter`, in logical pixels,
// replaces the frame's real outer size for a window whose rule counts with a size of its own.
void PlaceFrame(QWidget &window, const QScreen &screen, const FrameRule &rule,
                std::optional<QSize> designOuter = std::nullopt);

// For a window that has been made (winId(), or its showEvent): the title bar shows exactly
// `title`, also when it is empty, which Qt would fill with the program's name.
void ShowExactTitle(QWidget &window, const QString &title);

// For a box that has been made: it carries no icon of its own (Qt gives every window the
// application's icon).
void ShowNoIcon(QWidget &box);

// Keeps a top-level window out of the maximised and full-screen states, a maximise in one
// direction included: the window has no maximise box, but a window manager may offer the state
// anyway (openbox does, on a title-bar double click and on the middle and right clicks of its
// maximise button, for every sizeable window, and it grants _NET_WM_STATE requests from any
// program). Such a state is left at once and the geometry the window had before is restored.
// Installs itself on `window` and is owned by it.
//
// On X11 the state is refused the moment the window manager announces it, from Qt's reading of
// the display: Qt itself knows no state for a maximise in one direction. A window manager carries
// out a maximise (its own title-bar buttons, another program's request) before the program hears
// of it and gives it no say: openbox has resized the frame and the client when the state comes.
// The frame and the client therefore show at the maximised size for as long as the window manager
// takes to answer the removal, a few milliseconds, and Qt lays the window out and paints it once
// at that size. A maximum size in the size hints would keep the window manager from growing the
// window, but it also keeps the user from enlarging it.
class NormalStateKeeper : public QObject
{
    Q_OBJECT
public:
    explicit NormalStateKeeper(QWidget *window);
    ~NormalStateKeeper() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class StateWatch;

    void restore();
    void refuseAnnouncedStates();

    QWidget *m_window;
    QRect m_last; // the geometry after the latest move or resize in the normal state
    QRect m_beforeLast; // the one before it
    QRect m_target; // what the refused state is left for
    bool m_waitingForResize = false;
    bool m_restoring = false;
    std::unique_ptr<StateWatch> m_stateWatch;
};
