#include "core/text/line_index.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

} // namespace

std::size_t LineIndex::lineOf(Pos pos) const
{
    // The last line whose start is <= pos.
    std::size_t low = 0;
    std::size_t high = m_starts.size();
    while (high - low > 1) {
        const std::size_t mid = low + (high - low) / 2;
        if (start(mid) <= pos)
            low = mid;
        else
            high = mid;
    }
    return low;
}

void LineIndex::rebuild(const GapBuffer &buffer)
{
    // Two passes over the text: the first counts the line breaks, so that the index is allocated
    // once at its size, with no growth copies and no room unused.
    // Not a structured binding: clang before 16 cannot capture one in a lambda.
    const std::pair<std::string_view, std::string_view> pieces = buffer.pieces(0, buffer.size());
    auto eachStart = [&](auto &&found) {
        Pos base = 0;
        char previous = 0;
        for (std::string_view piece : {pieces.first, pieces.second}) {
            const char *p = piece.data();
            const char *end = p + piece.size();
            if (previous == kCr && p != end && *p == kLf)
                found(base + 1);
            while (p != end) {
                p = static_cast<const char *>(std::memchr(p, kCr, static_cast<std::size_t>(end - p)));
                if (!p)
                    break;
                if (p + 1 != end && p[1] == kLf)
                    found(base + (p - piece.data()) + 2);
                ++p;
            }
            if (!piece.empty())
                previous = piece.back();
            base += static_cast<Pos>(piece.size());
        }
    };
    std::size_t breaks = 0;
    eachStart([&](Pos) { ++breaks; });
    std::vector<Entry> starts;
    starts.reserve(breaks + 1);
    starts.push_back(0);
    eachStart([&](Pos start) { starts.push_back(static_cast<Entry>(start)); });
    m_starts = std::move(starts);
    m_step = 0;
    m_delta = 0;
}

void LineIndex::moveStep(std::size_t line) noexcept
{
    if (m_delta == 0) {
        m_step = line;
        return;
    }
    const auto delta = static_cast<Entry>(m_delta);
    if (line < m_step) {
        for (std::size_t i = line + 1; i <= m_step && i < m_starts.size(); ++i)
            m_starts[i] -= delta;
    } else {
        for (std::size_t i = m_step + 1; i <= line && i < m_starts.size(); ++i)
            m_starts[i] += delta;
    }
    m_step = line;
}

LineIndex::Edit LineIndex::prepare(const GapBuffer &buffer, Pos from, Pos removed, std::string_view inserted)
{
    Edit edit;
    edit.line = lineOf(from);
    edit.delta = static_cast<Pos>(inserted.size()) - removed;
    // Old starts whose CR or LF lies in the changed range, or which straddle its edges, go.
    edit.firstGone = edit.line + 1;
    edit.lastGone = edit.firstGone;
    while (edit.lastGone < m_starts.size() && start(edit.lastGone) <= from + removed + 1)
        ++edit.lastGone;
    // New pairs are those whose CR stands at from - 1 up to the last inserted byte.
    const auto n = static_cast<Pos>(inserted.size());
    auto newByte = [&](Pos i) -> char {
        if (i < from)
            return buffer.at(i);
        if (i < from + n)
            return inserted[static_cast<std::size_t>(i - from)];
        const Pos old = i - n + removed;
        return old < buffer.size() ? buffer.at(old) : '\0';
    };
    for (Pos c = std::max<Pos>(from - 1, 0); c <= from + n - 1; ++c) {
        if (newByte(c) == kCr && newByte(c + 1) == kLf)
            edit.added.push_back(c + 2);
    }
    const std::size_t growth =
        edit.added.size() - std::min(edit.added.size(), edit.lastGone - edit.firstGone);
    // Grown by an eighth at a time, so that new lines typed one by one do not each copy the index.
    if (m_starts.size() + growth > m_starts.capacity())
        m_starts.reserve(m_starts.size() + std::max(growth, m_starts.size() / 8 + 16));
    return edit;
}

void LineIndex::apply(Edit &edit) noexcept
{
    moveStep(edit.line);
    // Entries after m_step are now stored without m_delta: erase and insert in those terms.
    const auto first = m_starts.begin() + static_cast<std::ptrdiff_t>(edit.firstGone);
    m_starts.erase(first, m_starts.begin() + static_cast<std::ptrdiff_t>(edit.lastGone));
    m_delta += edit.delta;
    // Capacity was reserved by prepare, so this insert does not allocate.
    auto at = m_starts.insert(m_starts.begin() + static_cast<std::ptrdiff_t>(edit.firstGone),
                              edit.added.size(), Entry(0));
    for (Pos s : edit.added)
        *at++ = static_cast<Entry>(s - m_delta);
    if (m_step >= m_starts.size())
        m_step = m_starts.size() - 1;
}
