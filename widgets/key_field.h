#pragma once

#include "core/scoped_override.h"

#include <cstdint>
#include <optional>
#include <vector>

#include <QBasicTimer>
#include <QClipboard>
#include <QString>
#include <QWidget>

class QMenu;
class QStyleOptionFrame;
class QTextLayout;

// The key field: a one-line edit of any length. Text pasted into it by any road (Ctrl+V,
// Shift+Insert, the edit menu, a middle click with the selection) is taken up to its first line
// break, CR or LF, and the rest is dropped; it takes no drops. An edit that cannot get the memory it
// needs is refused with a beep and changes nothing.
//
// Its memory is its text and little more: it lays out only the characters it shows, and an undo
// step keeps the text an edit removed, never a copy of what it inserted. Behaves as the desktop's
// line edit: the whole text selected when the focus comes by keyboard, the selection hidden and
// dropped when the focus leaves, Enter, Esc, Up and Down left to the window, the standard edit
// menu on a right click.
class KeyField : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText USER true)
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)

public:
    explicit KeyField(QWidget *parent = nullptr);
    ~KeyField() override;

    // `text` up to its first CR or LF.
    static QString firstLine(const QString &text);

    // Whether an edit that leaves `length` characters in the field can get the memory that the
    // field and a cipher action on its text need at their peak: no more than the system has left
    // (its own estimate of what it can give without swapping, of which an address space that
    // overcommit lets through says nothing), and within the process's address space, which is
    // asked for and given back at once.
    static bool canHold(qsizetype length) noexcept;

    // The memory the system has left, in bytes (MemAvailable); the largest value where it cannot
    // tell.
    static std::uint64_t memoryLeft() noexcept;

    // The line edit's interface, in characters (UTF-16 units) of the text.
    const QString &text() const { return m_text; }
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    int cursorPosition() const { return m_caret; }
    void setCursorPosition(int position);
    bool hasSelectedText() const { return m_anchor != m_caret; }
    QString selectedText() const;
    int selectionStart() const { return hasSelectedText() ? std::min(m_anchor, m_caret) : -1; }
    int selectionEnd() const { return hasSelectedText() ? std::max(m_anchor, m_caret) : -1; }
    // Selects `length` characters from `start` (backwards for a negative length); the caret stands
    // at the far end.
    void setSelection(int start, int length);
    void deselect();
    // The text's first line in place of the selection, cut to what the length limit leaves.
    void insert(const QString &text);
    bool isUndoAvailable() const { return !m_undo.empty(); }
    bool isRedoAvailable() const { return !m_redo.empty(); }

    // The caret's rectangle, one caret wide, in the field's coordinates.
    QRect cursorRect() const;
    QRect caretRectangle() const { return cursorRect(); }
    // The rectangle of the character at `position`, in the field's coordinates: left or right of
    // the field where it is scrolled out of sight.
    QRect characterRectangle(int position) const;
    int cursorPositionAt(const QPoint &point) const;

    // The standard edit menu; the caller owns it.
    QMenu *createStandardContextMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public slots:
    void setText(const QString &text);
    void clear();
    void selectAll();
    void undo();
    void redo();
    void cut();
    void copy() const;
    // The clipboard's first line in place of the selection.
    void paste();

signals:
    void textChanged(const QString &text);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // One undo step: `removed` stood at `start` where `inserted` characters stand now. Undoing it
    // is the same kind of step the other way round.
    struct Step
    {
        int start;
        int inserted;
        QString removed;
        bool typed; // one typed character, which the next one joins
    };

    void pasteFrom(QClipboard::Mode mode);
    // Puts `text` in place of [start, end) as an undo step, joined to the step before when both are
    // `typed` characters one after the other; the caret after it, nothing selected.
    void replace(int start, int end, const QString &text, bool typed);
    void applyStep(std::vector<Step> &from, std::vector<Step> &to);
    void moveCaret(int position, bool keepAnchor);
    // Sent after every change of the text, the caret or the selection.
    void changed(int start, const QString &removed, int insertedEnd);
    void notifyCaret();
    void copySelectionForMiddleClick() const;
    bool keyEdits(QKeyEvent &event);
    bool keyMoves(QKeyEvent &event);
    bool insertTyped(const QString &text);
    // Removes the selection, or [start, end) where nothing is selected.
    void removeSelectionOr(int start, int end);
    void restartBlink();

    // The view: the line's rectangle, and the characters from m_first on that it shows, the first
    // one partly hidden by m_shift pixels where the line ends with the text's end or the caret.
    void initStyleOption(QStyleOptionFrame *option) const;
    QRect lineRect() const;
    int shownEnd() const;
    // The advance of [from, to), summed a character at a time; stops counting past `limit`.
    int advance(int from, int to, int limit) const;
    void ensureCaretVisible();
    // The characters from m_first on that the field shows, with the input method's text at the
    // caret, laid out as one line.
    void layOutShown(QTextLayout &layout) const;
    int wordStart(int from) const;
    int wordEnd(int from) const;
    int previousCharacter(int position) const;
    int nextCharacter(int position) const;

    // The accessible interface (key_field_accessible.cpp), registered once per process.
    static void installAccessible();

    QString m_text;
    int m_caret = 0;
    int m_anchor = 0;
    int m_first = 0; // the first character shown at the line's left edge
    int m_shift = 0; // the pixels of it that stand left of the edge
    int m_toldCaret = 0; // the caret and the anchor a screen reader was last told of
    int m_toldAnchor = 0;
    int m_maxLength = 32767;
    bool m_readOnly = false;
    bool m_caretShown = false;
    bool m_dragging = false;
    QString m_preedit; // the input method's text being composed, shown at the caret
    int m_preeditCaret = 0;
    std::vector<Step> m_undo;
    std::vector<Step> m_redo;
    QBasicTimer m_blink;
};

// Tests say how much memory the system has left, in bytes, for as long as it lives.
class ScopedMemoryLeft : public ScopedOverride<std::optional<std::uint64_t>>
{
public:
    explicit ScopedMemoryLeft(std::uint64_t bytes);
};
