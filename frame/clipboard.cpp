#include "frame/clipboard.h"

#include "core/exception.h"
#include "frame/text_codec.h"

#include <utility>

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

bool writeToDesktopClipboard(const std::string &bytes)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(ToQString(bytes), QClipboard::Clipboard);
    return true;
}

ClipboardWriter &clipboardWriter()
{
    static ClipboardWriter writer = writeToDesktopClipboard;
    return writer;
}

bool isCopyKey(const QKeyEvent &key)
{
    // The keypad flag says where the key sits, not what is held with it.
    const Qt::KeyboardModifiers held = key.modifiers() & ~Qt::KeypadModifier;
    return key.key() == Qt::Key_C && held == Qt::ControlModifier;
}

} // namespace

ScopedClipboardWriter::ScopedClipboardWriter(ClipboardWriter writer)
    : ScopedOverride(clipboardWriter(), std::move(writer))
{}

void PutTextOnClipboard(const std::string &bytes)
{
    if (!clipboardWriter()(bytes))
        throw Exception("Cannot open clipboard");
}

BoxCopyShortcut::BoxCopyShortcut(QWidget *box, std::function<void()> copy)
    : QObject(box)
    , m_copy(std::move(copy))
{
    setObjectName("BoxCopyShortcut");
    // Key events reach the focused button first; the button leaves Ctrl+C alone and it travels on
    // to the box, where this filter sees it before the box's own handler.
    box->installEventFilter(this);
}

bool BoxCopyShortcut::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isCopyKey(*key)) {
            if (event->type() == QEvent::ShortcutOverride) {
                // Claim the key so that no shortcut elsewhere in the program takes it first.
                event->accept();
                return true;
            }
            m_copy();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
