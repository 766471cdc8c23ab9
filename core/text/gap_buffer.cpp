/*
 * Stores text in one block as content, an unused gap, then content, so a position at or past the
 * gap lies further on by the gap's length. An edit moves the gap to its place and writes into it,
 * or lays the text out in a new block when the gap is too small. Capacity stays the sum of gap and
 * content.
 */
#include "core/text/gap_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

void GapBuffer::assign(std::string_view bytes)
{
    // Allocates before any member changes, so a failure leaves the old content.
    TextStorage storage(static_cast<Pos>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(storage.data(), bytes.data(), bytes.size());
    adopt(std::move(storage));
}

void GapBuffer::adopt(TextStorage &&storage) noexcept
{
    m_block = std::move(storage.m_block);
    m_data = m_block.data();
    m_capacity = storage.m_front + storage.m_size;
    m_size = storage.m_size;
    m_gapStart = 0;
    m_gapEnd = storage.m_front;
    storage.m_front = storage.m_size = 0;
}

void GapBuffer::moveGap(Pos to)
{
    const Pos gap = m_gapEnd - m_gapStart;
    if (to < m_gapStart) {
        // The ranges overlap when the gap moves further than its own length, hence memmove. With
        // the gap at [3, 7), to = 1 shifts bytes 1 and 2 to 5 and 6 and leaves the gap at [1, 5).
        std::memmove(m_data + to + gap, m_data + to, static_cast<std::size_t>(m_gapStart - to));
    } else if (to > m_gapStart) {
        std::memmove(m_data + m_gapStart, m_data + m_gapEnd, static_cast<std::size_t>(to - m_gapStart));
    }
    m_gapStart = to;
    m_gapEnd = to + gap;
}

void GapBuffer::replace(Pos from, Pos to, std::string_view bytes)
{
    const auto inserted = static_cast<Pos>(bytes.size());
    const Pos newSize = m_size - (to - from) + inserted;
    // Removed bytes count as room: with a gap of 4, replacing 3 bytes by 7 grows the text by 4 and
    // still fits.
    if (newSize - m_size > m_gapEnd - m_gapStart) {
        // Not enough room: build the new layout in a fresh block, gap after the insertion.
        const Pos capacity = newSize + TextStorage::spareRoom(newSize);
        TextBlock block(static_cast<std::size_t>(capacity));
        char *data = block.data();
        copyTo(0, from, data);
        if (inserted > 0)
            std::memcpy(data + from, bytes.data(), bytes.size());
        const Pos tail = m_size - to;
        const Pos gapEnd = capacity - tail;
        copyTo(to, m_size, data + gapEnd);
        // Both copyTo calls read the old block, so it is replaced only after them.
        m_block = std::move(block);
        m_data = data;
        m_capacity = capacity;
        m_size = newSize;
        m_gapStart = from + inserted;
        m_gapEnd = gapEnd;
        return;
    }
    // Put the gap over [from, to), then fill its front with the new bytes.
    moveGap(from);
    m_gapEnd += to - from;
    if (inserted > 0)
        std::memcpy(m_data + m_gapStart, bytes.data(), bytes.size());
    m_gapStart += inserted;
    m_size = newSize;
}

std::pair<std::string_view, std::string_view> GapBuffer::pieces(Pos from, Pos to) const
{
    std::string_view first;
    std::string_view second;
    const char *data = m_data;
    const Pos gap = m_gapEnd - m_gapStart;
    if (from < m_gapStart) {
        const Pos end = std::min(to, m_gapStart);
        first = std::string_view(data + from, static_cast<std::size_t>(end - from));
        from = end;
    }
    if (from < to)
        second = std::string_view(data + from + gap, static_cast<std::size_t>(to - from));
    if (first.empty())
        std::swap(first, second);
    return {first, second};
}

void GapBuffer::copyTo(Pos from, Pos to, char *out) const
{
    // Past this check the first piece is never empty, as pieces swaps a lone second one forward.
    if (from >= to)
        return;
    const auto [first, second] = pieces(from, to);
    std::memcpy(out, first.data(), first.size());
    if (!second.empty())
        std::memcpy(out + first.size(), second.data(), second.size());
}
