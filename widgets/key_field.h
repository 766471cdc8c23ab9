#pragma once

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
    // edit needs for them. Asks for that memory and gives it back at once.
    static bool canHold(qsizetype length) noexcept;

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
