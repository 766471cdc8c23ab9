#include "core/text/text_storage.h"

#include <algorithm>
#include <cstring>
#include <utility>

TextStorage::Pos TextStorage::spareRoom(Pos size)
{
    return std::clamp<Pos>(size / 32, 4096, 4 << 20);
}

// The gap goes first: after a replacement the caret is at the start, where typing begins.
TextStorage::TextStorage(Pos size)
    : m_block(static_cast<std::size_t>(spareRoom(size) + size))
    , m_front(spareRoom(size))
    , m_size(size)
{}

void TextStorage::resize(Pos size)
{
    if (m_front + size <= static_cast<Pos>(m_block.size())) {
        m_size = size;
        return;
    }
    // A large block grows where it is, its bytes moved with its pages; only the new room is fresh.
    if (m_block.grow(static_cast<std::size_t>(m_front + size))) {
        m_size = size;
        return;
    }
    TextStorage larger(size);
    std::memcpy(larger.data(), data(), static_cast<std::size_t>(m_size));
    *this = std::move(larger);
}
