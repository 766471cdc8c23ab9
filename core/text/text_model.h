#pragma once

#include "core/text/gap_buffer.h"
#include "core/text/line_index.h"
#include "core/text/text_snapshot.h"
#include "core/text/text_storage.h"
#include "core/text/undo_history.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

// The content of a text area: any bytes, 0 included. A CR LF pair is a line break; a lone CR, a
// lone LF and every other control byte are characters of the line they stand in. Positions count bytes
// from the start of the text; a position lies between two bytes (0 .. size()).

// The failure of a text longer than a text area holds.
inline constexpr const char *kMsgTextTooLong = "Text exceeds memo capacity";

// Receives a text's bytes piece by piece, in order; false stops the handing over (a write failed).
using ByteSink = std::function<bool(std::string_view bytes)>;

// Writes `size` bytes made from the bytes at `from` into `to`; the two ranges never overlap.
using ByteTransform = std::function<void(const char *from, char *to, std::size_t size)>;

// A text's storage with the line index of its bytes, both made in one pass (the scan that also
// counts a loaded text's lone CR and LF bytes, the shift that makes a cipher text), for a model
// to take without reading the bytes again.
class IndexedText
{
public:
    using Pos = TextStorage::Pos;

    IndexedText() = default;
    // Indexes the storage's bytes, which are not to change afterwards. Throws std::bad_alloc.
    explicit IndexedText(TextStorage &&storage, LineIndex::Spacing spacing = {});
    // The storage with the index of the bytes handed to `lines`, which must have been the
    // storage's bytes, in order, and all of them (a read indexes each part as it arrives).
    IndexedText(TextStorage &&storage, LineIndex::Builder &&lines);

    Pos size() const { return m_storage.size(); }
    std::string_view view() const { return m_storage.view(); }
    // The CR and LF bytes that are not part of a CR LF pair: characters of their lines here, which
    // the plain side's load turns into breaks of their own.
    std::size_t loneBreaks() const { return m_loneBreaks; }

private:
    friend class TextModel;
    IndexedText(TextStorage &&storage, LineIndex &&lines, std::size_t loneBreaks);

    TextStorage m_storage;
    LineIndex m_lines;
    std::size_t m_loneBreaks = 0;
};

// Bytes, lines, caret and selection, edit operations and their undo history, with no view: the
// widget draws it and turns keys into calls.
class TextModel
{
public:
    using Pos = GapBuffer::Pos;

    using EditKind = ::EditKind;

    // capacity: the most bytes the content may hold (a text buffer's limit unless a test says less).
    // spacing: how sparse the line index is (a test's small spacing reaches its blocks in short texts).
    explicit TextModel(Pos capacity = kDefaultCapacity, LineIndex::Spacing spacing = {})
        : m_capacity(capacity)
        , m_lines(spacing)
    {}
    static constexpr Pos kDefaultCapacity = static_cast<Pos>(kMaxTextBufferLength);
    Pos capacity() const { return m_capacity; }
    // Throws Exception("Text exceeds memo capacity") when a text of `size` bytes would not fit, so
    // that a producer can refuse before it makes the text.
    void checkFits(Pos size) const;

    // Content.
    Pos size() const { return m_buffer.size(); }
    unsigned char at(Pos i) const { return static_cast<unsigned char>(m_buffer.at(i)); }
    std::string text() const { return slice(0, size()); }
    std::string slice(Pos from, Pos to) const;
    bool equals(std::string_view bytes) const;
    std::pair<std::string_view, std::string_view> pieces(Pos from, Pos to) const
    {
        return m_buffer.pieces(from, to);
    }
    // The bytes [from, to) (clamped) as they are now, kept whatever the model does next, shared
    // with it rather than copied: the clipboard's copy. Throws std::bad_alloc.
    TextSnapshot snapshot(Pos from, Pos to) const;

    // Lines: a line runs from lineStart to lineEnd, the position of its CR LF (or the end).
    std::size_t lineCount() const { return m_lines.count(); }
    Pos lineStart(std::size_t line) const { return m_lines.start(m_buffer, line); }
    Pos lineEnd(std::size_t line) const;
    std::size_t lineOf(Pos pos) const { return m_lines.lineOf(m_buffer, pos); }
    // No line is longer than this many bytes, its break included; known without a walk over the
    // lines right after a whole replacement.
    Pos longestLineBound() const { return m_lines.longestLineBound(m_buffer); }

    // Caret and selection: the selection runs between anchor and caret.
    Pos caret() const { return m_caret; }
    Pos anchor() const { return m_anchor; }
    Pos selectionStart() const { return std::min(m_caret, m_anchor); }
    Pos selectionEnd() const { return std::max(m_caret, m_anchor); }
    bool hasSelection() const { return m_caret != m_anchor; }
    std::string selectedText() const { return slice(selectionStart(), selectionEnd()); }
    // Clamps pos, and moves a position between the CR and the LF of a break to before the CR.
    void setCaret(Pos pos, bool extend = false);
    void select(Pos anchor, Pos caret);
    void selectAll() { select(0, size()); }

    // Neighbouring caret positions: a CR LF pair is stepped over as one.
    Pos previousPosition(Pos pos) const;
    Pos nextPosition(Pos pos) const;
    // Ctrl+Left / Ctrl+Right: the start of the previous / next word; a line break is a stop.
    Pos wordLeft(Pos pos) const;
    Pos wordRight(Pos pos) const;
    // The run of bytes of one kind (word, blanks, other) around pos, for a double click.
    std::pair<Pos, Pos> wordAt(Pos pos) const;

    // Replaces the whole content with `bytes`, unless they equal the content already, which changes
    // nothing and gives false. A replacement puts the caret at the start, selects nothing and
    // forgets the undo history. Throws Exception("Text exceeds memo capacity") above capacity()
    // bytes; on that or std::bad_alloc nothing has changed.
    bool setText(std::string_view bytes);
    // The same with content made in a TextStorage, which the model then keeps instead of a copy;
    // whatever the outcome, the storage is not to be used again.
    bool takeText(TextStorage &&storage);
    // The same with the index made beside the storage; the text is not to be used again.
    bool takeText(IndexedText &&text);
    // `transform` of the whole content (a cipher's shift) in a new storage for another model to
    // take, indexed as it is made: the bytes go from where they lie straight into it, no copy on
    // either side. Throws std::bad_alloc.
    IndexedText transformed(const ByteTransform &transform) const;
    // The whole content replaced with `transform` of another model's content, as takeText
    // replaces it: false, and nothing changed, when the result equals the content. Written over the
    // old text in its own block where that can be (GapBuffer::overwritableFor), so that a cipher
    // action done again touches no new memory; everything that can fail comes before the first
    // byte is written there. Otherwise made in a new storage, as transformed() makes it. Throws as
    // takeText does, and then nothing has changed.
    bool takeTransformOf(const TextModel &source, const ByteTransform &transform);

    // Hands the whole content to `sink` in at most two pieces, never joined in a copy first; false as
    // soon as the sink refuses one.
    bool writeTo(const ByteSink &sink) const;

    // Replace the selection by `bytes`. The caret ends after the inserted bytes (after the LF when
    // they end between a CR and an LF). False when nothing changed.
    // Throws as setText does when the result would be too long.
    bool insert(std::string_view bytes, EditKind kind = EditKind::Other);
    // The same with bytes the model may keep: a long insertion keeps them as its undo record instead
    // of a copy. When it throws, the model is as it was and the bytes may be gone.
    bool insertOwned(std::string &&bytes, EditKind kind = EditKind::Other);
    // The same with a snapshot's bytes, from this model or another. A long one in one piece
    // becomes the insertion's undo record as it is, shared (copied out first only where this
    // model's edit would write over its bytes in place); otherwise its bytes are gathered once,
    // into the record, which the content is then filled from.
    bool insertSnapshot(const TextSnapshot &snapshot, EditKind kind = EditKind::Other);
    bool removeSelection() { return insert({}); }
    bool deleteBackward(); // the selection, else the character (or CR LF) before the caret
    bool deleteForward(); // the selection, else the character (or CR LF) after the caret

    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    bool undo();
    bool redo();
    // Ends the current run of typing, so that the next character starts a new undo step.
    void breakCoalescing() { m_history.breakCoalescing(); }

    // Grows with every change of content, and only then (an equal text set or taken leaves it): a
    // selection offered to other programs compares it to know whether its bytes are still there.
    std::uint64_t revision() const { return m_revision; }
    // The smallest position changed by the last change of content.
    Pos lastChangeStart() const { return m_lastChangeStart; }
    // The end of the bytes that the last change put in (in the text as it is now).
    Pos lastChangeEnd() const { return m_lastChangeEnd; }
    // The bytes that the last edit, undo or redo took out (empty after setText); valid until the
    // next change (of this model, or of the text that a pasted snapshot came from).
    std::string_view lastChangeRemoved() const { return m_lastRemoved; }

private:
    // The whole content becomes the storage's, known to differ and to fit; strong guarantee.
    void replaceWith(IndexedText &&text) noexcept;
    // What a replacement of the whole content resets, once the new content is there.
    void replacedWhole() noexcept;
    // Calls `step(from, size)` for the content a window of kTransformWindow bytes at a time.
    template<typename Step>
    void eachWindow(Step &&step) const;
    // Replaces [from, to) with bytes and updates lines, revision and caret; strong guarantee.
    void replaceRange(Pos from, Pos to, std::string_view bytes);
    // The undo step of an edit over [from, to), with its removed bytes.
    UndoHistory::Step stepOver(Pos from, Pos to, EditKind kind) const;
    bool edit(Pos from, Pos to, std::string_view bytes, EditKind kind);
    bool editOwned(Pos from, Pos to, std::string &&bytes, EditKind kind);
    // Bytes to insert from this long are worth keeping as the undo record rather than copying.
    static constexpr std::size_t kKeptFrom = 4096;
    bool insideBreak(Pos pos) const;
    // What the byte at a position is to the word moves, which stop where one class of bytes gives
    // way to another: a CR LF pair is one line break, at its CR.
    enum class ByteClass { Blank /* space, tab */, Word, Other, LineBreak };
    ByteClass byteClass(Pos pos) const;

    Pos m_capacity;
    GapBuffer m_buffer;
    LineIndex m_lines;
    Pos m_caret = 0;
    Pos m_anchor = 0;
    UndoHistory m_history;
    std::uint64_t m_revision = 0;
    Pos m_lastChangeStart = 0;
    Pos m_lastChangeEnd = 0;
    std::string_view m_lastRemoved;
};
