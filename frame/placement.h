#pragma once

#include <optional>

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class QDialog;
class QScreen;
class QWidget;

// Where the windows and boxes open: the screen, their place on it, and where the focus goes when
// a box closes.

// The screen a window opens on when it belongs to `owner`: the owner's, when it has one, else the
// primary screen.
QScreen *ScreenOf(const QWidget *owner);

// The screen a box opens on: the active window's when there is one, else the primary screen.
QScreen *ScreenForNewBox();

// Whether a centred window larger than its area may stand above or left of the area.
enum class Overhang { Refused, Allowed };

// The top-left corner that centres a window of `size` in `area` (integer halves, truncated toward
// zero), never above or left of the area unless `overhang` allows it. Any unit, the same for both.
QPoint CentredTopLeft(const QRect &area, QSize size, Overhang overhang = Overhang::Refused);

// Moves `window`, whose size is final and which is about to be shown, so that its frame is
// centred on `screen`, to the device pixel at every scale; does nothing without a screen. A
// `designOuter` size (logical pixels) is centred instead of the frame's real outer size.
void CentreFrameOn(QWidget &window, const QScreen *screen, Overhang overhang = Overhang::Refused,
                   std::optional<QSize> designOuter = std::nullopt);

// While a modal box is open the window under it loses the activation and its focus. Made before
// the box opens, this gives both back to `window` when it goes: not every platform hands the
// activation back by itself when a transient window goes away.
class FocusReturn
{
public:
    explicit FocusReturn(QWidget *window);
    ~FocusReturn();

    FocusReturn(const FocusReturn &) = delete;
    FocusReturn &operator=(const FocusReturn &) = delete;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
};

// A popup can outlive the modal dialog it belongs to: the completions under a file dialog's name
// field stay open while the field takes the Return that accepts the dialog, and go only when the
// dialog is destroyed. The window manager's activation of the window below, arriving in between,
// is dropped by Qt as one meant for the popup, and the program is left with no active window: Tab
// and the arrows move nothing, and a screen reader finds no window to follow. Closes every open
// popup as `dialog` finishes, before the event loop takes the next event.
void ClosePopupsWhenFinished(QDialog &dialog);
