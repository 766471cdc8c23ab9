#pragma once

#include "core/part_sizes.h"

#include <chrono>
#include <cstddef>
#include <mutex>
#include <vector>

// The large blocks of text the program lets go of, kept mapped for the next large text it makes.
// A freed mapping goes back to the system at once, and on a virtual machine that reports free
// pages to its host, memory freed more than about 2 s ago is given to the host too: touching it
// again then costs far more than writing it (0.4-0.5 GiB/s on the machines measured). The blocks
// freed by one large step are mostly needed again by the next: a cipher action's new text takes
// the block of the text it replaced the time before, a load takes the block of the text it
// replaces, a snapshot that copies its bytes out takes the block of the last copy.
//
// The rule:
// - Kept: a mapped block (kHugePage bytes or more, whole huge pages) that a text lets go of, with
//   its pages touched, the newest first.
// - How much: at most kKeptBlocks blocks, and never more bytes than the mapped blocks still in use
//   hold; the oldest kept block goes first. So the blocks of text never take more than twice what
//   the texts in use need (their storage's spare room is at most 1/32 of a text): with the areas
//   emptied, nothing is kept.
// - Taken: a new block takes the smallest kept one that holds it and is at most twice its length;
//   the part past its length goes back to the system. A new block that none holds is mapped anew,
//   and the kept blocks shorter than it go back first: the texts they held have grown, and kept
//   beside the new block they would raise the most memory a step needs.
// - How long: a block kept for kKeepFor goes back to the system (releaseExpired(), which the window
//   calls every kCheckEvery, also while the program is idle). When the system refuses a new
//   mapping, every kept block goes back before the mapping is tried again.
//
// Safe to use from any thread.
class BlockPool
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t kKeptBlocks = 2;
    static constexpr std::chrono::seconds kKeepFor {30};
    static constexpr std::chrono::seconds kCheckEvery {10};

    // A mapping of whole huge pages that starts on a kHugePage boundary.
    struct Mapping
    {
        char *data = nullptr;
        std::size_t length = 0;
    };

    BlockPool() = default;
    BlockPool(const BlockPool &) = delete;
    BlockPool &operator=(const BlockPool &) = delete;
    ~BlockPool(); // gives every kept block back

    // The one the text blocks use.
    static BlockPool &instance();

    // A mapping of `length` bytes (a multiple of kHugePage), marked for huge pages: a kept one
    // when one fits, else a new one. Throws std::bad_alloc.
    Mapping take(std::size_t length);
    // A mapping taken from this pool, no longer used: kept or given back as the rule says.
    void give(Mapping mapping, Clock::time_point now = Clock::now()) noexcept;
    // Gives back the blocks kept for kKeepFor or longer.
    void releaseExpired(Clock::time_point now = Clock::now()) noexcept;
    void releaseAll() noexcept;

    std::size_t keptBytes() const;
    std::size_t inUseBytes() const;
    // The bytes mapped anew from the system so far: memory the program touches for the first time.
    std::size_t freshBytes() const;

private:
    struct Kept
    {
        Mapping mapping;
        Clock::time_point since;
    };
    // Drops the oldest kept blocks until the rule's bounds hold; the lock is held.
    void trimLocked() noexcept;

    mutable std::mutex m_lock;
    std::vector<Kept> m_kept; // oldest first
    std::size_t m_keptBytes = 0;
    std::size_t m_inUse = 0;
    std::size_t m_fresh = 0;
};
