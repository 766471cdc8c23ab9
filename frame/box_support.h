#pragma once

#include "core/scoped_override.h"

#include <functional>
#include <string>

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// What the message box, the error box, the About box and the file dialogs share: the clipboard
// their Ctrl+C writes to, the screen they open on, their place on it, and where the focus goes
// when they close.

// Puts Windows-1252 bytes on the clipboard as plain text; false when the clipboard is busy.
using ClipboardWriter = std::function<bool(const std::string &bytes)>;

// Replaces the clipboard writer for as long as it lives (tests make the clipboard busy with it);
// the writer before it, at first the desktop's clipboard, returns when it goes.
class ScopedClipboardWriter : public ScopedOverride<ClipboardWriter>
{
public:
    explicit ScopedClipboardWriter(ClipboardWriter writer);
};

// Writes through the current writer; throws Exception("Cannot open clipboard") when it is busy.
void PutTextOnClipboard(const std::string &bytes);

// Ctrl+C on a box, the Ctrl key alone, runs `copy` and the box stays open. With Shift, Alt or
// Meta held as well the key is left to the box. `copy` must not throw: the event filter runs
// inside Qt's event dispatch. Installs itself on `box` as an event filter and is owned by it.
class BoxCopyShortcut : public QObject
{
    Q_OBJECT

public:
    BoxCopyShortcut(QWidget *box, std::function<void()> copy);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_copy;
};

// The screen a window opens on when it belongs to `owner`: the owner's, when it has one, else the
// primary screen.
QScreen *ScreenOf(const QWidget *owner);

// The screen a box opens on: the active window's when there is one, else the primary screen.
QScreen *ScreenForNewBox();

// Whether a centred window larger than its area may stand above or left of the area.
enum class Overhang { Refused, Allowed };

// The top-left corner that centres a window of `size` in `area` (integer halves, truncated toward
// zero), never above or left of the area unless `overhang` allows it.
QPoint CentredTopLeft(const QRect &area, QSize size, Overhang overhang = Overhang::Refused);

// Moves `window`, whose size is final and which is about to be shown, so that its frame is
// centred on `screen`; does nothing without a screen.
void CentreFrameOn(QWidget &window, const QScreen *screen, Overhang overhang = Overhang::Refused);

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
