// The edit menu, at the pointer or (from the menu key) at the caret.
#include "widgets/event_failure.h"
#include "widgets/text_area/text_area.h"

#include <optional>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

namespace {

// A caption of Qt's own line edit menu, so that it comes translated with Qt's catalogue, and the
// shortcut of `key` after a tab when there is one.
QString caption(const char *text, std::optional<QKeySequence::StandardKey> key = std::nullopt)
{
    QString out = QCoreApplication::translate("QLineEdit", text);
    if (key) {
        const QString s = QKeySequence(*key).toString(QKeySequence::NativeText);
        if (!s.isEmpty())
            out += QLatin1Char('\t') + s;
    }
    return out;
}

} // namespace

QMenu *TextArea::createStandardContextMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("TextAreaContextMenu"));
    const bool editable = !m_readOnly;
    const bool selected = m_model.hasSelection();
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    const bool canPaste = mime && (mime->hasText() || mime->hasFormat(QString::fromLatin1(kBytesMimeType)));
    const bool allSelected = m_model.selectionStart() == 0 && m_model.selectionEnd() == m_model.size();
    auto add = [&](const QString &text, auto slot, bool enabled, const char *name) {
        QAction *action = menu->addAction(text, this, slot);
        action->setEnabled(enabled);
        action->setObjectName(QString::fromLatin1(name));
    };
    using Key = QKeySequence;
    add(caption("&Undo", Key::Undo), &TextArea::undo, editable && m_model.canUndo(), "edit-undo");
    add(caption("&Redo", Key::Redo), &TextArea::redo, editable && m_model.canRedo(), "edit-redo");
    menu->addSeparator();
    add(caption("Cu&t", Key::Cut), &TextArea::cut, editable && selected, "edit-cut");
    add(caption("&Copy", Key::Copy), &TextArea::copy, selected, "edit-copy");
    add(caption("&Paste", Key::Paste), &TextArea::paste, editable && canPaste, "edit-paste");
    add(caption("Delete"), &TextArea::deleteSelection, editable && selected, "edit-delete");
    menu->addSeparator();
    add(caption("Select All", Key::SelectAll), &TextArea::selectAll, m_model.size() > 0 && !allSelected,
        "select-all");
    return menu;
}

void TextArea::contextMenuEvent(QContextMenuEvent *event)
{
    DropEventOnFailure(OnFailure::Silent, [&] {
        setFocus(Qt::PopupFocusReason);
        QMenu *menu = createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // From the keyboard (the menu key), the menu opens at the caret.
        const QPoint at = event->reason() == QContextMenuEvent::Keyboard
            ? viewport()->mapToGlobal(characterRect(m_model.caret()).bottomLeft())
            : event->globalPos();
        menu->popup(at);
        event->accept();
    });
}
