// The edit menu.
#include "widgets/text_area/text_area.h"

#include <functional>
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
    QString out = QCoreApplication::translate("QLineEdit", text);
    if (key) {
        const QString s = QKeySequence(*key).toString(QKeySequence::NativeText);
        if (!s.isEmpty())
            out += QLatin1Char('\t') + s;
    }
    return out;
}

} // namespace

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
    add(caption("&Undo", Key::Undo), &TextAreaEdits::undo, editable && model.canUndo(), "edit-undo");
    add(caption("&Redo", Key::Redo), &TextAreaEdits::redo, editable && model.canRedo(), "edit-redo");
    menu->addSeparator();
    add(caption("Cu&t", Key::Cut), &TextAreaEdits::cut, editable && selected, "edit-cut");
    add(caption("&Copy", Key::Copy), &TextAreaEdits::copy, selected, "edit-copy");
    add(caption("&Paste", Key::Paste), &TextAreaEdits::paste, editable && canPaste, "edit-paste");
    add(caption("Delete"), &TextAreaEdits::deleteSelection, editable && selected, "edit-delete");
    menu->addSeparator();
    add(caption("Select All", Key::SelectAll), &TextAreaEdits::selectAll, model.size() > 0 && !allSelected,
        "select-all");
    return menu;
}
