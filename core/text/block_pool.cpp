#include "core/text/block_pool.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace {

// A new mapping of `length` bytes on a kHugePage boundary, or nullptr. One huge page more than
// needed is mapped and both ends trimmed: the kernel backs only aligned 2 MiB ranges with huge
// pages.
char *mapAligned(std::size_t length) noexcept
{
    void *raw =
        ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    auto *start = static_cast<char *>(raw);
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    char *aligned = start + ((kHugePage - address % kHugePage) % kHugePage);
    if (aligned != start)
        ::munmap(start, static_cast<std::size_t>(aligned - start));
    char *end = aligned + length;
    if (end != start + length + kHugePage)
        ::munmap(end, static_cast<std::size_t>(start + length + kHugePage - end));
    // Only a hint: where the kernel has no huge pages the block works as well, with small ones.
    (void)::madvise(aligned, length, MADV_HUGEPAGE);
    return aligned;
}

void unmap(const BlockPool::Mapping &mapping) noexcept
{
    if (mapping.length != 0)
        ::munmap(mapping.data, mapping.length);
}

} // namespace

BlockPool::~BlockPool()
{
    releaseAll();
}

BlockPool &BlockPool::instance()
{
    // Never destroyed: a text block may be let go of during the program's exit, after the pool's
    // destructor would have run.
    static auto *pool = new BlockPool;
    return *pool;
}

BlockPool::Mapping BlockPool::take(std::size_t length)
{
    {
        const std::lock_guard lock(m_lock);
        auto best = m_kept.end();
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
            const std::size_t held = it->mapping.length;
            if (held >= length && held / 2 <= length && (best == m_kept.end() || held < best->mapping.length))
                best = it;
        }
        if (best != m_kept.end()) {
            Mapping mapping = best->mapping;
            m_kept.erase(best);
            m_keptBytes -= mapping.length;
            if (mapping.length > length) {
                ::munmap(mapping.data + length, mapping.length - length);
                mapping.length = length;
            }
            m_inUse += length;
            return mapping;
        }
        // The kept blocks too short for it were the texts' before they grew: they go first, so
        // that the blocks kept never add to the most memory a step needs.
        std::erase_if(m_kept, [&](const Kept &kept) {
            if (kept.mapping.length >= length)
                return false;
            unmap(kept.mapping);
            m_keptBytes -= kept.mapping.length;
            return true;
        });
    }
    char *data = mapAligned(length);
    if (!data) {
        // The memory kept for later is worth less than the text that needs it now.
        releaseAll();
        data = mapAligned(length);
        if (!data)
            throw std::bad_alloc();
    }
    const std::lock_guard lock(m_lock);
    m_inUse += length;
    m_fresh += length;
    return {data, length};
}

void BlockPool::give(Mapping mapping, Clock::time_point now) noexcept
{
    if (mapping.length == 0)
        return;
    const std::lock_guard lock(m_lock);
    m_inUse -= mapping.length;
    m_kept.push_back({mapping, now});
    m_keptBytes += mapping.length;
    trimLocked();
}

void BlockPool::trimLocked() noexcept
{
    while (!m_kept.empty() && (m_kept.size() > kKeptBlocks || m_keptBytes > m_inUse)) {
        unmap(m_kept.front().mapping);
        m_keptBytes -= m_kept.front().mapping.length;
        m_kept.erase(m_kept.begin());
    }
}

void BlockPool::releaseExpired(Clock::time_point now) noexcept
{
    const std::lock_guard lock(m_lock);
    std::erase_if(m_kept, [&](const Kept &kept) {
        if (now - kept.since < kKeepFor)
            return false;
        unmap(kept.mapping);
        m_keptBytes -= kept.mapping.length;
        return true;
    });
}

void BlockPool::releaseAll() noexcept
{
    const std::lock_guard lock(m_lock);
    for (const Kept &kept : m_kept)
        unmap(kept.mapping);
    m_kept.clear();
    m_keptBytes = 0;
}

std::size_t BlockPool::keptBytes() const
{
    const std::lock_guard lock(m_lock);
    return m_keptBytes;
}

std::size_t BlockPool::inUseBytes() const
{
    const std::lock_guard lock(m_lock);
    return m_inUse;
}

std::size_t BlockPool::freshBytes() const
{
    const std::lock_guard lock(m_lock);
    return m_fresh;
}
