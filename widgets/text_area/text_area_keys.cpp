// Keys: keyActionOf tells what a key asks of the area, apart from the area's state; the TextArea
// members below carry it out.
#include "widgets/text_area/text_area_keys.h"

#include "widgets/event_failure.h"
#include "widgets/text_area/text_area.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QScrollBar>

namespace {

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

// The standard shortcuts, and the classic edit control's Ctrl+Y, Ctrl+Insert, Shift+Delete and
// Shift+Insert beside them. They are matched before the keys they are made of.
KeyCommand shortcutCommand(const QKeyEvent &e, bool shift, bool ctrl)
{
    const int key = e.key();
    if (e.matches(QKeySequence::Undo))
        return KeyCommand::Undo;
    if (e.matches(QKeySequence::Redo) || (ctrl && shift && key == Qt::Key_Z)
        || (ctrl && !shift && key == Qt::Key_Y))
        return KeyCommand::Redo;
    if (e.matches(QKeySequence::SelectAll))
        return KeyCommand::SelectAll;
    if (e.matches(QKeySequence::Copy) || (ctrl && !shift && key == Qt::Key_Insert))
        return KeyCommand::Copy;
    if (e.matches(QKeySequence::Cut) || (shift && !ctrl && key == Qt::Key_Delete))
        return KeyCommand::Cut;
    if (e.matches(QKeySequence::Paste) || (shift && !ctrl && key == Qt::Key_Insert))
        return KeyCommand::Paste;
    return KeyCommand::None;
}

// The keys that move or edit by their name alone, whatever the modifiers.
struct NamedKey
{
    int key;
    KeyCommand command;
};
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
    action.command = shortcutCommand(e, action.shift, action.ctrl);
    if (action.command == KeyCommand::None)
        action.command = namedKeyCommand(e.key());
    // Tab moves the focus on; it is never typed.
    if (action.command == KeyCommand::None && e.key() != Qt::Key_Tab && e.key() != Qt::Key_Backtab
        && isEditingKey(e) && isPrintable(e.text()))
        action.command = KeyCommand::Type;
    return action;
}

bool isEditingKey(const QKeyEvent &e)
{
    if (e.matches(QKeySequence::Copy) || e.matches(QKeySequence::Cut) || e.matches(QKeySequence::Paste)
        || e.matches(QKeySequence::Undo) || e.matches(QKeySequence::Redo)
        || e.matches(QKeySequence::SelectAll))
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

bool TextArea::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys the area handles itself win over window shortcuts.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab && isEditingKey(*key)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TextArea::keyPressEvent(QKeyEvent *event)
{
    DropEventOnFailure(OnFailure::Silent, [&] {
        if (handleKey(event))
            event->accept();
        else
            event->ignore();
    });
}

bool TextArea::handleKey(QKeyEvent *e)
{
    const KeyAction action = keyActionOf(*e);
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
        moveByKey(action);
        return true;
    default:
        editByKey(action, e->text());
        return true;
    }
}

void TextArea::moveByKey(const KeyAction &action)
{
    const bool shift = action.shift;
    const bool ctrl = action.ctrl;
    const Pos caret = m_model.caret();
    switch (action.command) {
    case KeyCommand::Left:
    case KeyCommand::Right: {
        const bool left = action.command == KeyCommand::Left;
        if (!shift && !ctrl && m_model.hasSelection()) // the selection closes on that side
            moveCaret(left ? m_model.selectionStart() : m_model.selectionEnd(), false);
        else if (ctrl)
            moveCaret(left ? m_model.wordLeft(caret) : m_model.wordRight(caret), shift);
        else
            moveCaret(left ? m_model.previousPosition(caret) : m_model.nextPosition(caret), shift);
        break;
    }
    case KeyCommand::Up:
    case KeyCommand::Down:
        moveVertically(action.command == KeyCommand::Up ? -1 : 1, shift);
        break;
    case KeyCommand::PageUp:
    case KeyCommand::PageDown: {
        const int page = fullyVisibleLines();
        const int sign = action.command == KeyCommand::PageUp ? -1 : 1;
        verticalScrollBar()->setValue(verticalScrollBar()->value() + sign * page);
        moveVertically(sign * page, shift);
        break;
    }
    case KeyCommand::Home:
        moveCaret(ctrl ? 0 : m_model.lineStart(m_model.lineOf(caret)), shift);
        break;
    case KeyCommand::End:
        moveCaret(ctrl ? m_model.size() : m_model.lineEnd(m_model.lineOf(caret)), shift);
        break;
    default:
        break;
    }
}

void TextArea::editByKey(const KeyAction &action, const QString &text)
{
    const Pos caret = m_model.caret();
    switch (action.command) {
    case KeyCommand::Undo:
        return undo();
    case KeyCommand::Redo:
        return redo();
    case KeyCommand::SelectAll:
        return selectAll();
    case KeyCommand::Copy:
        return copy();
    case KeyCommand::Cut:
        return cut();
    case KeyCommand::Paste:
        return paste();
    case KeyCommand::Type:
        return insertTyped(text);
    case KeyCommand::Swallow:
        return;
    default:
        break;
    }
    if (m_readOnly)
        return;
    DropEventOnFailure(OnFailure::Beep, [&] {
        if (action.command == KeyCommand::NewLine) {
            afterEdit(m_model.insert("\r\n", TextModel::EditKind::Typing));
        } else if (action.command == KeyCommand::Backspace) {
            if (action.ctrl && !m_model.hasSelection())
                m_model.select(caret, m_model.wordLeft(caret));
            afterEdit(m_model.deleteBackward());
        } else if (action.command == KeyCommand::Delete) {
            if (action.ctrl && !m_model.hasSelection())
                m_model.select(caret, m_model.wordRight(caret));
            afterEdit(m_model.deleteForward());
        }
    });
}
