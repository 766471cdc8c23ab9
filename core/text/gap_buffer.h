#pragma once

#include "core/text/text_block.h"
#include "core/text/text_storage.h"

#include <cstdint>
#include <string_view>
#include <utility>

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
    // Takes the storage's block as it is, the gap in its front room: no byte is copied. Cannot
    // fail.
    void adopt(TextStorage &&storage) noexcept;

    void copyTo(Pos from, Pos to, char *out) const;
    // The bytes of [from, to) as at most two contiguous pieces (before and after the gap); an
    // empty first piece means both are empty.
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
