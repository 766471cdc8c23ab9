#include "core/text/text_model.h"

#include "core/exception.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

// Room left for typing after a whole-text replacement or a reallocation: enough to make growth
// rare, little enough to keep a large text near its own size in memory.
GapBuffer::Pos spareRoom(GapBuffer::Pos size)
{
    return std::clamp<GapBuffer::Pos>(size / 32, 4096, 4 << 20);
}

void checkCapacity(GapBuffer::Pos size, GapBuffer::Pos capacity)
{
    if (size > capacity)
        throw Exception(kMsgTextTooLong);
}

} // namespace

// ---- TextStorage ----

// The gap goes first: after a replacement the caret is at the start, where typing begins.
TextStorage::TextStorage(Pos size)
    : m_block(static_cast<std::size_t>(spareRoom(size) + size))
    , m_front(spareRoom(size))
    , m_size(size)
{}

void TextStorage::resize(Pos size)
{
    if (m_front + size <= static_cast<Pos>(m_block.size())) {
        m_size = size;
        return;
    }
    TextStorage larger(size);
    std::memcpy(larger.data(), data(), static_cast<std::size_t>(m_size));
    *this = std::move(larger);
}

// ---- GapBuffer ----

void GapBuffer::assign(std::string_view bytes)
{
    TextStorage storage(static_cast<Pos>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(storage.data(), bytes.data(), bytes.size());
    adopt(std::move(storage));
}

void GapBuffer::adopt(TextStorage &&storage) noexcept
{
    m_block = std::move(storage.m_block);
    m_data = m_block.data();
    m_capacity = storage.m_front + storage.m_size;
    m_size = storage.m_size;
    m_gapStart = 0;
    m_gapEnd = storage.m_front;
    storage.m_front = storage.m_size = 0;
}

void GapBuffer::moveGap(Pos to)
{
    const Pos gap = m_gapEnd - m_gapStart;
    if (to < m_gapStart) {
        std::memmove(m_data + to + gap, m_data + to, static_cast<std::size_t>(m_gapStart - to));
    } else if (to > m_gapStart) {
        std::memmove(m_data + m_gapStart, m_data + m_gapEnd, static_cast<std::size_t>(to - m_gapStart));
    }
    m_gapStart = to;
    m_gapEnd = to + gap;
}

void GapBuffer::replace(Pos from, Pos to, std::string_view bytes)
{
    const auto inserted = static_cast<Pos>(bytes.size());
    const Pos newSize = m_size - (to - from) + inserted;
    if (newSize - m_size > m_gapEnd - m_gapStart) {
        // Not enough room: build the new layout in a fresh block, gap after the insertion.
        const Pos capacity = newSize + spareRoom(newSize);
        TextBlock block(static_cast<std::size_t>(capacity));
        char *data = block.data();
        copyTo(0, from, data);
        if (inserted > 0)
            std::memcpy(data + from, bytes.data(), bytes.size());
        const Pos tail = m_size - to;
        const Pos gapEnd = capacity - tail;
        copyTo(to, m_size, data + gapEnd);
        m_block = std::move(block);
        m_data = data;
        m_capacity = capacity;
        m_size = newSize;
        m_gapStart = from + inserted;
        m_gapEnd = gapEnd;
        return;
    }
    // Put the gap over [from, to), then fill its front with the new bytes.
    moveGap(from);
    m_gapEnd += to - from;
    if (inserted > 0)
        std::memcpy(m_data + m_gapStart, bytes.data(), bytes.size());
    m_gapStart += inserted;
    m_size = newSize;
}

std::pair<std::string_view, std::string_view> GapBuffer::pieces(Pos from, Pos to) const
{
    std::string_view first;
    std::string_view second;
    const char *data = m_data;
    const Pos gap = m_gapEnd - m_gapStart;
    if (from < m_gapStart) {
        const Pos end = std::min(to, m_gapStart);
        first = std::string_view(data + from, static_cast<std::size_t>(end - from));
        from = end;
    }
    if (from < to)
        second = std::string_view(data + from + gap, static_cast<std::size_t>(to - from));
    if (first.empty())
        std::swap(first, second);
    return {first, second};
}

void GapBuffer::copyTo(Pos from, Pos to, char *out) const
{
    if (from >= to)
        return;
    const auto [first, second] = pieces(from, to);
    std::memcpy(out, first.data(), first.size());
    if (!second.empty())
        std::memcpy(out + first.size(), second.data(), second.size());
}

// ---- LineIndex ----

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

// ---- TextModel ----

std::string TextModel::slice(Pos from, Pos to) const
{
    from = std::clamp<Pos>(from, 0, size());
    to = std::clamp<Pos>(to, from, size());
    // Appending the (at most two) pieces copies each byte once, without zero-filling first.
    const auto [first, second] = m_buffer.pieces(from, to);
    std::string out;
    out.reserve(first.size() + second.size());
    out.append(first);
    out.append(second);
    return out;
}

bool TextModel::equals(std::string_view bytes) const
{
    if (static_cast<Pos>(bytes.size()) != size())
        return false;
    const auto [first, second] = m_buffer.pieces(0, size());
    return bytes.substr(0, first.size()) == first && bytes.substr(first.size()) == second;
}

TextModel::Pos TextModel::lineEnd(std::size_t line) const
{
    if (line + 1 < lineCount())
        return lineStart(line + 1) - 2;
    return size();
}

bool TextModel::insideBreak(Pos pos) const
{
    return pos > 0 && pos < size() && at(pos - 1) == '\r' && at(pos) == '\n';
}

void TextModel::setCaret(Pos pos, bool extend)
{
    pos = std::clamp<Pos>(pos, 0, size());
    if (insideBreak(pos))
        --pos;
    m_caret = pos;
    if (!extend)
        m_anchor = pos;
    m_coalesce = false;
}

void TextModel::select(Pos anchor, Pos caret)
{
    setCaret(anchor);
    setCaret(caret, true);
}

TextModel::Pos TextModel::previousPosition(Pos pos) const
{
    if (pos <= 0)
        return 0;
    if (pos >= 2 && at(pos - 1) == '\n' && at(pos - 2) == '\r')
        return pos - 2;
    return pos - 1;
}

TextModel::Pos TextModel::nextPosition(Pos pos) const
{
    if (pos >= size())
        return size();
    if (pos + 1 < size() && at(pos) == '\r' && at(pos + 1) == '\n')
        return pos + 2;
    return pos + 1;
}

bool TextModel::isWordByte(unsigned char b)
{
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_')
        return true;
    // Windows-1252 letters: the accented block (without the multiplication and division signs)
    // and the few letters among 0x80..0xBF.
    if (b >= 0xC0)
        return b != 0xD7 && b != 0xF7;
    switch (b) {
    case 0x83:
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x9A:
    case 0x9C:
    case 0x9E:
    case 0x9F:
    case 0xAA:
    case 0xB5:
    case 0xBA:
        return true;
    default:
        return false;
    }
}

// 0: blank (space, tab), 1: word, 2: anything else, 3: a line break (at pos, CR of a pair).
int TextModel::byteClass(Pos pos) const
{
    const unsigned char b = at(pos);
    if (b == '\r' && pos + 1 < size() && at(pos + 1) == '\n')
        return 3;
    if (b == ' ' || b == '\t')
        return 0;
    return isWordByte(b) ? 1 : 2;
}

TextModel::Pos TextModel::wordRight(Pos pos) const
{
    if (pos >= size())
        return size();
    const int cls = byteClass(pos);
    if (cls == 3)
        return pos + 2;
    if (cls != 0) {
        while (pos < size() && byteClass(pos) == cls)
            ++pos;
    }
    while (pos < size() && byteClass(pos) == 0)
        ++pos;
    return pos;
}

TextModel::Pos TextModel::wordLeft(Pos pos) const
{
    pos = std::clamp<Pos>(pos, 0, size());
    auto lineStartsAt = [&](Pos p) {
        return p >= 2 && byteClass(p - 2) == 3;
    };
    if (lineStartsAt(pos))
        return pos - 2;
    const Pos from = pos;
    while (pos > 0 && !lineStartsAt(pos) && byteClass(pos - 1) == 0)
        --pos;
    if (pos == 0 || (lineStartsAt(pos) && pos != from))
        return pos;
    const int cls = byteClass(pos - 1);
    while (pos > 0 && !lineStartsAt(pos) && byteClass(pos - 1) == cls)
        --pos;
    return pos;
}

std::pair<TextModel::Pos, TextModel::Pos> TextModel::wordAt(Pos pos) const
{
    pos = std::clamp<Pos>(pos, 0, size());
    auto lineStartsAt = [&](Pos p) {
        return p >= 2 && byteClass(p - 2) == 3;
    };
    Pos probe = pos;
    if (probe == size() || byteClass(probe) == 3) {
        // At a line end take the run before it; an empty line has none.
        if (pos == 0 || lineStartsAt(pos))
            return {pos, pos};
        probe = pos - 1;
    }
    const int cls = byteClass(probe);
    Pos from = probe;
    Pos to = probe + 1;
    while (from > 0 && !lineStartsAt(from) && byteClass(from - 1) == cls)
        --from;
    while (to < size() && byteClass(to) == cls)
        ++to;
    return {from, to};
}

void TextModel::replaceRange(Pos from, Pos to, std::string_view bytes)
{
    const Pos newSize = size() - (to - from) + static_cast<Pos>(bytes.size());
    checkCapacity(newSize, m_capacity);
    LineIndex::Edit lineEdit = m_lines.prepare(m_buffer, from, to - from, bytes);
    m_buffer.replace(from, to, bytes);
    m_lines.apply(lineEdit);
    ++m_revision;
    m_lastChangeStart = from;
    m_lastChangeEnd = from + static_cast<Pos>(bytes.size());
    Pos caret = from + static_cast<Pos>(bytes.size());
    if (insideBreak(caret))
        ++caret;
    m_caret = m_anchor = caret;
}

bool TextModel::setText(std::string_view bytes)
{
    if (equals(bytes))
        return false;
    checkCapacity(static_cast<Pos>(bytes.size()), m_capacity);
    TextStorage storage(static_cast<Pos>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(storage.data(), bytes.data(), bytes.size());
    replaceWith(std::move(storage));
    return true;
}

void TextModel::checkFits(Pos size) const
{
    checkCapacity(size, m_capacity);
}

TextStorage TextModel::transformed(const ByteTransform &transform) const
{
    TextStorage made(size());
    const auto [first, second] = m_buffer.pieces(0, size());
    if (!first.empty())
        transform(first.data(), made.data(), first.size());
    if (!second.empty())
        transform(second.data(), made.data() + first.size(), second.size());
    return made;
}

bool TextModel::writeTo(const ByteSink &sink) const
{
    const auto [first, second] = m_buffer.pieces(0, size());
    for (std::string_view piece : {first, second}) {
        if (!piece.empty() && !sink(piece))
            return false;
    }
    return true;
}

bool TextModel::takeText(TextStorage &&storage)
{
    if (equals(storage.view()))
        return false;
    checkCapacity(storage.size(), m_capacity);
    replaceWith(std::move(storage));
    return true;
}

void TextModel::replaceWith(TextStorage &&storage)
{
    // Build beside the content so that std::bad_alloc leaves everything as it was.
    GapBuffer buffer;
    buffer.adopt(std::move(storage));
    LineIndex lines;
    lines.rebuild(buffer);
    m_buffer = std::move(buffer);
    m_lines = std::move(lines);
    m_history.clear();
    m_history.shrink_to_fit();
    m_done = 0;
    m_coalesce = false;
    m_caret = m_anchor = 0;
    ++m_revision;
    m_lastChangeStart = 0;
    m_lastChangeEnd = size();
    m_lastRemoved = {};
}

bool TextModel::edit(Pos from, Pos to, std::string_view bytes, EditKind kind)
{
    if (from == to && bytes.empty())
        return false;
    const Pos anchorBefore = m_anchor;
    const Pos caretBefore = m_caret;
    // Typing and deleting extend the step before them when they continue it.
    if (m_coalesce && m_done == m_history.size() && m_done > 0 && kind != EditKind::Other) {
        Step &last = m_history[m_done - 1];
        const std::size_t restoreInserted = last.inserted.size();
        std::string savedRemoved;
        bool merged = false;
        if (kind == EditKind::Typing && last.kind == kind && from == to
            && last.pos + static_cast<Pos>(last.inserted.size()) == from) {
            last.inserted.append(bytes);
            merged = true;
        } else if (kind == EditKind::DeleteBack && last.kind == kind && bytes.empty() && to == last.pos) {
            savedRemoved = last.removed;
            last.removed.insert(0, slice(from, to));
            merged = true;
        } else if (kind == EditKind::DeleteForward && last.kind == kind && bytes.empty()
                   && from == last.pos) {
            savedRemoved = last.removed;
            last.removed.append(slice(from, to));
            merged = true;
        }
        if (merged) {
            try {
                replaceRange(from, to, bytes);
            } catch (...) {
                last.inserted.resize(restoreInserted);
                if (kind != EditKind::Typing)
                    last.removed = std::move(savedRemoved);
                throw;
            }
            const auto removed = static_cast<std::size_t>(to - from);
            if (kind == EditKind::DeleteBack)
                last.pos = from;
            m_lastRemoved = kind == EditKind::Typing ? std::string_view()
                : kind == EditKind::DeleteBack
                ? std::string_view(last.removed).substr(0, removed)
                : std::string_view(last.removed).substr(last.removed.size() - removed);
            m_coalesce = true;
            return true;
        }
    }
    Step step {from, slice(from, to), std::string(bytes), anchorBefore, caretBefore, kind};
    m_history.reserve(m_done + 1);
    replaceRange(from, to, bytes);
    m_history.resize(m_done); // a new edit drops what could be redone
    m_history.push_back(std::move(step));
    m_done = m_history.size();
    m_lastRemoved = m_history.back().removed;
    m_coalesce = kind != EditKind::Other;
    return true;
}

bool TextModel::insert(std::string_view bytes, EditKind kind)
{
    if (hasSelection() && kind == EditKind::Typing)
        m_coalesce = false; // typing over a selection starts a new step
    return edit(selectionStart(), selectionEnd(), bytes, kind);
}

bool TextModel::deleteBackward()
{
    if (hasSelection())
        return edit(selectionStart(), selectionEnd(), {}, EditKind::Other);
    return edit(previousPosition(m_caret), m_caret, {}, EditKind::DeleteBack);
}

bool TextModel::deleteForward()
{
    if (hasSelection())
        return edit(selectionStart(), selectionEnd(), {}, EditKind::Other);
    return edit(m_caret, nextPosition(m_caret), {}, EditKind::DeleteForward);
}

bool TextModel::undo()
{
    if (!canUndo())
        return false;
    const Step &step = m_history[m_done - 1];
    replaceRange(step.pos, step.pos + static_cast<Pos>(step.inserted.size()), step.removed);
    --m_done;
    m_lastRemoved = step.inserted;
    m_anchor = step.anchorBefore;
    m_caret = step.caretBefore;
    m_coalesce = false;
    return true;
}

bool TextModel::redo()
{
    if (!canRedo())
        return false;
    const Step &step = m_history[m_done];
    replaceRange(step.pos, step.pos + static_cast<Pos>(step.removed.size()), step.inserted);
    ++m_done;
    m_lastRemoved = step.removed;
    m_coalesce = false;
    return true;
}
