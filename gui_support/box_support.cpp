#include "gui_support/box_support.h"

#include "core/exception.h"
#include "core/windows1252.h"
#include "gui_support/guard.h"
#include "gui_support/message_boxes.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

namespace {

bool writeToDesktopClipboard(const std::string &bytes)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(QString::fromStdU16String(cp1252::decode(bytes)), QClipboard::Clipboard);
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

void SetClipboardWriter(ClipboardWriter writer)
{
    clipboardWriter() = writer ? std::move(writer) : ClipboardWriter(writeToDesktopClipboard);
}

void PutTextOnClipboard(const std::string &bytes)
{
    if (!clipboardWriter()(bytes))
        throw Exception("Cannot open clipboard");
}

BoxCopyShortcut::BoxCopyShortcut(QWidget *box, std::string title, std::string text,
                                 std::vector<std::string> captions)
    : QObject(box)
    , m_title(std::move(title))
    , m_text(std::move(text))
    , m_captions(std::move(captions))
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
            RunGuarded([this] {
                QApplication::beep();
                PutTextOnClipboard(MessageBoxClipboardText(m_title, m_text, m_captions));
            });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QScreen *ScreenForNewBox()
{
    if (const QWidget *active = QApplication::activeWindow(); active && active->screen())
        return active->screen();
    return QGuiApplication::primaryScreen();
}

QPoint CentredTopLeft(const QRect &area, QSize size)
{
    return {std::max(area.left(), area.left() + (area.width() - size.width()) / 2),
            std::max(area.top(), area.top() + (area.height() - size.height()) / 2)};
}
