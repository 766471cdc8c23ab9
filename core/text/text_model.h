#pragma once

#include "core/text/text_block.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The content of a text area: any bytes, 0 included. A CR LF pair is a line break; a lone CR, a
// lone LF and every other control byte are characters of the line they stand in. Positions count bytes
// from the start of the text; a position lies between two bytes (0 .. size()).

// The failure of a text longer than a text area holds.
inline constexpr const char *kMsgTextTooLong = "Text exceeds memo capacity";

// Receives a text's bytes piece by piece, in order; false stops the handing over (a write failed).
using ByteSink = std::function<bool(std::string_view bytes)>;

// Writes `size` bytes made from the bytes at `from` into `to`; the two ranges never overlap.
using ByteTransform = std::function<void(const char *from, char *to, std::size_t size)>;

// New content for a text model, written by its producer (a load, a cipher action) straight into
// the storage that the model keeps once it takes it, so that a large text is not copied again.
// data() holds size() uninitialised bytes to be filled.
class TextStorage
{
public:
    using Pos = std::int64_t;

    explicit TextStorage(Pos size = 0);

    char *data() const { return m_block.data() + m_front; }
    Pos size() const { return m_size; }
    std::string_view view() const { return {data(), static_cast<std::size_t>(m_size)}; }
    // Makes the storage hold `size` bytes, keeping the first ones: a shorter size only shortens
    // it, a longer one moves the bytes to a larger block. Throws std::bad_alloc.
    void resize(Pos size);

private:
    friend class GapBuffer;
    TextBlock m_block;
    Pos m_front = 0; // room before the bytes, where the gap of the buffer goes
    Pos m_size = 0;
};

// Bytes with a movable gap. An edit at the gap costs only the bytes it inserts, so typing costs the
// same in a short and a long text; moving the gap costs the distance it moves.
class GapBuffer
{
public:
    using Pos = std::int64_t;

    Pos size() const { return m_size; }
    char at(Pos i) const { return i < m_gapStart ? m_data[i] : m_data[i + (m_gapEnd - m_gapStart)]; }

    // Both give the strong guarantee: on std::bad_alloc the content is as it was.
    void assign(std::string_view bytes);
    void replace(Pos from, Pos to, std::string_view bytes);
    // Takes the storage's block as it is, the gap in its front room. Cannot fail.
    void adopt(TextStorage &&storage) noexcept;

    void copyTo(Pos from, Pos to, char *out) const;
    // The bytes of [from, to) as at most two contiguous pieces (before and after the gap).
    std::pair<std::string_view, std::string_view> pieces(Pos from, Pos to) const;

private:
    void moveGap(Pos to);

    TextBlock m_block;
    char *m_data = nullptr; // m_block's bytes
    Pos m_capacity = 0; // the bytes of m_block in use: gap and content
    Pos m_size = 0;
    Pos m_gapStart = 0;
    Pos m_gapEnd = 0;
};

// The start of every line, kept sorted. Entries after m_step carry a pending offset m_delta, so an
// edit shifts the lines after it in time proportional to the number of lines between this edit and
// the previous one, not to the number of lines in the text.
class LineIndex
{
public:
    using Pos = GapBuffer::Pos;

    std::size_t count() const { return m_starts.size(); }
    Pos start(std::size_t line) const
    {
        // In 32 bits on purpose: a negative delta is held modulo 2^32, and the sum is the start.
        const Entry shifted = m_starts[line] + (line > m_step ? static_cast<Entry>(m_delta) : Entry(0));
        return static_cast<Pos>(shifted);
    }
    // The line that holds position pos (a position right after a break belongs to the next line).
    std::size_t lineOf(Pos pos) const;

    void rebuild(const GapBuffer &buffer);

    // Prepared before the bytes change, so that applying it cannot fail: the buffer is about to
    // replace old [from, from + removed) with `inserted`.
    struct Edit
    {
        std::size_t line = 0; // line of `from`
        std::size_t firstGone = 0; // entries [firstGone, lastGone) disappear
        std::size_t lastGone = 0;
        Pos delta = 0;
        std::vector<Pos> added; // new line starts, in new coordinates
    };
    Edit prepare(const GapBuffer &buffer, Pos from, Pos removed, std::string_view inserted);
    void apply(Edit &edit) noexcept;

private:
    // A start in 32 bits: a text holds fewer than 2^31 bytes. Entries after m_step are stored
    // without m_delta; the arithmetic wraps modulo 2^32, so a stored value may look out of range
    // while the start it gives with m_delta is right.
    using Entry = std::uint32_t;
    static_assert(kMaxTextBufferLength < (std::size_t(1) << 32));

    void moveStep(std::size_t line) noexcept;

    std::vector<Entry> m_starts {0};
    std::size_t m_step = 0;
    Pos m_delta = 0;
};

// Bytes, lines, caret and selection, edit operations and their undo history, with no view: the
// widget draws it and turns keys into calls.
class TextModel
{
public:
    using Pos = GapBuffer::Pos;

    enum class EditKind {
        Other, // paste, cut, drop: one undo step each
        Typing, // consecutive typed characters coalesce into one undo step
        DeleteBack, // consecutive Backspaces coalesce
        DeleteForward,
    };

    // capacity: the most bytes the content may hold (a text buffer's limit unless a test says less).
    explicit TextModel(Pos capacity = kDefaultCapacity)
        : m_capacity(capacity)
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

    // Lines: a line runs from lineStart to lineEnd, the position of its CR LF (or the end).
    std::size_t lineCount() const { return m_lines.count(); }
    Pos lineStart(std::size_t line) const { return m_lines.start(line); }
    Pos lineEnd(std::size_t line) const;
    std::size_t lineOf(Pos pos) const { return m_lines.lineOf(pos); }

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
    // `transform` of the whole content (a cipher's shift) in a new storage for another model to
    // take: the bytes go from where they lie straight into it, one pass, no copy on either side.
    // Throws std::bad_alloc.
    TextStorage transformed(const ByteTransform &transform) const;

    // Hands the whole content to `sink` in at most two pieces, never joined in a copy first; false as
    // soon as the sink refuses one.
    bool writeTo(const ByteSink &sink) const;

    // Replace the selection by `bytes`. The caret ends after the inserted bytes (after the LF when
    // they end between a CR and an LF). False when nothing changed.
    // Throws as setText does when the result would be too long.
    bool insert(std::string_view bytes, EditKind kind = EditKind::Other);
    bool removeSelection() { return insert({}); }
    bool deleteBackward(); // the selection, else the character (or CR LF) before the caret
    bool deleteForward(); // the selection, else the character (or CR LF) after the caret

    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_history.size(); }
    bool undo();
    bool redo();
    // Ends the current run of typing, so that the next character starts a new undo step.
    void breakCoalescing() { m_coalesce = false; }

    // Grows with every change of content; views compare it to know whether to lay out again.
    std::uint64_t revision() const { return m_revision; }
    // The smallest position changed by the last change of content.
    Pos lastChangeStart() const { return m_lastChangeStart; }
    // The end of the bytes that the last change put in (in the text as it is now).
    Pos lastChangeEnd() const { return m_lastChangeEnd; }
    // The bytes that the last edit, undo or redo took out (empty after setText); valid until the
    // next change.
    std::string_view lastChangeRemoved() const { return m_lastRemoved; }

private:
    static bool isWordByte(unsigned char byte);

    struct Step
    {
        Pos pos = 0;
        std::string removed;
        std::string inserted;
        Pos anchorBefore = 0;
        Pos caretBefore = 0;
        EditKind kind = EditKind::Other;
    };

    // The whole content becomes the storage's, known to differ and to fit; strong guarantee.
    void replaceWith(TextStorage &&storage);
    // Replaces [from, to) with bytes and updates lines, revision and caret; strong guarantee.
    void replaceRange(Pos from, Pos to, std::string_view bytes);
    bool edit(Pos from, Pos to, std::string_view bytes, EditKind kind);
    bool insideBreak(Pos pos) const;
    int byteClass(Pos pos) const;

    Pos m_capacity;
    GapBuffer m_buffer;
    LineIndex m_lines;
    Pos m_caret = 0;
    Pos m_anchor = 0;
    std::vector<Step> m_history;
    std::size_t m_done = 0; // steps [0, m_done) are applied; the rest can be redone
    bool m_coalesce = false;
    std::uint64_t m_revision = 0;
    Pos m_lastChangeStart = 0;
    Pos m_lastChangeEnd = 0;
    std::string_view m_lastRemoved;
};
