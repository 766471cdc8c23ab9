/*
 * Marks the aligned middle of large buffers for huge pages before their first write.
 */
#include "core/huge_pages.h"

#include <cstdint>
#include <sys/mman.h>

void AdviseHugePages(void *data, std::size_t size) noexcept
{
    // This also keeps size - skip from wrapping below, as skip stays under one huge page.
    if (size < 2 * kHugePage)
        return;
    auto *bytes = static_cast<char *>(data);
    // From the first huge-page boundary inside the buffer, whole huge pages only.
    const std::size_t skip = (kHugePage - reinterpret_cast<std::uintptr_t>(bytes) % kHugePage) % kHugePage;
    // For 5 MiB starting 1 MiB past a boundary, skip is 1 MiB and length 4 MiB.
    const std::size_t length = (size - skip) / kHugePage * kHugePage;
    if (length > 0)
        (void)::madvise(bytes + skip, length, MADV_HUGEPAGE);
}

std::string StringWithRoom(std::size_t capacity)
{
    std::string out;
    out.reserve(capacity);
    AdviseHugePages(out.data(), out.capacity());
    return out;
}
