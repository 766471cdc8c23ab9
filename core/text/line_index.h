#pragma once

#include "core/cpu_features.h"
#include "core/text/gap_buffer.h"
#include "core/text/line_scan.h"
#include "core/text/text_storage.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// How far apart a line index sets its marks: a block holds at most `lines` lines and `bytes` bytes
// when it is made, and at most twice as many after edits before it is made again.
struct LineSpacing
{
    std::uint32_t lines = 128;
    std::uint32_t bytes = 8192;
};

// The lines of a GapBuffer's text, where a line ends at a CR LF pair, kept sparse: a mark every
// so many lines and every so many bytes, each with its position and the line that holds it. A
// line's start is found by scanning from the mark before it, never more than a block (a mark to
// the next) of bytes; the block last scanned is kept, so that a walk from line to line scans each
// block once. The marks cost a few bytes per block, whatever the shape of the text: 100 MiB of
// empty lines need no more than the text itself does.
//
// Marks after m_step carry a pending offset m_delta, so that an edit shifts the marks after it in
// time proportional to the number of marks between this edit and the previous one, not to the
// length of the text.
class LineIndex
{
    // A mark in 32 bits each, position and line: a text holds fewer than 2^31 bytes. Marks after
    // m_step are stored without m_delta; the arithmetic wraps modulo 2^32, so a stored value may
    // look out of range while the one it gives with m_delta is right.
    struct Entry
    {
        std::uint32_t pos;
        std::uint32_t line; // the line that holds pos
    };
    static_assert(kMaxTextBufferLength < (std::size_t(1) << 32));

public:
    using Pos = GapBuffer::Pos;

    using Spacing = LineSpacing;

    explicit LineIndex(Spacing spacing = {});
    Spacing spacing() const { return m_spacing; }

    std::size_t count() const { return m_count; }
    // The start of `line` (< count()) of the buffer's text.
    Pos start(const GapBuffer &buffer, std::size_t line) const
    {
        // A walk from line to line stays in the block kept (the difference wraps for the lines
        // before it).
        const std::size_t inKept = line - m_keptLine - 1;
        if (inKept < m_keptCount)
            return m_kept[inKept];
        return scannedStart(buffer, line);
    }
    // The line that holds position pos (a position right after a break belongs to the next line).
    std::size_t lineOf(const GapBuffer &buffer, Pos pos) const;

    // No line is longer than this, its break included: found by the pass that built the index,
    // or after edits by a walk over the lines.
    Pos longestLineBound(const GapBuffer &buffer) const;

    // Indexes the buffer's whole text in one pass with the given loop, which this processor must
    // run; gives the number of CR and LF bytes that are not part of a pair.
    std::size_t rebuild(const GapBuffer &buffer, VectorLoop loop = WidestVectorLoop());

    // Indexes a text handed over piece by piece, in order, in one pass: a load's bytes, a cipher's
    // output as it is made.
    class Builder
    {
    public:
        explicit Builder(Spacing spacing = {}, VectorLoop loop = WidestVectorLoop());
        void add(std::string_view bytes);
        // Room for the marks of a text of `size` bytes, taken at once: the marks of 50 million
        // short lines then never grow by copies that leave the old room behind in the heap.
        void expect(Pos size);
        // The CR and LF bytes so far that are not part of a pair (a CR at the very end included).
        std::size_t loneBreaks() const { return static_cast<std::size_t>(line_scan::loneAtEnd(m_carry)); }
        LineIndex finish();
        // The same into an index made beforehand with the builder's spacing, allocating nothing;
        // the builder is used up.
        LineIndex finish(LineIndex &&index) noexcept;

    private:
        friend class LineIndex;
        Builder(Spacing spacing, Pos at, std::size_t line, bool crBefore);
        using Window = void (Builder::*)(Pos at, const std::uint64_t *pairs, std::size_t chunks,
                                         std::size_t bytes);
        template<bool kBitInstructions>
        void window(Pos at, const std::uint64_t *pairs, std::size_t chunks, std::size_t bytes);
        void windowPortable(Pos at, const std::uint64_t *pairs, std::size_t chunks, std::size_t bytes);
        void windowWithBitInstructions(Pos at, const std::uint64_t *pairs, std::size_t chunks,
                                       std::size_t bytes);
        void chunkWithMarks(Pos at, std::uint64_t pairs, std::size_t bytes);
        void mark(Pos at);

        Spacing m_spacing;
        line_scan::MaskLoop m_loop;
        Window m_window;
        line_scan::Carry m_carry;
        Pos m_at = 0; // where the next byte stands
        std::uint64_t m_lines = 0; // line starts after position 0 so far
        Pos m_lastPos = 0;
        std::uint64_t m_lastLine = 0;
        std::vector<Entry> m_marks; // the first stands at the first byte given
        std::uint64_t m_run = 0; // chunks without a line break since the last one that had one
        std::uint64_t m_longestRun = 0;
    };

    // Prepared before the bytes change, so that applying it cannot fail: the buffer is about to
    // replace old [from, from + removed) with `inserted`.
    struct Edit
    {
        std::size_t firstGone = 0; // marks [firstGone, lastGone) disappear
        std::size_t lastGone = 0;
        Pos delta = 0;
        std::int64_t lineDelta = 0;
        std::vector<Entry> added; // new marks, in new coordinates
    };
    Edit prepare(const GapBuffer &buffer, Pos from, Pos removed, std::string_view inserted);
    void apply(Edit &edit) noexcept;

private:
    Entry entry(std::size_t i) const
    {
        if (i <= m_step)
            return m_entries[i];
        return {m_entries[i].pos + m_delta.pos, m_entries[i].line + m_delta.line};
    }
    Pos scannedStart(const GapBuffer &buffer, std::size_t line) const;
    std::size_t lastAtOrBefore(Pos pos) const; // the last mark at or before pos
    std::size_t lastBeforeLine(std::size_t line) const; // the last mark in a line before `line`
    // The starts of the lines that begin in block i, scanned if the block is not the one kept.
    const std::uint32_t *blockStarts(const GapBuffer &buffer, std::size_t i, std::size_t &n) const;
    void moveStep(std::size_t i) noexcept;

    Spacing m_spacing;
    std::vector<Entry> m_entries {Entry {0, 0}};
    std::size_t m_count = 1;
    std::size_t m_step = 0;
    Entry m_delta {0, 0};
    Pos m_longest = -1; // longestLineBound() as the build found it; -1 after an edit

    // The block last scanned: the starts in (its mark, the next mark], as absolute positions.
    mutable std::size_t m_keptBlock = SIZE_MAX;
    mutable std::size_t m_keptCount = 0;
    mutable std::size_t m_keptLine = 0; // the line that holds the block's mark
    mutable Pos m_keptFrom = 0; // the block's mark
    mutable Pos m_keptTo = 0; // the next mark, or the end of the text
    mutable std::vector<std::uint32_t> m_kept;
};
