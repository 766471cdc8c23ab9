#pragma once

#include "core/text/text_block.h"
#include "core/text/text_snapshot.h"
#include "core/text/text_storage.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

// Bytes with a movable gap. An edit at the gap costs only the bytes it inserts, so typing costs the
// same in a short and a long text; moving the gap costs the distance it moves.
//
// Snapshots of its bytes share its block: before the buffer writes over bytes that a snapshot
// still shares, that snapshot copies them out, and a block the buffer lets go of passes to the
// snapshots that still share it.
class GapBuffer
{
public:
    using Pos = std::int64_t;

    GapBuffer() = default;
    GapBuffer(const GapBuffer &) = delete;
    GapBuffer &operator=(const GapBuffer &) = delete;
    ~GapBuffer();

    Pos size() const { return m_size; }
    char at(Pos i) const { return i < m_gapStart ? m_data[i] : m_data[i + (m_gapEnd - m_gapStart)]; }

    // Both give the strong guarantee: on std::bad_alloc the content is as it was.
    void assign(std::string_view bytes);
    void replace(Pos from, Pos to, std::string_view bytes);
    // Takes the storage's block as it is, the gap in its front room: no byte is copied. Cannot
    // fail.
    void adopt(TextStorage &&storage) noexcept;

    // Where a new text of `size` bytes can be written over this one in place, in the block it holds:
    // the text after a gap at the start (as a replacement leaves it), room for `size` bytes there,
    // a block no more than twice what the new text needs, and no snapshot sharing a byte of it.
    // Null when it cannot.
    char *overwritableFor(Pos size) const;
    // The new text has been written there: the buffer holds its `size` bytes, gap unchanged.
    void overwritten(Pos size) noexcept;

    void copyTo(Pos from, Pos to, char *out) const;
    // The bytes of [from, to) as at most two contiguous pieces (before and after the gap); an
    // empty first piece means both are empty.
    std::pair<std::string_view, std::string_view> pieces(Pos from, Pos to) const;
    // The bytes of [from, to) as they are now, whatever the buffer does next, shared rather than
    // copied. Throws std::bad_alloc.
    TextSnapshot snapshot(Pos from, Pos to) const;
    // Whether the snapshot's bytes may lie in this buffer's block, where its own edits move them.
    bool mayWriteOver(const TextSnapshot &snapshot) const;
    // Before [from, to) is replaced with the snapshot's bytes: a snapshot whose bytes the
    // replacement would write over copies them out first, so that its pieces hold still while they
    // are copied in. One that the replacement only reads (it builds a fresh block, or writes
    // elsewhere) keeps sharing them and costs nothing. Throws std::bad_alloc, nothing changed.
    void holdStill(const TextSnapshot &snapshot, Pos from, Pos to);

private:
    void moveGap(Pos to);
    // Before the block's bytes [from, to) are written: every snapshot that shares one of them copies
    // its bytes out. Throws std::bad_alloc, the content and the snapshots' bytes unchanged.
    void beforeWrite(Pos from, Pos to);
    // Whether replacing [from, to) with `inserted` bytes builds a fresh block rather than working
    // in place.
    bool needsFreshBlock(Pos from, Pos to, Pos inserted) const;
    // Whether removing from `from` and inserting `inserted` bytes there in place would write over bytes that
    // a snapshot covering at least half the block still shares: then a fresh block costs no more than the
    // move, and the old one passes to the snapshot, which copies nothing.
    bool writesOverLargeSnapshot(Pos from, Pos inserted) const;
    // Whether that in-place road writes over bytes the snapshot shares.
    bool writesOver(const TextSnapshot::Bytes &bytes, Pos from, Pos inserted) const;
    // Whether a snapshot still sharing the block has a byte in the block's [from, to).
    static bool overlaps(const TextSnapshot::Bytes &bytes, const char *from, const char *to);
    // Before the buffer lets go of its block: the snapshots that still share it copy their bytes out
    // when they are small beside it and keep the block otherwise.
    void releaseBlock() noexcept;

    TextBlock m_block;
    char *m_data = nullptr; // m_block's bytes
    Pos m_capacity = 0; // the bytes of m_block in use: gap and content
    Pos m_size = 0;
    Pos m_gapStart = 0;
    Pos m_gapEnd = 0;
    // The snapshots taken from the block, some perhaps gone or copied out, and what those that
    // still share it keep the block in once the buffer lets go of it (made beforehand, so that
    // letting go needs no memory).
    mutable std::vector<std::weak_ptr<TextSnapshot::Bytes>> m_snapshots;
    mutable std::shared_ptr<TextBlock> m_keptBlock;
};
