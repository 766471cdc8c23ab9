#include "core/huge_pages.h"

#include <cstdint>
#include <sys/mman.h>

void AdviseHugePages(void *data, std::size_t size) noexcept
{
    if (size < 2 * kHugePage)
        return;
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (address + kHugePage - 1) / kHugePage * kHugePage;
    const std::uintptr_t last = (address + size) / kHugePage * kHugePage;
    if (last > first)
        (void)::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
}
