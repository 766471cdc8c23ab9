#pragma once

#include "core/text/text_block.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

// The most bytes a text holds: its length is counted as a signed 32-bit number.
inline constexpr std::size_t kMaxTextBufferLength = std::numeric_limits<std::int32_t>::max();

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
    // it, a longer one grows a large block where its pages are (see TextBlock::grow) and moves a
    // small one's bytes to a larger block. Throws std::bad_alloc.
    void resize(Pos size);

    // Room left for typing around a text of `size` bytes after a whole-text replacement or a
    // reallocation: enough to make growth rare, little enough to keep a large text near its own
    // size in memory.
    static Pos spareRoom(Pos size);

private:
    // Takes the block as it is, the room before the bytes becoming its gap.
    friend class GapBuffer;
    TextBlock m_block;
    Pos m_front = 0; // room before the bytes, where the gap of the buffer goes
    Pos m_size = 0;
};
