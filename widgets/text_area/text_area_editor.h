#pragma once

#include "core/text/text_model.h"
#include "widgets/text_area/text_area_metrics.h"

#include <string_view>

#include <QtGlobal>

class QAbstractScrollArea;
class QMimeData;
class QPoint;
class QRect;
class QString;

// The clipboard and drag format that carries the exact bytes of a copy (TextArea::kBytesMimeType).
inline constexpr const char kTextAreaBytesMimeType[] = "application/x-velumo-bytes";

// A text area as its input parts (keys, mouse, input method, drops) see it: what they read from it
// and what they ask of it. The area implements it and hands it to its parts, so that they act on
// the area through its own functions only; the parts never reach the area's members.
class TextAreaEditor
{
public:
    using Pos = TextModel::Pos;

    TextAreaEditor(const TextAreaEditor &) = delete;
    TextAreaEditor &operator=(const TextAreaEditor &) = delete;

    // The widget: its viewport and scroll bars, and the owner of the parts' timers.
    virtual QAbstractScrollArea &widget() = 0;
    virtual const QAbstractScrollArea &widget() const = 0;
    virtual const TextModel &model() const = 0;
    virtual const ByteMetrics &metrics() const = 0;
    virtual bool isReadOnly() const = 0;
    // In viewport coordinates, as TextArea's own.
    virtual QRect characterRect(Pos pos) const = 0;
    virtual Pos positionAt(QPoint viewportPoint) const = 0;
    virtual int fullyVisibleLines() const = 0;

    // The caret and the selection, with what a move does (the view follows the caret).
    virtual void moveCaret(Pos pos, bool extend) = 0;
    virtual void moveVertically(int lines, bool extend) = 0; // keeping the x of the first such move
    virtual void setSelection(Pos anchor, Pos caret) = 0;
    virtual void updatePrimarySelection() const = 0;

    // Edits and the clipboard. Each refuses quietly on a read-only area and beeps when it fails,
    // except commitInput, which throws for its caller to beep.
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual void cut() = 0;
    virtual void copy() const = 0;
    virtual void paste() = 0;
    virtual void selectAll() = 0;
    virtual void insertTyped(const QString &text) = 0;
    virtual void insertNewLine() = 0;
    // Backspace and Delete; by a word (Ctrl) when nothing is selected.
    virtual void deleteBackward(bool word) = 0;
    virtual void deleteForward(bool word) = 0;
    // The caret to `pos`, then what `mime` holds inserted there (a drop, a middle click). False,
    // with the caret and the selection left as they were, when nothing was inserted: `mime` held
    // no text, or it would not fit or could not get the memory (a beep then).
    virtual bool insertFromMimeAt(Pos pos, const QMimeData *mime) = 0;
    // The input method's commit: the bytes [caret + start, caret + start + length) replaced by
    // `bytes` as typing is, when there is anything to replace or insert.
    virtual void commitInput(qint64 start, qint64 length, std::string_view bytes) = 0;
    // One local file was dropped: the area hands its name, the system's bytes, on
    // (TextArea::fileDropped).
    virtual void dropFile(const QByteArray &nativePath) = 0;

protected:
    TextAreaEditor() = default;
    ~TextAreaEditor() = default;
};
