#include "core/text/gap_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <tuple>
#include <utility>

void GapBuffer::assign(std::string_view bytes)
{
    // Allocates before any member changes, so a failure leaves the old content.
    TextStorage storage(static_cast<Pos>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(storage.data(), bytes.data(), bytes.size());
    adopt(std::move(storage));
}

GapBuffer::~GapBuffer()
{
    releaseBlock();
}

void GapBuffer::adopt(TextStorage &&storage) noexcept
{
    releaseBlock();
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
    if (to < m_gapStart)
        beforeWrite(to + gap, m_gapEnd);
    else if (to > m_gapStart)
        beforeWrite(m_gapStart, to);
    if (to < m_gapStart) {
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
    if (needsFreshBlock(from, to, inserted)) {
        // Not enough room, or the room is a snapshot's: build the new layout in a fresh block, gap
        // after the insertion.
        const Pos capacity = newSize + TextStorage::spareRoom(newSize);
        TextBlock block(static_cast<std::size_t>(capacity));
        char *data = block.data();
        copyTo(0, from, data);
        if (inserted > 0)
            std::memcpy(data + from, bytes.data(), bytes.size());
        const Pos tail = m_size - to;
        const Pos gapEnd = capacity - tail;
        copyTo(to, m_size, data + gapEnd);
        releaseBlock();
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
    beforeWrite(m_gapStart, m_gapStart + inserted);
    m_gapEnd += to - from;
    if (inserted > 0)
        std::memcpy(m_data + m_gapStart, bytes.data(), bytes.size());
    m_gapStart += inserted;
    m_size = newSize;
}

char *GapBuffer::overwritableFor(Pos size) const
{
    if (!m_data || m_gapStart != 0 || m_gapEnd + size > static_cast<Pos>(m_block.size())
        || 2 * (m_gapEnd + size) < static_cast<Pos>(m_block.size()))
        return nullptr;
    const bool shared = std::any_of(m_snapshots.begin(), m_snapshots.end(), [](const auto &taken) {
        const auto bytes = taken.lock();
        return bytes && bytes->shared;
    });
    return shared ? nullptr : m_data + m_gapEnd;
}

void GapBuffer::overwritten(Pos size) noexcept
{
    m_size = size;
    m_capacity = m_gapEnd + size;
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

TextSnapshot GapBuffer::snapshot(Pos from, Pos to) const
{
    auto bytes = std::make_shared<TextSnapshot::Bytes>();
    if (from >= to)
        return TextSnapshot(std::move(bytes));
    std::tie(bytes->first, bytes->second) = pieces(from, to);
    if (!m_keptBlock)
        m_keptBlock = std::make_shared<TextBlock>();
    std::erase_if(m_snapshots, [](const auto &taken) { return taken.expired(); });
    m_snapshots.push_back(bytes);
    bytes->kept = m_keptBlock;
    return TextSnapshot(std::move(bytes));
}

bool GapBuffer::mayWriteOver(const TextSnapshot &snapshot) const
{
    if (!snapshot.sharesTextBlock())
        return false;
    return std::any_of(m_snapshots.begin(), m_snapshots.end(),
                       [&](const auto &taken) { return taken.lock() == snapshot.m_bytes; });
}

void GapBuffer::beforeWrite(Pos from, Pos to)
{
    if (from >= to)
        return;
    for (const auto &taken : m_snapshots) {
        if (const auto bytes = taken.lock(); bytes && overlaps(*bytes, m_data + from, m_data + to))
            bytes->copyOut();
    }
}

bool GapBuffer::overlaps(const TextSnapshot::Bytes &bytes, const char *from, const char *to)
{
    const auto within = [&](std::string_view piece) {
        return !piece.empty() && piece.data() < to && from < piece.data() + piece.size();
    };
    return bytes.shared && (within(bytes.first) || within(bytes.second));
}

bool GapBuffer::needsFreshBlock(Pos from, Pos to, Pos inserted) const
{
    const Pos grows = inserted - (to - from);
    return grows > m_gapEnd - m_gapStart || writesOverLargeSnapshot(from, inserted);
}

void GapBuffer::holdStill(const TextSnapshot &snapshot, Pos from, Pos to)
{
    if (!mayWriteOver(snapshot) || needsFreshBlock(from, to, snapshot.size()))
        return;
    for (const auto &taken : m_snapshots) {
        if (const auto bytes = taken.lock();
            bytes == snapshot.m_bytes && writesOver(*bytes, from, snapshot.size()))
            bytes->copyOut();
    }
}

bool GapBuffer::writesOver(const TextSnapshot::Bytes &bytes, Pos from, Pos inserted) const
{
    // What the in-place road writes: the bytes the gap's move shifts, then the inserted ones.
    const Pos gap = m_gapEnd - m_gapStart;
    const Pos movedFrom = from < m_gapStart ? from + gap : m_gapStart;
    const Pos movedTo = from < m_gapStart ? m_gapEnd : from;
    return overlaps(bytes, m_data + movedFrom, m_data + movedTo)
        || overlaps(bytes, m_data + from, m_data + from + inserted);
}

bool GapBuffer::writesOverLargeSnapshot(Pos from, Pos inserted) const
{
    return std::any_of(m_snapshots.begin(), m_snapshots.end(), [&](const auto &taken) {
        const auto bytes = taken.lock();
        return bytes && 2 * (bytes->first.size() + bytes->second.size()) >= m_block.size()
            && writesOver(*bytes, from, inserted);
    });
}

void GapBuffer::releaseBlock() noexcept
{
    bool kept = false;
    for (const auto &taken : m_snapshots) {
        const auto bytes = taken.lock();
        if (!bytes || !bytes->shared)
            continue;
        const auto size = static_cast<Pos>(bytes->first.size() + bytes->second.size());
        // A few bytes are not worth a whole block kept; a copy that cannot be had keeps it after all.
        if (size < static_cast<Pos>(m_block.size()) / 2) {
            try {
                bytes->copyOut();
                continue;
            } catch (const std::bad_alloc &) {}
        }
        kept = true;
    }
    if (kept)
        *m_keptBlock = std::move(m_block);
    m_snapshots.clear();
    m_keptBlock.reset();
}
