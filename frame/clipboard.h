#pragma once

#include "core/scoped_override.h"

#include <functional>
#include <string>

#include <QObject>

class QWidget;

// The clipboard the boxes' Ctrl+C writes to, and that key on a box.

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
