#pragma once

#include <functional>

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// What the program asks of the desktop's window manager for its top-level windows, and what it
// refuses from one that does not listen. Qt covers most of it; the rest speaks to the X server
// directly and does nothing on other platforms (the headless one of the tests included).

// Moves `window`, whose size is final and which is about to be shown, so that its frame stands at
// the point that `frameTopLeft` gives for the frame's outer size. Each window counts with its own
// frame: a fixed-size box has a thinner one than a sizeable window.
void PlaceFrame(QWidget &window, const std::function<QPoint(QSize outer)> &frameTopLeft);

// For a window that has been made (winId(), or its showEvent): the title bar shows exactly
// `title`, also when it is empty, which Qt would fill with the program's name.
void ShowExactTitle(QWidget &window, const QString &title);

// For a box that has been made: it carries no icon of its own (Qt gives every window the
// application's icon).
void ShowNoIcon(QWidget &box);

// Keeps a top-level window out of the maximised and full-screen states: the window has no
// maximise box, but a window manager may offer the state anyway (openbox does, on a title-bar
// double click, for every sizeable window). Such a state is left at once and the geometry the
// window had before is restored. Installs itself on `window` and is owned by it.
class NormalStateKeeper : public QObject
{
    Q_OBJECT
public:
    explicit NormalStateKeeper(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restore();

    QWidget *m_window;
    QRect m_last; // the geometry after the latest move or resize in the normal state
    QRect m_beforeLast; // the one before it
    QRect m_target; // what the refused state is left for
    bool m_waitingForResize = false;
    bool m_restoring = false;
};
