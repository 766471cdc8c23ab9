#pragma once

class QKeyEvent;
class QString;
class TextAreaEditor;

// What a key press asks of a text area, apart from the area's state: the area carries it out (its
// edits refuse what a read-only area does not allow).
enum class KeyCommand {
    None, // not the area's: it goes on to the window (Tab and Backtab move the focus)
    Undo,
    Redo,
    SelectAll,
    Copy,
    Cut,
    Paste,
    Left,
    Right,
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    NewLine,
    Swallow, // taken and ignored (Escape), so that it reaches no window shortcut
    Backspace,
    Delete,
    Type, // the key's text is typed
};

struct KeyAction
{
    KeyCommand command = KeyCommand::None;
    bool shift = false; // extends the selection while moving
    bool ctrl = false; // by words, or to the text's ends
};

KeyAction keyActionOf(const QKeyEvent &event);

// The edit command a shortcut of the area names (KeyCommand::None for a key that is none of them):
// the standard undo, redo, select all, copy, cut and paste keys, and the classic edit control's
// Ctrl+Y, Ctrl+Shift+Z, Ctrl+Insert, Shift+Delete and Shift+Insert beside them. One table serves
// both the command a key runs and the keys the area wins from window shortcuts.
KeyCommand shortcutCommand(const QKeyEvent &event);

// Whether the area handles the key itself (it then wins over window shortcuts): its shortcuts,
// editing and moving keys, and keys that type (with Ctrl+Alt too, which is AltGr on some keyboards).
bool isEditingKey(const QKeyEvent &event);

// Carries out a key press on a text area: moves the caret, edits, or runs an edit command. Keys keep
// no state of their own between presses (the x that vertical moves keep is the caret's, the area's).
class TextAreaKeys
{
public:
    explicit TextAreaKeys(TextAreaEditor &area)
        : m_area(area)
    {}

    // Whether the key press is the area's (it was then carried out); one that is not goes on to
    // the window.
    bool press(const QKeyEvent &event);

private:
    void move(const KeyAction &action);
    void edit(const KeyAction &action, const QString &text);

    TextAreaEditor &m_area;
};
