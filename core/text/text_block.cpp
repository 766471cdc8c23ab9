#include "core/text/text_block.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace {

std::size_t roundUp(std::size_t n, std::size_t to)
{
    return (n + to - 1) / to * to;
}

} // namespace

TextBlock::TextBlock(std::size_t size)
    : m_size(size)
{
    if (size < kHugeBlock) {
        m_data = new char[size];
        return;
    }
    const std::size_t length = roundUp(size, kHugeBlock);
    // Map one huge page more than needed and trim both ends, so that the block starts on a 2 MiB
    // boundary: the kernel backs only aligned 2 MiB ranges with huge pages.
    void *raw =
        ::mmap(nullptr, length + kHugeBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    auto *start = static_cast<char *>(raw);
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    char *aligned = start + (roundUp(address, kHugeBlock) - address);
    if (aligned != start)
        ::munmap(start, static_cast<std::size_t>(aligned - start));
    char *end = aligned + length;
    if (end != start + length + kHugeBlock)
        ::munmap(end, static_cast<std::size_t>(start + length + kHugeBlock - end));
    // Only a hint: where the kernel has no huge pages the block works as well, with small ones.
    (void)::madvise(aligned, length, MADV_HUGEPAGE);
    m_data = aligned;
    m_mapped = length;
}

TextBlock::TextBlock(TextBlock &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_mapped(std::exchange(other.m_mapped, 0))
{}

TextBlock &TextBlock::operator=(TextBlock &&other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
    }
    return *this;
}

TextBlock::~TextBlock()
{
    release();
}

void TextBlock::release() noexcept
{
    if (m_mapped != 0)
        ::munmap(m_data, m_mapped);
    else
        delete[] m_data;
    m_data = nullptr;
    m_size = 0;
    m_mapped = 0;
}
