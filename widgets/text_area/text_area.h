#pragma once

#include "core/text/text_model.h"
#include "widgets/text_area/text_area_editor.h"
#include "widgets/text_area/text_area_input_method.h"
#include "widgets/text_area/text_area_layout.h"
#include "widgets/text_area/text_area_mouse.h"

#include <string>
#include <string_view>

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>

class QMenu;
class QMimeData;

// The most characters that one reply or one event hands a screen reader. A reply travels as one
// message on the accessibility bus, whose size is limited: a larger one gets the program
// disconnected. A reply for a longer range gives its first kAccessibleTextLimit characters.
constexpr TextModel::Pos kAccessibleTextLimit = 1 << 20;

// A multi-line text area whose content is a byte buffer: any bytes, 0 included; a CR LF pair is a
// line break, every other byte (a lone CR or LF included) is a character of its line and is given
// back unchanged. Bytes are shown as Windows-1252 characters, control bytes as boxed mnemonics. Lines
// are never wrapped. Only what is visible is laid out, so a very long text or line costs what a
// short one does.
//
// The area owns the content, the view onto it, the caret and what every change does; its parts own
// the rest: the layout cache (TextLayout), painting (TextAreaPainter), keys (TextAreaKeys), the
// mouse and its drag-select (TextAreaMouse), the input method and its preedit text
// (TextAreaInputMethod), drops (TextAreaDrops), the edit menu (createEditMenu) and the accessible
// interface (TextAreaAccessible). The input parts act on the area through its TextAreaEditor
// functions, never its members; the area tells a part of a change by a call into it.
class TextArea : public QAbstractScrollArea, private TextAreaEditor
{
    Q_OBJECT
public:
    using Pos = TextModel::Pos;

    // The clipboard format that carries the exact bytes of a copy.
    static constexpr const char *kBytesMimeType = kTextAreaBytesMimeType;

    explicit TextArea(QWidget *parent = nullptr);
    // An area that holds at most `capacity` bytes (tests use a small one).
    explicit TextArea(Pos capacity, QWidget *parent = nullptr);
    ~TextArea() override;

    std::string text() const; // the whole content, byte for byte
    // Replaces the whole content: nothing at all when `bytes` equals it; otherwise all of
    // `bytes`, caret at the start, view at the first line and column, one textChanged.
    // Throws Exception("Text exceeds memo capacity") (or std::bad_alloc) and then leaves the area
    // as it was.
    void setText(std::string_view bytes);
    // The same with content made in place: the area keeps the storage itself, no copy of it.
    void takeText(TextStorage &&storage);
    // The same with the storage's line index already made (by the scan that checked its breaks).
    void takeText(IndexedText &&text);

    bool isReadOnly() const override { return m_readOnly; }
    void setReadOnly(bool readOnly);

    // The content replaced with `transform` of the source area's content (a cipher's shift), as
    // takeText replaces it; the bytes go from the source straight into this area's storage.
    void takeTransformOf(const TextArea &source, const ByteTransform &transform);
    // Hands the content to `sink` piece by piece (a save writes them one after the other); false
    // when the sink refused one.
    bool writeTo(const ByteSink &sink) const { return m_model.writeTo(sink); }
    // Throws Exception("Text exceeds memo capacity") when `size` bytes would not fit.
    void checkFits(Pos size) const { m_model.checkFits(size); }
    Pos capacity() const { return m_model.capacity(); }

    // Content, lines, caret and selection, to read.
    Pos size() const { return m_model.size(); }
    // Whether lines of a large text are still being measured from the event loop; until they are,
    // the horizontal range reaches as far as they could.
    bool isMeasuring() const { return m_layout.isMeasuring(); }
    std::size_t lineCount() const { return m_model.lineCount(); }
    Pos caret() const { return m_model.caret(); }
    Pos anchor() const { return m_model.anchor(); }
    Pos selectionStart() const { return m_model.selectionStart(); }
    Pos selectionEnd() const { return m_model.selectionEnd(); }
    bool hasSelection() const { return m_model.hasSelection(); }
    std::string selectedText() const { return m_model.selectedText(); }
    // What the area offers another program for its selection (the X primary selection): the
    // selected bytes and their text, read from the area only when asked for and only while its
    // content stays as it is now; nothing after any change of content or once the area is gone.
    // The caller owns it.
    QMimeData *selectionOffer() const;
    void setSelection(Pos anchor, Pos caret) override;

    // Replaces the selection as a paste does (one undo step); refused quietly when it would not fit.
    void replaceSelection(std::string_view bytes);

    bool canUndo() const { return m_model.canUndo(); }
    bool canRedo() const { return m_model.canRedo(); }

public slots:
    void undo() override;
    void redo() override;
    void cut() override;
    void copy() const override;
    void paste() override;
    void deleteSelection();
    void selectAll() override;

public:
    // Layout, for the accessible interface and the input method: the rectangle of the character at
    // pos (an empty-width caret rectangle at a line end) in viewport coordinates, and the position
    // nearest a viewport point.
    QRect characterRect(Pos pos) const override;
    // The union of characterRect over the offsets [first, last], both included, of which only the
    // first kAccessibleTextLimit count (an offset past the end stands for the end): in one pass over
    // at most that many bytes, whatever the length of the text.
    QRect rangeRect(Pos first, Pos last) const;
    // Puts the bytes [from, to) on the clipboard as copy() puts the selection; throws std::bad_alloc
    // when there is no memory for them, leaving the clipboard as it was.
    void copyRange(Pos from, Pos to) const;
    Pos positionAt(QPoint viewportPoint) const override;
    void ensureCaretVisible();
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void textChanged(); // once per change of content
    // One local file was dropped onto the area; the area itself leaves its text alone. The name is
    // the system's bytes, as the drop's URL holds them: UTF-8 or not.
    void fileDropped(const QByteArray &nativePath);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    // Drops: one local file is handed on (fileDropped); text is inserted where it is dropped, as
    // a paste inserts it. Several files, or anything onto a read-only area, are refused.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    friend class TextAreaAccessible; // reads the model
    QAbstractScrollArea &widget() override { return *this; }
    const QAbstractScrollArea &widget() const override { return *this; }
    const TextModel &model() const override { return m_model; }
    const ByteMetrics &metrics() const override { return m_layout.metrics(); }

    // The view, the caret and what a change does (text_area.cpp).
    int margin() const { return 2; }
    // The rectangle of the character at pos, which stands in `line` at x.
    QRect characterRect(Pos pos, std::size_t line, qreal x) const;
    int visibleLines() const;
    int fullyVisibleLines() const final; // final: the constructor calls it
    void updateScrollBars();
    // The horizontal scroll position in pixels. The scroll bar counts in units of m_scrollUnit
    // pixels, so that a line wider than its int range can still be scrolled to its end.
    qreal scrollX() const;
    // Sets the horizontal range to `pixels`, in the smallest unit from `smallestUnit` up that holds
    // it; the view stays where it was.
    void setHorizontalRange(qreal pixels, int smallestUnit);
    void setScrollX(qreal pixels);
    std::string accessibleTextBefore(std::string_view newText) const;
    void replaced(const std::string &before); // after the model took a new whole text
    void contentChanged(); // after every change of content made through the model
    void afterEdit(bool changed);
    void caretMoved();
    void reportCaret();
    void restartBlink();
    void moveCaret(Pos pos, bool extend) override;
    void moveVertically(int lines, bool extend) override;
    void dropFile(const QByteArray &nativePath) override;
    // The accessible interface (text_area_accessible.cpp): registered once per process, so that a
    // screen reader reads the text, caret and selection and can change the text. Offsets are byte
    // positions: every byte is one character.
    static void installAccessible();
    // Tells a screen reader that at `position` the bytes `removed` went and the content's bytes
    // [position, insertedEnd) came, each side cut to kAccessibleTextLimit. Never fails: the change
    // it reports is made already, so a text that cannot be built for it is left out of the event.
    void reportTextUpdate(Pos position, std::string_view removed, Pos insertedEnd) noexcept;
    // Typing and the clipboard (text_area_editing.cpp); what they do is said in TextAreaEditor.
    void updatePrimarySelection() const override;
    QMimeData *mimeForRange(Pos from, Pos to) const;
    bool insertFromMime(const QMimeData *mime);
    bool insertFromMimeAt(Pos pos, const QMimeData *mime) override;
    void insertTyped(const QString &text) override;
    void insertNewLine() override;
    void deleteBackward(bool word) override;
    void deleteForward(bool word) override;
    void commitInput(qint64 start, qint64 length, std::string_view bytes) override;

    TextModel m_model;
    TextLayout m_layout;
    TextAreaMouse m_mouse;
    TextAreaInputMethod m_inputMethod;
    qreal m_goalX = -1; // the x that vertical moves keep, or -1
    int m_scrollUnit = 1; // pixels per step of the horizontal scroll bar's value, a power of two
    bool m_readOnly = false;
    bool m_caretOn = false;
    bool m_focusLook = false; // drawn as focused: selection shown (kept while a popup is open)
    QBasicTimer m_blinkTimer;
};

// The edit menu of `area` (undo, redo, cut, copy, paste, delete, select all), each item enabled as
// the area's state allows and acting through the area's slots (text_area_menu.cpp). The menu is
// the area's child; the caller shows it and sees that it goes.
QMenu *createEditMenu(TextArea &area);
