#pragma once

#include "core/text/gap_buffer.h"
#include "core/text/text_storage.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The start of every line of a GapBuffer's text, where a line ends at a CR LF pair, kept sorted.
// Entries after m_step carry a pending offset m_delta, so an edit shifts the lines after it in
// time proportional to the number of lines between this edit and the previous one, not to the
// number of lines in the text.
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
