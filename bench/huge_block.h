#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

// Fresh memory as the program's storage takes it, for the bare programs: mapped on a 2 MiB
// boundary, advised for huge pages. Unmapped when it goes.
class HugeBlock
{
public:
    explicit HugeBlock(std::size_t size)
        : m_length((size + kHuge - 1) / kHuge * kHuge + kHuge)
    {
        m_raw = ::mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m_raw == MAP_FAILED)
            std::abort();
        const auto address = reinterpret_cast<std::uintptr_t>(m_raw);
        m_data = static_cast<char *>(m_raw) + ((address + kHuge - 1) / kHuge * kHuge - address);
        ::madvise(m_data, m_length - kHuge, MADV_HUGEPAGE);
    }
    ~HugeBlock() { ::munmap(m_raw, m_length); }
    HugeBlock(const HugeBlock &) = delete;
    HugeBlock &operator=(const HugeBlock &) = delete;
    char *data() const { return m_data; }

private:
    static constexpr std::size_t kHuge = std::size_t(2) << 20;
    std::size_t m_length;
    void *m_raw;
    char *m_data;
};
