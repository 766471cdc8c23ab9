// The edit menu.
#include "widgets/edit_menu.h"
#include "widgets/text_area/text_area.h"

#include <functional>

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

QMenu *createEditMenu(TextArea &area)
{
    auto *menu = new QMenu(&area);
    menu->setObjectName(QStringLiteral("TextAreaContextMenu"));
    const TextModel &model = area.model();
    const bool editable = !area.edits().isReadOnly();
    const bool selected = model.hasSelection();
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    const bool canPaste =
        mime && (mime->hasText() || mime->hasFormat(QString::fromLatin1(TextArea::kBytesMimeType)));
    const bool allSelected = model.selectionStart() == 0 && model.selectionEnd() == model.size();
    // Each item asks the edits when it is chosen; the area owns the menu, and so outlives it.
    auto add = [&](const QString &text, auto command, bool enabled, const char *name) {
        QAction *action =
            menu->addAction(text, &area, [edits = &area.edits(), command] { std::invoke(command, *edits); });
        action->setEnabled(enabled);
        action->setObjectName(QString::fromLatin1(name));
    };
    using Key = QKeySequence;
    add(EditMenuCaption("&Undo", Key::Undo), &TextAreaEdits::undo, editable && model.canUndo(), "edit-undo");
    add(EditMenuCaption("&Redo", Key::Redo), &TextAreaEdits::redo, editable && model.canRedo(), "edit-redo");
    menu->addSeparator();
    add(EditMenuCaption("Cu&t", Key::Cut), &TextAreaEdits::cut, editable && selected, "edit-cut");
    add(EditMenuCaption("&Copy", Key::Copy), &TextAreaEdits::copy, selected, "edit-copy");
    add(EditMenuCaption("&Paste", Key::Paste), &TextAreaEdits::paste, editable && canPaste, "edit-paste");
    add(EditMenuCaption("Delete"), &TextAreaEdits::deleteSelection, editable && selected, "edit-delete");
    menu->addSeparator();
    add(EditMenuCaption("Select All", Key::SelectAll), &TextAreaEdits::selectAll,
        model.size() > 0 && !allSelected, "select-all");
    return menu;
}
