#pragma once

#include "core/scoped_override.h"

#include <cstdint>
#include <optional>

#include <QClipboard>
#include <QLineEdit>

// The key field: a one-line edit of any length. Text pasted into it by any road (Ctrl+V,
// Shift+Insert, the edit menu, a middle click with the selection) is taken up to its first line
// break, CR or LF, and the rest is dropped; it takes no drops. An edit that cannot get the memory it
// needs is refused with a beep and changes nothing.
class KeyField : public QLineEdit
{
    Q_OBJECT

public:
    explicit KeyField(QWidget *parent = nullptr);

    // `text` up to its first CR or LF.
    static QString firstLine(const QString &text);

    // Whether an edit that leaves `length` characters in the field can get the memory the line
    // edit needs for them: no more than the system has left (its own estimate of what it can give
    // without swapping, of which an address space that overcommit lets through says nothing), and
    // within the process's address space, which is asked for and given back at once.
    static bool canHold(qsizetype length) noexcept;

    // The memory the system has left, in bytes (MemAvailable); the largest value where it cannot
    // tell.
    static std::uint64_t memoryLeft() noexcept;

    // The caret's rectangle in the field's coordinates, for its accessible interface.
    QRect caretRectangle() const { return cursorRect(); }

public slots:
    // The clipboard's first line in place of the selection. Hides QLineEdit::paste, which the
    // field's own roads no longer reach.
    void paste();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void pasteFrom(QClipboard::Mode mode);
    // The accessible interface (key_field_accessible.cpp), registered once per process.
    static void installAccessible();
};

// Tests say how much memory the system has left, in bytes, for as long as it lives.
class ScopedMemoryLeft : public ScopedOverride<std::optional<std::uint64_t>>
{
public:
    explicit ScopedMemoryLeft(std::uint64_t bytes);
};
