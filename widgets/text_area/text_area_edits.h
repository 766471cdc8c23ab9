#pragma once

#include "core/text/text_model.h"

#include <optional>
#include <string_view>

#include <QtGlobal>

class QMimeData;
class QObject;
class QString;
class TextLayout;

// One change of a text area's content, as the edits report it: at `start` the bytes `removed`
// went and the content's bytes [start, insertedEnd) came. `removed` is valid only during the
// notice; for a whole replacement it holds the old text's start only when the listener asked for
// it (replacedTextWanted), and is empty otherwise.
struct TextChange
{
    using Pos = TextModel::Pos;

    Pos start = 0;
    std::string_view removed;
    Pos insertedEnd = 0;
    bool wholeText = false; // the whole content was replaced: caret at the start
};

// What a text area hears from its edits.
class TextAreaEditsListener
{
public:
    // After every change of content, whole replacements included; the caret has moved with it.
    virtual void contentChanged(const TextChange &change) = 0;
    // After the caret or the selection moved, and after an edit command that changed nothing.
    virtual void caretMoved() = 0;
    // How many bytes from the start of the old text a whole replacement's notice is to carry; 0 when
    // nothing listens for them, so that no copy is made.
    virtual TextModel::Pos replacedTextWanted() const = 0;

protected:
    TextAreaEditsListener() = default;
    ~TextAreaEditsListener() = default;
};

// Every change that a text area makes to its content, caret and selection, and the clipboard. It is
// the only writer of the model. Each edit command goes through one entry point, which refuses it on
// a read-only area and beeps when it fails (too long a text, no memory), leaving the content as it
// was; the whole-text replacements throw to their caller instead. Every change of content ends in
// one notice to the listener; so does every move of the caret. It owns the read-only mode and the
// x that vertical moves keep.
class TextAreaEdits
{
public:
    using Pos = TextModel::Pos;

    // `owner` is the area: what the area offers another program lives only as long as it does.
    TextAreaEdits(TextModel &model, const TextLayout &layout, const QObject &owner,
                  TextAreaEditsListener &listener);
    TextAreaEdits(const TextAreaEdits &) = delete;
    TextAreaEdits &operator=(const TextAreaEdits &) = delete;

    // A read-only area moves and selects, copies and offers, but refuses every edit command.
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // Replaces the whole content: nothing at all when the new text equals it; otherwise all of it,
    // caret at the start, one notice. Throws Exception("Text exceeds memo capacity") (or
    // std::bad_alloc) and then leaves the content as it was. The storage forms keep the storage
    // itself, no copy of it.
    void setText(std::string_view bytes);
    void takeText(TextStorage &&storage);
    void takeText(IndexedText &&text);
    // The same with `transform` of another model's content, written over the old text in its own
    // block where that can be (TextModel::takeTransformOf).
    void takeTransformOf(const TextModel &source, const ByteTransform &transform);

    // The caret and the selection. An extending move offers the selection as the X primary
    // selection. A run of vertical moves keeps the x where it began; any other move or edit ends
    // the run.
    void moveCaret(Pos pos, bool extend);
    void moveLines(int lines, bool extend);
    void select(Pos anchor, Pos caret);
    void selectAll();
    // Offers the selection as the X primary selection: offered, not copied, so that a selection of
    // any size costs what a caret move does.
    void offerSelection() const;
    // What the area offers another program for its selection: the selected bytes and their text,
    // read from the area only when asked for and only while its content stays as it is now. The
    // caller owns it.
    QMimeData *selectionOffer() const;
    // Ends the current run of typing, so that the next character starts a new undo step.
    void endTypingRun();

    // Edit commands, each refused on a read-only area and beeping when it fails.
    void undo();
    void redo();
    void cut();
    void paste();
    void deleteSelection();
    // Replaces the selection as a paste does (one undo step).
    void replaceSelection(std::string_view bytes);
    void insertTyped(const QString &text);
    void insertNewLine();
    // Backspace and Delete; by a word when nothing is selected.
    void deleteBackward(bool word);
    void deleteForward(bool word);
    // The caret to `pos`, then what `mime` holds inserted there (a drop, a middle click). False,
    // with the caret and the selection left as they were, when nothing was inserted: `mime` held
    // no text, or it would not fit or could not get the memory (a beep then).
    bool insertFromMimeAt(Pos pos, const QMimeData *mime);
    // The input method's commit: the bytes [caret + start, caret + start + length) replaced by
    // `bytes` as typing is, when there is anything to replace or insert. False when it failed.
    bool commitInput(qint64 start, qint64 length, std::string_view bytes);

    // The selection, or the bytes [from, to), onto the clipboard: a snapshot of the exact bytes,
    // shared with the content rather than copied, whose text is made only when a program asks.
    // copyRange throws std::bad_alloc when there is no memory for it, leaving the clipboard as it
    // was.
    void copy() const;
    void copyRange(Pos from, Pos to) const;

private:
    // The one entry point of the edit commands: runs `change` (true when the content changed)
    // unless the area is read-only, beeps when it throws, and sends the notice. True when it ran to
    // its end.
    template<typename Change>
    bool edit(Change &&change);
    template<typename Replace>
    void replace(std::optional<std::string_view> newText, Replace &&replaceWith);
    bool insertFromMime(const QMimeData *mime);

    TextModel &m_model;
    const TextLayout &m_layout;
    const QObject &m_owner;
    TextAreaEditsListener &m_listener;
    bool m_readOnly = false;
    qreal m_goalX = -1; // the x that vertical moves keep, or -1
};
