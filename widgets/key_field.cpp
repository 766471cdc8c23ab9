#include "widgets/key_field.h"

#include "widgets/accessible_text_units.h"
#include "widgets/edit_menu.h"
#include "widgets/event_failure.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <utility>

#include <QAccessible>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextLayout>

namespace {

// What a key costs at its peak, per character: the field's text (two bytes), and the conversions
// of "Criptografar" while the field still holds it: the key's bytes, the message that quotes
// them, the error box's copy of that message, each a byte, and the second copy that each of these
// briefly needs while it is built.
constexpr qsizetype kBytesPerCharacter = 8;

// The room between the frame and the text, as the desktop's line edit leaves it.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

// The most characters laid out at once: what the field shows, with a bound for characters of no
// width.
constexpr int kShownLimit = 4096;

// How far from the shown characters another one's place is measured character by character;
// farther, it is estimated from the font's average width.
constexpr int kMeasuredReach = 4096;

// The part of the text around the caret that the input method is told of.
constexpr int kSurroundingReach = 1024;

// Keys that change the text when the field takes them: typing and the editing commands.
bool editsText(const QKeyEvent &event)
{
    for (const QKeySequence::StandardKey edit :
         {QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Cut, QKeySequence::Delete,
          QKeySequence::Backspace, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
          QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine}) {
        if (event.matches(edit))
            return true;
    }
    const QString text = event.text();
    return event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete
        || (!text.isEmpty() && text.front().isPrint());
}

// Text a key types: printable, and not a shortcut held with Ctrl.
bool typesText(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers mods = event.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    const QString text = event.text();
    return !text.isEmpty() && text.front().isPrint();
}

// A sign that ends a word on its own, as the desktop's line edit has them for Ctrl+arrows.
bool isSeparator(QChar c)
{
    return !c.isSpace() && !c.isLetterOrNumber() && c != u'_';
}

QString boundedMid(const QString &text, qsizetype start, qsizetype length)
{
    return text.mid(start, std::min<qsizetype>(length, kAccessibleTextLimit));
}

} // namespace

KeyField::KeyField(QWidget *parent)
    : QWidget(parent)
{
    installAccessible();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression);
    setAttribute(Qt::WA_MacShowFocusRect);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    setBackgroundRole(QPalette::Base);
    setCursor(Qt::IBeamCursor);
    setAcceptDrops(false);
}

KeyField::~KeyField() = default;

QString KeyField::firstLine(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\r' || text.at(i) == u'\n')
            return text.left(i);
    }
    return text;
}

namespace {

std::optional<std::uint64_t> &memoryLeftForTests()
{
    static std::optional<std::uint64_t> bytes;
    return bytes;
}

} // namespace

ScopedMemoryLeft::ScopedMemoryLeft(std::uint64_t bytes)
    : ScopedOverride(memoryLeftForTests(), bytes)
{}

std::uint64_t KeyField::memoryLeft() noexcept
{
    if (const auto bytes = memoryLeftForTests())
        return *bytes;
    // "MemAvailable:   21881176 kB"
    std::FILE *info = std::fopen("/proc/meminfo", "re");
    if (!info)
        return std::numeric_limits<std::uint64_t>::max();
    char line[128];
    unsigned long long kibibytes = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, info))
        found = std::sscanf(line, "MemAvailable: %llu kB", &kibibytes) == 1;
    std::fclose(info);
    return found ? kibibytes * 1024 : std::numeric_limits<std::uint64_t>::max();
}

bool KeyField::canHold(qsizetype length) noexcept
{
    if (length > std::numeric_limits<int>::max())
        return false;
    // Asked of the system before any of it is taken: the probe below succeeds for blocks far
    // larger than the memory there is.
    if (static_cast<std::uint64_t>(length * kBytesPerCharacter) > memoryLeft())
        return false;
    // Called through volatile pointers, so that the compiler cannot drop an allocation that is
    // freed unused. Untouched, the block costs no more than its address space.
    static void *(*volatile const allocate)(std::size_t) = std::malloc;
    static void (*volatile const release)(void *) = std::free;
    void *probe = allocate(static_cast<std::size_t>(length * kBytesPerCharacter));
    release(probe);
    return probe != nullptr;
}

// ---- the text, the caret and the selection ----

void KeyField::setMaxLength(int length)
{
    m_maxLength = std::max(0, length);
    if (m_text.size() > m_maxLength)
        setText(m_text.left(m_maxLength));
}

void KeyField::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    update();
}

void KeyField::setText(const QString &text)
{
    const QString removed = m_text;
    // Shared with the caller's text: a whole key costs its one copy.
    m_text = text.size() > m_maxLength ? text.left(m_maxLength) : text;
    m_undo.clear();
    m_redo.clear();
    m_preedit.clear();
    m_caret = m_anchor = static_cast<int>(m_text.size());
    m_first = 0;
    m_shift = 0;
    ensureCaretVisible();
    changed(0, removed, m_caret);
    if (removed != m_text)
        emit textChanged(m_text);
}

void KeyField::clear()
{
    if (!m_text.isEmpty())
        replace(0, static_cast<int>(m_text.size()), {}, false);
}

QString KeyField::selectedText() const
{
    return hasSelectedText() ? m_text.mid(selectionStart(), selectionEnd() - selectionStart()) : QString();
}

void KeyField::setCursorPosition(int position)
{
    moveCaret(position, false);
}

void KeyField::setSelection(int start, int length)
{
    const int size = static_cast<int>(m_text.size());
    m_anchor = std::clamp(start, 0, size);
    m_caret = static_cast<int>(std::clamp<qint64>(qint64(start) + length, 0, size));
    ensureCaretVisible();
    notifyCaret();
}

void KeyField::selectAll()
{
    setSelection(0, static_cast<int>(m_text.size()));
}

void KeyField::deselect()
{
    if (!hasSelectedText())
        return;
    m_anchor = m_caret;
    notifyCaret();
}

void KeyField::insert(const QString &text)
{
    const int from = hasSelectedText() ? selectionStart() : m_caret;
    const int to = hasSelectedText() ? selectionEnd() : m_caret;
    const QString line = firstLine(text);
    const qsizetype room = m_maxLength - (m_text.size() - (to - from));
    replace(from, to, line.size() > room ? line.left(std::max<qsizetype>(room, 0)) : line, false);
}

void KeyField::replace(int start, int end, const QString &text, bool typed)
{
    if (start == end && text.isEmpty())
        return;
    const QString removed = m_text.mid(start, end - start);
    if (start == 0 && end == m_text.size())
        m_text = text; // shared, as setText shares it
    else
        m_text.replace(start, end - start, text);
    const int inserted = static_cast<int>(text.size());
    Step *last = m_undo.empty() ? nullptr : &m_undo.back();
    if (typed && removed.isEmpty() && last && last->typed && last->start + last->inserted == start)
        last->inserted += inserted;
    else
        m_undo.push_back({start, inserted, removed, typed});
    m_redo.clear();
    m_caret = m_anchor = start + inserted;
    ensureCaretVisible();
    changed(start, removed, m_caret);
    emit textChanged(m_text);
}

void KeyField::applyStep(std::vector<Step> &from, std::vector<Step> &to)
{
    if (m_readOnly || from.empty())
        return;
    const Step step = from.back();
    const QString there = m_text.mid(step.start, step.inserted);
    m_text.replace(step.start, step.inserted, step.removed);
    from.pop_back();
    to.push_back({step.start, static_cast<int>(step.removed.size()), there, false});
    m_caret = m_anchor = step.start + static_cast<int>(step.removed.size());
    ensureCaretVisible();
    changed(step.start, there, m_caret);
    emit textChanged(m_text);
}

void KeyField::undo()
{
    applyStep(m_undo, m_redo);
}

void KeyField::redo()
{
    applyStep(m_redo, m_undo);
}

void KeyField::cut()
{
    if (m_readOnly || !hasSelectedText())
        return;
    copy();
    replace(selectionStart(), selectionEnd(), {}, false);
}

void KeyField::copy() const
{
    if (hasSelectedText())
        QGuiApplication::clipboard()->setText(selectedText());
}

void KeyField::copySelectionForMiddleClick() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (hasSelectedText() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void KeyField::paste()
{
    pasteFrom(QClipboard::Clipboard);
}

void KeyField::pasteFrom(QClipboard::Mode mode)
{
    if (m_readOnly)
        return;
    DropEventOnFailure(OnFailure::Beep, [&] {
        const QString line = firstLine(QGuiApplication::clipboard()->text(mode));
        if (line.isEmpty() && !hasSelectedText())
            return;
        const int selected = hasSelectedText() ? selectionEnd() - selectionStart() : 0;
        if (!canHold(m_text.size() - selected + line.size())) {
            QApplication::beep();
            return;
        }
        insert(line);
    });
}

void KeyField::moveCaret(int position, bool keepAnchor)
{
    m_caret = std::clamp(position, 0, static_cast<int>(m_text.size()));
    if (!keepAnchor)
        m_anchor = m_caret;
    ensureCaretVisible();
    restartBlink();
    notifyCaret();
}

void KeyField::changed(int start, const QString &removed, int insertedEnd)
{
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent event(this, start, removed.left(kAccessibleTextLimit),
                                         boundedMid(m_text, start, insertedEnd - start));
        QAccessible::updateAccessibility(&event);
    }
    m_toldCaret = m_caret;
    m_toldAnchor = m_anchor;
    restartBlink();
    update();
    updateMicroFocus();
}

// Only a caret or a selection that moved is told: a screen reader takes a caret event on a control
// that is getting the focus for the focus itself, and then leaves that unspoken.
void KeyField::notifyCaret()
{
    if (QAccessible::isActive()) {
        if (m_caret != m_toldCaret) {
            QAccessibleTextCursorEvent event(this, m_caret);
            QAccessible::updateAccessibility(&event);
        }
        if ((m_anchor != m_toldAnchor || m_caret != m_toldCaret)
            && (hasSelectedText() || m_toldAnchor != m_toldCaret)) {
            QAccessibleTextSelectionEvent selection(this, std::min(m_anchor, m_caret),
                                                    std::max(m_anchor, m_caret));
            QAccessible::updateAccessibility(&selection);
        }
    }
    m_toldCaret = m_caret;
    m_toldAnchor = m_anchor;
    update();
    updateMicroFocus();
}

int KeyField::previousCharacter(int position) const
{
    if (position <= 0)
        return 0;
    --position;
    if (position > 0 && m_text.at(position).isLowSurrogate() && m_text.at(position - 1).isHighSurrogate())
        --position;
    return position;
}

int KeyField::nextCharacter(int position) const
{
    const int size = static_cast<int>(m_text.size());
    if (position >= size)
        return size;
    ++position;
    if (position < size && m_text.at(position).isLowSurrogate() && m_text.at(position - 1).isHighSurrogate())
        ++position;
    return position;
}

// Ctrl+Left: back over spaces, then over one word or one run of signs.
int KeyField::wordStart(int from) const
{
    int i = from;
    while (i > 0 && m_text.at(i - 1).isSpace())
        --i;
    const bool signs = i > 0 && isSeparator(m_text.at(i - 1));
    while (i > 0 && !m_text.at(i - 1).isSpace() && isSeparator(m_text.at(i - 1)) == signs)
        --i;
    return i;
}

// Ctrl+Right: over one word or one run of signs, then over the spaces after it.
int KeyField::wordEnd(int from) const
{
    const int size = static_cast<int>(m_text.size());
    int i = from;
    while (i < size && m_text.at(i).isSpace())
        ++i;
    const bool signs = i < size && isSeparator(m_text.at(i));
    while (i < size && !m_text.at(i).isSpace() && isSeparator(m_text.at(i)) == signs)
        ++i;
    while (i < size && m_text.at(i).isSpace())
        ++i;
    return i;
}

// ---- keys ----

bool KeyField::keyMoves(QKeyEvent &event)
{
    enum class To { NextCharacter, PreviousCharacter, NextWord, PreviousWord, Start, End };
    using Key = QKeySequence;
    static const struct
    {
        Key::StandardKey key;
        To to;
        bool select;
    } kMoves[] = {
        {Key::MoveToNextChar, To::NextCharacter, false},
        {Key::MoveToPreviousChar, To::PreviousCharacter, false},
        {Key::SelectNextChar, To::NextCharacter, true},
        {Key::SelectPreviousChar, To::PreviousCharacter, true},
        {Key::MoveToNextWord, To::NextWord, false},
        {Key::MoveToPreviousWord, To::PreviousWord, false},
        {Key::SelectNextWord, To::NextWord, true},
        {Key::SelectPreviousWord, To::PreviousWord, true},
        {Key::MoveToStartOfLine, To::Start, false},
        {Key::MoveToStartOfBlock, To::Start, false},
        {Key::MoveToStartOfDocument, To::Start, false},
        {Key::MoveToEndOfLine, To::End, false},
        {Key::MoveToEndOfBlock, To::End, false},
        {Key::MoveToEndOfDocument, To::End, false},
        {Key::SelectStartOfLine, To::Start, true},
        {Key::SelectStartOfBlock, To::Start, true},
        {Key::SelectStartOfDocument, To::Start, true},
        {Key::SelectEndOfLine, To::End, true},
        {Key::SelectEndOfBlock, To::End, true},
        {Key::SelectEndOfDocument, To::End, true},
    };
    for (const auto &move : kMoves) {
        if (!event.matches(move.key))
            continue;
        // An arrow without Shift leaves a selection at its end.
        const bool collapse = !move.select && hasSelectedText();
        int to = 0;
        switch (move.to) {
        case To::NextCharacter:
            to = collapse ? selectionEnd() : nextCharacter(m_caret);
            break;
        case To::PreviousCharacter:
            to = collapse ? selectionStart() : previousCharacter(m_caret);
            break;
        case To::NextWord:
            to = wordEnd(m_caret);
            break;
        case To::PreviousWord:
            to = wordStart(m_caret);
            break;
        case To::Start:
            break;
        case To::End:
            to = static_cast<int>(m_text.size());
            break;
        }
        moveCaret(to, move.select);
        if (move.select)
            copySelectionForMiddleClick();
        return true;
    }
    if (event.matches(QKeySequence::SelectAll)) {
        selectAll();
        copySelectionForMiddleClick();
        return true;
    }
    if (event.matches(QKeySequence::Copy)) {
        copy();
        return true;
    }
    return false;
}

bool KeyField::keyEdits(QKeyEvent &event)
{
    if (event.matches(QKeySequence::Undo)) {
        undo();
    } else if (event.matches(QKeySequence::Redo)) {
        redo();
    } else if (event.matches(QKeySequence::Cut)) {
        cut();
    } else if (event.matches(QKeySequence::DeleteStartOfWord)) {
        removeSelectionOr(wordStart(m_caret), m_caret);
    } else if (event.matches(QKeySequence::DeleteEndOfWord)) {
        removeSelectionOr(m_caret, wordEnd(m_caret));
    } else if (event.matches(QKeySequence::DeleteEndOfLine)) {
        replace(hasSelectedText() ? selectionStart() : m_caret, static_cast<int>(m_text.size()), {}, false);
    } else if (event.matches(QKeySequence::DeleteCompleteLine)) {
        replace(0, static_cast<int>(m_text.size()), {}, false);
    } else if (event.matches(QKeySequence::Backspace) || event.key() == Qt::Key_Backspace) {
        removeSelectionOr(previousCharacter(m_caret), m_caret);
    } else if (event.matches(QKeySequence::Delete) || event.key() == Qt::Key_Delete) {
        removeSelectionOr(m_caret, nextCharacter(m_caret));
    } else if (typesText(event)) {
        return insertTyped(event.text());
    } else {
        return false;
    }
    return true;
}

void KeyField::removeSelectionOr(int start, int end)
{
    if (hasSelectedText())
        replace(selectionStart(), selectionEnd(), {}, false);
    else
        replace(start, end, {}, false);
}

bool KeyField::insertTyped(const QString &text)
{
    const int from = hasSelectedText() ? selectionStart() : m_caret;
    const int to = hasSelectedText() ? selectionEnd() : m_caret;
    const QString line = firstLine(text);
    if (m_text.size() - (to - from) + line.size() > m_maxLength)
        return true; // the desktop's line edit takes nothing past its limit, silently
    replace(from, to, line, true);
    return true;
}

void KeyField::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        event->accept();
        paste();
        return;
    }
    if (!m_readOnly && editsText(*event) && !canHold(m_text.size() + event->text().size())) {
        event->accept();
        QApplication::beep();
        return;
    }
    DropEventOnFailure(OnFailure::Beep, [&] {
        if (keyMoves(*event) || (!m_readOnly && keyEdits(*event)))
            event->accept();
        else
            event->ignore(); // Enter, Esc, Tab, Up and Down go on to the window
    });
}

// ---- the mouse ----

void KeyField::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton) {
        event->ignore();
        return;
    }
    const bool extend = event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier);
    m_dragging = event->button() == Qt::LeftButton;
    moveCaret(cursorPositionAt(event->position().toPoint()), extend);
}

void KeyField::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    moveCaret(cursorPositionAt(event->position().toPoint()), true);
}

void KeyField::mouseReleaseEvent(QMouseEvent *event)
{
    // A middle click pastes the selection where the press put the caret, as the line edit does.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()
        && !m_readOnly) {
        event->accept();
        deselect();
        pasteFrom(QClipboard::Selection);
        return;
    }
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        DropEventOnFailure(OnFailure::Silent, [&] { copySelectionForMiddleClick(); });
    }
}

void KeyField::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The word, the run of signs or the run of spaces under the pointer.
    const int at = cursorPositionAt(event->position().toPoint());
    const int size = static_cast<int>(m_text.size());
    if (at >= size && size == 0)
        return;
    const int pos = std::min(at, size - 1);
    const QChar c = m_text.at(pos);
    const auto same = [&](QChar other) {
        return c.isSpace() ? other.isSpace() : !other.isSpace() && isSeparator(other) == isSeparator(c);
    };
    int start = pos;
    while (start > 0 && same(m_text.at(start - 1)))
        --start;
    int end = pos + 1;
    while (end < size && same(m_text.at(end)))
        ++end;
    setSelection(start, end - start);
    m_dragging = false;
    DropEventOnFailure(OnFailure::Silent, [&] { copySelectionForMiddleClick(); });
}

QMenu *KeyField::createStandardContextMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    const bool editable = !m_readOnly;
    const bool selected = hasSelectedText();
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    const bool canPaste = mime && mime->hasText();
    const bool allSelected = selectionStart() == 0 && selectionEnd() == m_text.size();
    // The field owns the menu, and so outlives it.
    auto add = [&](const QString &caption, void (KeyField::*command)(), bool enabled, const char *name) {
        QAction *action = menu->addAction(caption, this, command);
        action->setEnabled(enabled);
        action->setObjectName(QString::fromLatin1(name));
    };
    using Key = QKeySequence;
    add(EditMenuCaption("&Undo", Key::Undo), &KeyField::undo, editable && isUndoAvailable(), "edit-undo");
    add(EditMenuCaption("&Redo", Key::Redo), &KeyField::redo, editable && isRedoAvailable(), "edit-redo");
    menu->addSeparator();
    add(EditMenuCaption("Cu&t", Key::Cut), &KeyField::cut, editable && selected, "edit-cut");
    QAction *copyItem = menu->addAction(EditMenuCaption("&Copy", Key::Copy), this, [this] { copy(); });
    copyItem->setEnabled(selected);
    copyItem->setObjectName(QStringLiteral("edit-copy"));
    add(EditMenuCaption("&Paste", Key::Paste), &KeyField::paste, editable && canPaste, "edit-paste");
    QAction *deleteItem = menu->addAction(EditMenuCaption("Delete"), this, [this] {
        if (!m_readOnly)
            removeSelectionOr(m_caret, m_caret);
    });
    deleteItem->setEnabled(editable && selected);
    deleteItem->setObjectName(QStringLiteral("edit-delete"));
    menu->addSeparator();
    add(EditMenuCaption("Select All", Key::SelectAll), &KeyField::selectAll,
        !m_text.isEmpty() && !allSelected, "select-all");
    return menu;
}

void KeyField::contextMenuEvent(QContextMenuEvent *event)
{
    DropEventOnFailure(OnFailure::Silent, [&] {
        QMenu *menu = createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    });
}

void KeyField::dragEnterEvent(QDragEnterEvent *event)
{
    event->ignore();
}

void KeyField::dragMoveEvent(QDragMoveEvent *event)
{
    event->ignore();
}

void KeyField::dropEvent(QDropEvent *event)
{
    event->ignore();
}

// ---- the input method ----

void KeyField::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_readOnly) {
        event->ignore();
        return;
    }
    const QString commit = firstLine(event->commitString());
    if (!commit.isEmpty() && !canHold(m_text.size() + commit.size())) {
        event->accept();
        QApplication::beep();
        return;
    }
    DropEventOnFailure(OnFailure::Beep, [&] {
        int from = hasSelectedText() ? selectionStart() : m_caret;
        int to = hasSelectedText() ? selectionEnd() : m_caret;
        if (event->replacementLength() > 0) {
            from = std::clamp(m_caret + event->replacementStart(), 0, static_cast<int>(m_text.size()));
            to = std::clamp(from + event->replacementLength(), from, static_cast<int>(m_text.size()));
        }
        if (from != to || !commit.isEmpty())
            replace(from, to, commit, false);
        m_preedit = event->preeditString();
        m_preeditCaret = static_cast<int>(m_preedit.size());
        for (const QInputMethodEvent::Attribute &a : event->attributes()) {
            if (a.type == QInputMethodEvent::Cursor)
                m_preeditCaret = std::clamp(a.start, 0, static_cast<int>(m_preedit.size()));
            else if (a.type == QInputMethodEvent::Selection && m_preedit.isEmpty())
                setSelection(a.start, a.length);
        }
        event->accept();
        update();
        updateMicroFocus();
    });
}

QVariant KeyField::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Positions are within the part of the text the input method is told of.
    const int windowStart = std::max(0, m_caret - kSurroundingReach);
    const int windowEnd =
        static_cast<int>(std::min<qsizetype>(m_text.size(), qsizetype(m_caret) + kSurroundingReach));
    switch (query) {
    case Qt::ImEnabled:
        return isEnabled() && !m_readOnly;
    case Qt::ImCursorRectangle:
        return cursorRect();
    case Qt::ImAnchorRectangle:
        return characterRectangle(m_anchor);
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return m_caret - windowStart;
    case Qt::ImAnchorPosition:
        return std::clamp(m_anchor, windowStart, windowEnd) - windowStart;
    case Qt::ImSurroundingText:
        return m_text.mid(windowStart, windowEnd - windowStart);
    case Qt::ImTextBeforeCursor:
        return m_text.mid(windowStart, m_caret - windowStart);
    case Qt::ImTextAfterCursor:
        return m_text.mid(m_caret, windowEnd - m_caret);
    case Qt::ImCurrentSelection:
        return boundedMid(m_text, std::max(selectionStart(), 0),
                          hasSelectedText() ? selectionEnd() - selectionStart() : 0);
    case Qt::ImMaximumTextLength:
        return m_maxLength;
    case Qt::ImReadOnly:
        return m_readOnly;
    case Qt::ImHints:
        return static_cast<int>(inputMethodHints());
    default:
        return QWidget::inputMethodQuery(query);
    }
}

// ---- focus, caret and view ----

void KeyField::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
         || reason == Qt::ShortcutFocusReason)
        && !hasSelectedText())
        selectAll();
    restartBlink();
    update();
    QWidget::focusInEvent(event);
}

void KeyField::focusOutEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        deselect();
    m_blink.stop();
    m_caretShown = false;
    m_dragging = false;
    update();
    QWidget::focusOutEvent(event);
}

void KeyField::restartBlink()
{
    if (!hasFocus()) {
        m_blink.stop();
        return;
    }
    m_caretShown = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash >= 2)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
    update();
}

void KeyField::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_blink.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_caretShown = !m_caretShown;
    update();
}

bool KeyField::event(QEvent *event)
{
    // The edit keys are the field's own, before any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste)
            || key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Undo)
            || key->matches(QKeySequence::Redo) || key->matches(QKeySequence::SelectAll) || typesText(*key)) {
            key->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void KeyField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        ensureCaretVisible();
    update();
    QWidget::changeEvent(event);
}

void KeyField::resizeEvent(QResizeEvent *event)
{
    ensureCaretVisible();
    QWidget::resizeEvent(event);
}

void KeyField::initStyleOption(QStyleOptionFrame *option) const
{
    option->initFrom(this);
    option->rect = contentsRect();
    option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, option, this);
    option->midLineWidth = 0;
    option->state |= QStyle::State_Sunken;
    if (m_readOnly)
        option->state |= QStyle::State_ReadOnly;
    option->features = QStyleOptionFrame::None;
}

QRect KeyField::lineRect() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    const int height = fontMetrics().height();
    const int top = contents.y() + (contents.height() - height + 1) / 2;
    return {contents.x() + kHorizontalMargin, top, contents.width() - 2 * kHorizontalMargin, height};
}

int KeyField::advance(int from, int to, int limit) const
{
    const QFontMetrics metrics = fontMetrics();
    int sum = 0;
    for (int i = from; i < to && sum <= limit; ++i)
        sum += metrics.horizontalAdvance(m_text.at(i));
    return sum;
}

int KeyField::shownEnd() const
{
    const int width = lineRect().width() + m_shift;
    const QFontMetrics metrics = fontMetrics();
    const int last = static_cast<int>(std::min<qsizetype>(m_text.size(), qsizetype(m_first) + kShownLimit));
    int end = m_first;
    for (int sum = 0; end < last && sum <= width; ++end)
        sum += metrics.horizontalAdvance(m_text.at(end));
    if (end < m_text.size() && m_text.at(end).isLowSurrogate())
        ++end;
    return end;
}

void KeyField::ensureCaretVisible()
{
    const int size = static_cast<int>(m_text.size());
    const int width = std::max(1, lineRect().width() - style()->pixelMetric(QStyle::PM_TextCursorWidth));
    const QFontMetrics metrics = fontMetrics();
    // The first character from which the text up to `end` fills the line, and how much of it
    // stands left of the line.
    const auto fillingUpTo = [&](int end) {
        int first = end;
        int sum = 0;
        while (first > 0 && sum < width)
            sum += metrics.horizontalAdvance(m_text.at(--first));
        return std::pair {first, std::max(0, sum - width)};
    };
    // The width of the text from the line's left edge up to `end`.
    const auto shownUpTo = [&](int end) {
        return advance(m_first, end, width + m_shift) - m_shift;
    };
    m_first = std::clamp(m_first, 0, size);
    if (m_caret < m_first || (m_caret == m_first && m_shift > 0)) {
        m_first = m_caret;
        m_shift = 0;
    } else if (shownUpTo(m_caret) > width) {
        std::tie(m_first, m_shift) = fillingUpTo(m_caret);
    }
    // No room left empty at the right while the text's start is out of sight.
    if ((m_first > 0 || m_shift > 0) && shownUpTo(size) < width) {
        const auto [first, shift] = fillingUpTo(size);
        if (first < m_first || (first == m_first && shift < m_shift)) {
            m_first = first;
            m_shift = shift;
        }
    }
    if (m_first > 0 && m_first < size && m_text.at(m_first).isLowSurrogate())
        --m_first;
    update();
}

void KeyField::layOutShown(QTextLayout &layout) const
{
    const int end = shownEnd();
    QString shown = m_text.mid(m_first, end - m_first);
    if (!m_preedit.isEmpty() && m_caret >= m_first && m_caret <= end) {
        shown.insert(m_caret - m_first, m_preedit);
        QTextLayout::FormatRange underline;
        underline.start = m_caret - m_first;
        underline.length = static_cast<int>(m_preedit.size());
        underline.format.setFontUnderline(true);
        layout.setFormats({underline});
    }
    layout.setText(shown);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
}

QRect KeyField::cursorRect() const
{
    QTextLayout layout;
    layOutShown(layout);
    const QRect line = lineRect();
    const int inShown = m_caret - m_first + (m_preedit.isEmpty() ? 0 : m_preeditCaret);
    const int x = line.x() - m_shift + qRound(layout.lineAt(0).cursorToX(inShown));
    return {x, line.y(), style()->pixelMetric(QStyle::PM_TextCursorWidth), line.height() + 1};
}

QRect KeyField::characterRectangle(int position) const
{
    const int size = static_cast<int>(m_text.size());
    position = std::clamp(position, 0, size);
    const QRect line = lineRect();
    const QFontMetrics metrics = fontMetrics();
    const int end = shownEnd();
    // Measured a character at a time up to kMeasuredReach away, estimated farther.
    const auto distance = [&](int from, int to) {
        const int measured = std::min(to, from + kMeasuredReach);
        const qint64 far = qint64(to - measured) * metrics.averageCharWidth();
        return static_cast<int>(std::min<qint64>(advance(from, measured, INT_MAX / 4) + far, INT_MAX / 4));
    };
    int x = 0;
    if (position < m_first) {
        x = line.x() - m_shift - distance(position, m_first);
    } else if (position > end) {
        x = line.x() - m_shift + advance(m_first, end, INT_MAX / 4) + distance(end, position);
    } else {
        QTextLayout layout;
        layOutShown(layout);
        x = line.x() - m_shift + qRound(layout.lineAt(0).cursorToX(position - m_first));
    }
    const int width = position < size ? metrics.horizontalAdvance(m_text.at(position)) : 0;
    return {x, line.y(), width, line.height()};
}

int KeyField::cursorPositionAt(const QPoint &point) const
{
    const int size = static_cast<int>(m_text.size());
    const QFontMetrics metrics = fontMetrics();
    const int x = point.x() - lineRect().x() + m_shift;
    if (x < 0) { // left of the line: as far back as the point is
        int pos = m_first;
        for (int sum = 0; pos > 0 && sum < -x;)
            sum += metrics.horizontalAdvance(m_text.at(--pos));
        return pos;
    }
    QTextLayout layout;
    layOutShown(layout);
    const QTextLine line = layout.lineAt(0);
    const int end = shownEnd();
    if (x > line.naturalTextWidth() && end < size) {
        int pos = end;
        for (qreal sum = line.naturalTextWidth(); pos < size && sum < x;)
            sum += metrics.horizontalAdvance(m_text.at(pos++));
        return pos;
    }
    return std::min(m_first + line.xToCursor(x), size);
}

QSize KeyField::sizeHint() const
{
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    const int h = std::max(metrics.height(), 14) + 2 * kVerticalMargin;
    const int w = metrics.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * kHorizontalMargin;
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

QSize KeyField::minimumSizeHint() const
{
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    const int h = metrics.height() + std::max(2 * kVerticalMargin, metrics.leading());
    const int w = metrics.maxWidth();
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

void KeyField::paintEvent(QPaintEvent * /*event*/)
{
    DropEventOnFailure(OnFailure::Silent, [&] {
        QPainter painter(this);
        QStyleOptionFrame panel;
        initStyleOption(&panel);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
        const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
        painter.setClipRect(contents);

        QTextLayout layout;
        layOutShown(layout);
        const QTextLine line = layout.lineAt(0);
        const QRect rect = lineRect();
        const QPointF origin(rect.x() - m_shift, rect.y() - (qRound(line.ascent()) - fontMetrics().ascent()));
        QList<QTextLayout::FormatRange> selections;
        // The selection is shown only while the field has the focus.
        if (hasSelectedText() && hasFocus() && m_preedit.isEmpty()) {
            const int end = shownEnd();
            const int from = std::max(selectionStart(), m_first);
            const int to = std::min(selectionEnd(), end);
            if (to > from) {
                QTextLayout::FormatRange range;
                range.start = from - m_first;
                range.length = to - from;
                range.format.setBackground(panel.palette.brush(QPalette::Highlight));
                range.format.setForeground(panel.palette.brush(QPalette::HighlightedText));
                selections.append(range);
            }
        }
        painter.setPen(panel.palette.color(QPalette::Text));
        layout.draw(&painter, origin, selections, contents);
        if (m_caretShown && hasFocus() && !m_readOnly) {
            const int inShown = m_caret - m_first + (m_preedit.isEmpty() ? 0 : m_preeditCaret);
            layout.drawCursor(&painter, origin, inShown, style()->pixelMetric(QStyle::PM_TextCursorWidth));
        }
    });
}
