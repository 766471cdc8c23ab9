// The edit menu.
#include "widgets/text_area/text_area.h"

#include <optional>

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

namespace {

// A caption of Qt's own line edit menu, so that it comes translated with Qt's catalogue, and the
// shortcut of `key` after a tab when there is one.
QString caption(const char *text, std::optional<QKeySequence::StandardKey> key = std::nullopt)
{
    // The source text, ampersand included, is the lookup key within Qt's "QLineEdit" context, so
    // it must match Qt's own spelling; text without a translation comes back unchanged.
    QString out = QCoreApplication::translate("QLineEdit", text);
    if (key) {
        const QString s = QKeySequence(*key).toString(QKeySequence::NativeText);
        // A platform may bind no key to a standard action, and the caption then ends without a
        // dangling tab.
        if (!s.isEmpty())
            out += QLatin1Char('\t') + s;
    }
    return out;
}

} // namespace

// Builds the menu from the area's state at this moment. The enabled flags do not follow later
// changes, so a menu kept open or reused would show old ones. The area is the menu's parent and
// deletes it at the latest with itself.
QMenu *createEditMenu(TextArea &area)
{
    auto *menu = new QMenu(&area);
    menu->setObjectName(QStringLiteral("TextAreaContextMenu"));
    const bool editable = !area.isReadOnly();
    const bool selected = area.hasSelection();
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    const bool canPaste =
        mime && (mime->hasText() || mime->hasFormat(QString::fromLatin1(TextArea::kBytesMimeType)));
    const bool allSelected = area.selectionStart() == 0 && area.selectionEnd() == area.size();
    auto add = [&](const QString &text, auto slot, bool enabled, const char *name) {
        // The menu owns the action, and naming the area as receiver ends the connection when the
        // area is destroyed.
        QAction *action = menu->addAction(text, &area, slot);
        action->setEnabled(enabled);
        action->setObjectName(QString::fromLatin1(name));
    };
    using Key = QKeySequence;
    add(caption("&Undo", Key::Undo), &TextArea::undo, editable && area.canUndo(), "edit-undo");
    add(caption("&Redo", Key::Redo), &TextArea::redo, editable && area.canRedo(), "edit-redo");
    menu->addSeparator();
    add(caption("Cu&t", Key::Cut), &TextArea::cut, editable && selected, "edit-cut");
    add(caption("&Copy", Key::Copy), &TextArea::copy, selected, "edit-copy");
    add(caption("&Paste", Key::Paste), &TextArea::paste, editable && canPaste, "edit-paste");
    add(caption("Delete"), &TextArea::deleteSelection, editable && selected, "edit-delete");
    menu->addSeparator();
    add(caption("Select All", Key::SelectAll), &TextArea::selectAll, area.size() > 0 && !allSelected,
        "select-all");
    return menu;
}
