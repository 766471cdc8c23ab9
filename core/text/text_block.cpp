#include "core/text/text_block.h"

#include "core/text/block_pool.h"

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
    const BlockPool::Mapping mapping = BlockPool::instance().take(roundUp(size, kHugeBlock));
    m_data = mapping.data;
    m_mapped = mapping.length;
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
        BlockPool::instance().give({m_data, m_mapped});
    else
        delete[] m_data;
    m_data = nullptr;
    m_size = 0;
    m_mapped = 0;
}
