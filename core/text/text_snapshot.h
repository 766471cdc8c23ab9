#pragma once

#include "core/text/text_block.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

// The bytes of a range of a text as they were when it was taken, shared with the text instead of
// copied: taking one costs the same for one byte and for a gigabyte. The bytes stay where they lie
// until the text would write over them; only then, and only once, does the snapshot copy them into
// a block of its own. When the text lets go of its block (a new text, the area gone), a snapshot
// that covers most of the block keeps it; a smaller one copies its bytes out.
//
// A value shared between copies, never changed through any of them; for one thread, as the
// text it came from is.
class TextSnapshot
{
public:
    using Pos = std::int64_t;

    TextSnapshot() = default;

    Pos size() const;
    // The bytes as at most two contiguous pieces; an empty first piece means both are empty.
    std::pair<std::string_view, std::string_view> pieces() const;
    // Whether the bytes still lie where the text put them, no copy of them made.
    bool sharesTextBlock() const;

    // What snapshots and the buffer they came from share; the buffer alone writes it.
    struct Bytes
    {
        // Makes the bytes the snapshot's own: one copy, and the views point into it. Throws
        // std::bad_alloc and then leaves everything as it was.
        void copyOut();

        std::string_view first;
        std::string_view second;
        bool shared = true; // the views point into a text's block, not into `own`
        // The text's block, once the text let go of it: filled by the buffer, kept by its snapshots.
        std::shared_ptr<TextBlock> kept;
        TextBlock own;
    };

private:
    friend class GapBuffer;
    explicit TextSnapshot(std::shared_ptr<const Bytes> bytes)
        : m_bytes(std::move(bytes))
    {}

    std::shared_ptr<const Bytes> m_bytes;
};
