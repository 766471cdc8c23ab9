#include "core/text/text_snapshot.h"

#include <cstring>

TextSnapshot::Pos TextSnapshot::size() const
{
    return m_bytes ? static_cast<Pos>(m_bytes->first.size() + m_bytes->second.size()) : 0;
}

std::pair<std::string_view, std::string_view> TextSnapshot::pieces() const
{
    if (!m_bytes)
        return {};
    return {m_bytes->first, m_bytes->second};
}

bool TextSnapshot::sharesTextBlock() const
{
    return m_bytes && m_bytes->shared;
}

void TextSnapshot::Bytes::copyOut()
{
    if (!shared)
        return;
    const std::size_t size = first.size() + second.size();
    TextBlock block(size);
    if (!first.empty())
        std::memcpy(block.data(), first.data(), first.size());
    if (!second.empty())
        std::memcpy(block.data() + first.size(), second.data(), second.size());
    own = std::move(block);
    first = std::string_view(own.data(), size);
    second = {};
    shared = false;
    kept.reset();
}
