#pragma once

#include "core/text/text_model.h"
#include "widgets/text_area/text_area_editor.h"
#include "widgets/text_area/text_area_edits.h"
#include "widgets/text_area/text_area_input_method.h"
#include "widgets/text_area/text_area_layout.h"
#include "widgets/text_area/text_area_mouse.h"
#include "widgets/text_area/text_area_view.h"

#include <string>
#include <string_view>

#include <QAbstractScrollArea>
#include <QBasicTimer>

class QMenu;

// A multi-line text area whose content is a byte buffer: any bytes, 0 included; a CR LF pair is a
// line break, every other byte (a lone CR or LF included) is a character of its line and is given
// back unchanged. Bytes are shown as Windows-1252 characters, control bytes as boxed mnemonics. Lines
// are never wrapped. Only what is visible is laid out, so a very long text or line costs what a
// short one does.
//
// The area is the shell around its parts, each owning its state: the content (TextModel), the
// layout cache (TextLayout), the view onto it (TextAreaView: scroll bars, character rectangles,
// positions), the edits (TextAreaEdits: every change of content, caret and selection, and the
// clipboard), painting (TextAreaPainter), keys (TextAreaKeys), the mouse (TextAreaMouse), the input
// method (TextAreaInputMethod), drops (TextAreaDrops), the edit menu (createEditMenu) and the
// accessible interface (TextAreaAccessible). The area hands the widget's events to the parts that
// take them, and turns the edits' notices into layout, input method, accessibility and signal
// calls. The input parts see it as a TextAreaEditor.
class TextArea : public QAbstractScrollArea, private TextAreaEditor, private TextAreaEditsListener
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
    // The content replaced with `transform` of the source area's content (a cipher's shift), as
    // takeText replaces it; the bytes go from the source straight into this area's storage, over
    // the old text in its own block where that can be.
    void takeTransformOf(const TextArea &source, const ByteTransform &transform);
    // Hands the content to `sink` piece by piece (a save writes them one after the other); false
    // when the sink refused one.
    bool writeTo(const ByteSink &sink) const { return m_model.writeTo(sink); }
    // Throws Exception("Text exceeds memo capacity") when `size` bytes would not fit.
    void checkFits(Pos size) const { m_model.checkFits(size); }
    Pos capacity() const { return m_model.capacity(); }
    Pos size() const { return m_model.size(); }
    // Whether lines of a large text are still being measured from the event loop; until they are,
    // the horizontal range reaches as far as they could.
    bool isMeasuring() const { return m_layout.isMeasuring(); }

    // The content, lines, caret, selection and undo history, to read.
    const TextModel &model() const override { return m_model; }
    // Where characters stand, and the scrolling.
    TextAreaView &view() override { return m_view; }
    const TextAreaView &view() const { return m_view; }
    // Every change of content, caret and selection, and the clipboard.
    TextAreaEdits &edits() override { return m_edits; }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void textChanged(); // once per change of content
    // One local file was dropped onto the area; the area itself leaves its text alone. The name is
    // the system's bytes, as the drop's URL holds them: UTF-8 or not.
    void fileDropped(const QByteArray &nativePath);

protected:
    bool event(QEvent *event) override;
    // Painting, the mouse and drops, which reach a scroll area through its viewport.
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    QAbstractScrollArea &widget() override { return *this; }
    // The edits' notices.
    void contentChanged(const TextChange &change) override;
    void caretMoved() override;
    Pos replacedTextWanted() const override;

    void paint();
    void restartBlink();
    // The accessible interface (text_area_accessible.cpp): registered once per process, so that a
    // screen reader reads the text, caret and selection and can change the text. Offsets are byte
    // positions: every byte is one character.
    static void installAccessible();
    // Tells a screen reader of a change of content. Never fails: the change it reports is made
    // already, so a text that cannot be built for it is left out of the event.
    void reportTextUpdate(const TextChange &change) noexcept;
    void reportCaret();

    TextModel m_model;
    TextLayout m_layout;
    TextAreaView m_view;
    TextAreaEdits m_edits;
    TextAreaMouse m_mouse;
    TextAreaInputMethod m_inputMethod;
    bool m_caretOn = false;
    bool m_focusLook = false; // drawn as focused: selection shown (kept while a popup is open)
    QBasicTimer m_blinkTimer;
};

// The edit menu of `area` (undo, redo, cut, copy, paste, delete, select all), each item enabled as
// the area's state allows and acting through the area's edits (text_area_menu.cpp). The menu is
// the area's child; the caller shows it and sees that it goes.
QMenu *createEditMenu(TextArea &area);
