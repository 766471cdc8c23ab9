// Keys: keyActionOf tells what a key asks of the area, apart from the area's state; TextAreaKeys
// carries it out.
#include "widgets/text_area/text_area_keys.h"

#include "widgets/text_area/text_area_editor.h"
#include "widgets/text_area/text_area_edits.h"
#include "widgets/text_area/text_area_view.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace {

// One control character anywhere rejects the whole text, so the "\r" or "\x01" that some keys
// carry is never typed. Everything from 0x20 up passes except 0x7F; empty text, as from a bare
// modifier key, does not.
bool isPrintable(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

// The area's shortcuts, matched before the keys they are made of (Shift+Delete cuts, it does not
// delete) and in this order. A row names a standard key, or a key with Ctrl and Shift held or not
// (Alt and Meta are not looked at).
struct Shortcut
{
    KeyCommand command;
    QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
    int key = 0;
    bool ctrl = false;
    bool shift = false;
};
constexpr Shortcut kShortcuts[] = {
    {KeyCommand::Undo, QKeySequence::Undo},
    {KeyCommand::Redo, QKeySequence::Redo},
    {KeyCommand::Redo, QKeySequence::UnknownKey, Qt::Key_Z, true, true},
    {KeyCommand::Redo, QKeySequence::UnknownKey, Qt::Key_Y, true, false},
    {KeyCommand::SelectAll, QKeySequence::SelectAll},
    {KeyCommand::Copy, QKeySequence::Copy},
    {KeyCommand::Copy, QKeySequence::UnknownKey, Qt::Key_Insert, true, false},
    {KeyCommand::Cut, QKeySequence::Cut},
    {KeyCommand::Cut, QKeySequence::UnknownKey, Qt::Key_Delete, false, true},
    {KeyCommand::Paste, QKeySequence::Paste},
    {KeyCommand::Paste, QKeySequence::UnknownKey, Qt::Key_Insert, false, true},
};

bool matches(const Shortcut &shortcut, const QKeyEvent &e)
{
    if (shortcut.standard != QKeySequence::UnknownKey)
        return e.matches(shortcut.standard);
    return e.key() == shortcut.key && bool(e.modifiers() & Qt::ControlModifier) == shortcut.ctrl
        && bool(e.modifiers() & Qt::ShiftModifier) == shortcut.shift;
}

// The keys that move or edit by their name alone, whatever the modifiers.
struct NamedKey
{
    int key;
    KeyCommand command;
};
// Shared by keyActionOf and isEditingKey, so a key added here is both carried out and claimed
// ahead of window shortcuts. A new command also needs its case in move or edit, and a moving one
// needs to be listed in press.
constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_Left, KeyCommand::Left},      {Qt::Key_Right, KeyCommand::Right},
    {Qt::Key_Up, KeyCommand::Up},          {Qt::Key_Down, KeyCommand::Down},
    {Qt::Key_PageUp, KeyCommand::PageUp},  {Qt::Key_PageDown, KeyCommand::PageDown},
    {Qt::Key_Home, KeyCommand::Home},      {Qt::Key_End, KeyCommand::End},
    {Qt::Key_Return, KeyCommand::NewLine}, {Qt::Key_Enter, KeyCommand::NewLine},
    {Qt::Key_Escape, KeyCommand::Swallow}, {Qt::Key_Backspace, KeyCommand::Backspace},
    {Qt::Key_Delete, KeyCommand::Delete},
};

KeyCommand namedKeyCommand(int key)
{
    for (const NamedKey &named : kNamedKeys) {
        if (named.key == key)
            return named.command;
    }
    return KeyCommand::None;
}

} // namespace

KeyAction keyActionOf(const QKeyEvent &e)
{
    KeyAction action;
    action.shift = e.modifiers() & Qt::ShiftModifier;
    action.ctrl = e.modifiers() & Qt::ControlModifier;
    action.command = shortcutCommand(e);
    if (action.command == KeyCommand::None)
        action.command = namedKeyCommand(e.key());
    // Tab moves the focus on; it is never typed.
    if (action.command == KeyCommand::None && e.key() != Qt::Key_Tab && e.key() != Qt::Key_Backtab
        && isEditingKey(e) && isPrintable(e.text()))
        action.command = KeyCommand::Type;
    return action;
}

KeyCommand shortcutCommand(const QKeyEvent &e)
{
    for (const Shortcut &shortcut : kShortcuts) {
        if (matches(shortcut, e))
            return shortcut.command;
    }
    return KeyCommand::None;
}

bool isEditingKey(const QKeyEvent &e)
{
    if (shortcutCommand(e) != KeyCommand::None)
        return true;
    // The keys the area moves or edits by; Insert alone does nothing but is the area's.
    if (namedKeyCommand(e.key()) != KeyCommand::None || e.key() == Qt::Key_Insert)
        return true;
    const Qt::KeyboardModifiers mods =
        e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Ctrl+Alt is AltGr on some keyboards: it types.
    return isPrintable(e.text())
        && (mods == Qt::NoModifier || mods == (Qt::ControlModifier | Qt::AltModifier));
}

// The result says whose key it was, not whether anything changed: a letter pressed in a read-only
// area still returns true, though the area refuses the insertion.
bool TextAreaKeys::press(const QKeyEvent &e)
{
    const KeyAction action = keyActionOf(e);
    switch (action.command) {
    case KeyCommand::None:
        return false;
    case KeyCommand::Left:
    case KeyCommand::Right:
    case KeyCommand::Up:
    case KeyCommand::Down:
    case KeyCommand::PageUp:
    case KeyCommand::PageDown:
    case KeyCommand::Home:
    case KeyCommand::End:
        move(action);
        return true;
    default:
        edit(action, e.text());
        return true;
    }
}

void TextAreaKeys::move(const KeyAction &action)
{
    const TextModel &model = m_area.model();
    const bool shift = action.shift;
    const bool ctrl = action.ctrl;
    const TextModel::Pos caret = model.caret();
    switch (action.command) {
    case KeyCommand::Left:
    case KeyCommand::Right: {
        const bool left = action.command == KeyCommand::Left;
        if (!shift && !ctrl && model.hasSelection()) // the selection closes on that side
            m_area.edits().moveCaret(left ? model.selectionStart() : model.selectionEnd(), false);
        else if (ctrl)
            m_area.edits().moveCaret(left ? model.wordLeft(caret) : model.wordRight(caret), shift);
        else
            m_area.edits().moveCaret(left ? model.previousPosition(caret) : model.nextPosition(caret), shift);
        break;
    }
    case KeyCommand::Up:
    case KeyCommand::Down:
        m_area.edits().moveLines(action.command == KeyCommand::Up ? -1 : 1, shift);
        break;
    case KeyCommand::PageUp:
    case KeyCommand::PageDown: {
        const int page = m_area.view().fullyVisibleLines();
        const int sign = action.command == KeyCommand::PageUp ? -1 : 1;
        m_area.view().scrollLines(sign * page);
        m_area.edits().moveLines(sign * page, shift);
        break;
    }
    case KeyCommand::Home:
        m_area.edits().moveCaret(ctrl ? 0 : model.lineStart(model.lineOf(caret)), shift);
        break;
    case KeyCommand::End:
        m_area.edits().moveCaret(ctrl ? model.size() : model.lineEnd(model.lineOf(caret)), shift);
        break;
    default:
        break;
    }
}

void TextAreaKeys::edit(const KeyAction &action, const QString &text)
{
    switch (action.command) {
    case KeyCommand::Undo:
        return m_area.edits().undo();
    case KeyCommand::Redo:
        return m_area.edits().redo();
    case KeyCommand::SelectAll:
        return m_area.edits().selectAll();
    case KeyCommand::Copy:
        return m_area.edits().copy();
    case KeyCommand::Cut:
        return m_area.edits().cut();
    case KeyCommand::Paste:
        return m_area.edits().paste();
    case KeyCommand::Type:
        return m_area.edits().insertTyped(text);
    case KeyCommand::NewLine:
        return m_area.edits().insertNewLine();
    case KeyCommand::Backspace:
        return m_area.edits().deleteBackward(action.ctrl);
    case KeyCommand::Delete:
        return m_area.edits().deleteForward(action.ctrl);
    default: // Swallow
        return;
    }
}
