#pragma once

#include "core/huge_pages.h"

#include <cstddef>

// Uninitialised storage for the bytes of a large text. A block of kHugeBlock bytes or more is
// mapped on a kHugeBlock boundary and marked for huge pages, so that touching it the first time
// costs one page fault per 2 MiB instead of one per 4 KiB; it comes from the BlockPool, which may
// hand over, and later keep, one a text let go of. A smaller one comes from the heap. Throws
// std::bad_alloc when the memory cannot be had.
class TextBlock
{
public:
    static constexpr std::size_t kHugeBlock = kHugePage;

    TextBlock() = default;
    explicit TextBlock(std::size_t size);
    TextBlock(TextBlock &&other) noexcept;
    TextBlock &operator=(TextBlock &&other) noexcept;
    TextBlock(const TextBlock &) = delete;
    TextBlock &operator=(const TextBlock &) = delete;
    ~TextBlock();

    char *data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    void release() noexcept;

    char *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_mapped = 0; // bytes mapped from the kernel, 0 for a heap block
};
