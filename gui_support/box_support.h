#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// What the message box and the error box share: their Ctrl+C, the clipboard it writes to, and
// where a box opens.

// Puts Windows-1252 bytes on the clipboard as plain text; false when the clipboard is busy.
using ClipboardWriter = std::function<bool(const std::string &bytes)>;

// Replaces the clipboard writer (tests make the clipboard busy with it); an empty writer restores
// the desktop's clipboard.
void SetClipboardWriter(ClipboardWriter writer);

// Writes through the current writer; throws Exception("Cannot open clipboard") when it is busy.
void PutTextOnClipboard(const std::string &bytes);

// Ctrl+C on a box, the Ctrl key alone: a beep and the box's block (MessageBoxClipboardText) on the
// clipboard, the box staying open. With Shift, Alt or Meta held as well the key is left to the box.
// The copy runs under the guard, so a busy clipboard reaches the error box. Installs itself on
// `box` as an event filter and is owned by it.
class BoxCopyShortcut : public QObject
{
    Q_OBJECT

public:
    BoxCopyShortcut(QWidget *box, std::string title, std::string text, std::vector<std::string> captions);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::string m_title;
    std::string m_text;
    std::vector<std::string> m_captions;
};

// The screen a box opens on: the active window's when there is one, else the primary screen.
QScreen *ScreenForNewBox();

// The top-left corner that centres a window of `size` in `area`, never above or left of the area.
QPoint CentredTopLeft(const QRect &area, QSize size);
