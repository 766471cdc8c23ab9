#include "core/text/line_index.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Off x86 the bit instructions have no target of their own: both windows are the portable one.
#ifdef VELUMO_X86_VECTORS
constexpr bool kBitInstructionsTarget = true;
#else
constexpr bool kBitInstructionsTarget = false;
#endif

constexpr char kCr = '\r';
constexpr char kLf = '\n';

line_scan::MaskLoop widestLoop()
{
    static const line_scan::MaskLoop loop = line_scan::maskLoop(WidestVectorLoop());
    return loop;
}

} // namespace

LineIndex::LineIndex(Spacing spacing)
    : m_spacing(spacing)
{
    // Room for the largest block an edit leaves, so that a walk over the lines never allocates.
    m_kept.resize(2 * std::size_t(spacing.lines) + line_scan::kChunk);
}

// ---- building ----

LineIndex::Builder::Builder(Spacing spacing, VectorLoop loop)
    : m_spacing(spacing)
    , m_loop(line_scan::maskLoop(loop))
    // Every processor with AVX2 also counts and finds bits in one instruction each.
    , m_window(loop >= VectorLoop::Avx2 ? &Builder::windowWithBitInstructions : &Builder::windowPortable)
    , m_marks {Entry {0, 0}}
{}

LineIndex::Builder::Builder(Spacing spacing, Pos at, std::size_t line, bool crBefore)
    : Builder(spacing)
{
    m_at = m_lastPos = at;
    m_lines = m_lastLine = line;
    m_carry.crBefore = crBefore ? 1 : 0;
    m_marks.front() = Entry {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(line)};
}

void LineIndex::Builder::expect(Pos size)
{
    // A line takes two bytes at least: its CR LF.
    const auto most =
        static_cast<std::size_t>(size / (2 * Pos(m_spacing.lines)) + size / Pos(m_spacing.bytes) + 2);
    m_marks.reserve(most);
}

void LineIndex::Builder::add(std::string_view bytes)
{
    line_scan::scan(m_loop, bytes, m_at, m_carry,
                    [this](Pos at, const std::uint64_t *pairs, std::size_t chunks, std::size_t size) {
                        (this->*m_window)(at, pairs, chunks, size);
                    });
    m_at += static_cast<Pos>(bytes.size());
}

// Inlined into both callers below: built a second time with the bit instructions, the count and
// the searches for the first and last bit become one instruction each.
template<bool kBitInstructions>
__attribute__((always_inline)) inline void LineIndex::Builder::window(Pos at, const std::uint64_t *pairs,
                                                                      std::size_t chunks, std::size_t bytes)
{
    // The counters live in locals across the loop: stored through `this` they would be written
    // back and read again for every chunk, as the masks might alias them.
    std::uint64_t lines = m_lines;
    std::uint64_t run = m_run;
    std::uint64_t longestRun = m_longestRun;
    std::uint64_t lineLimit = m_lastLine + m_spacing.lines;
    Pos posLimit = m_lastPos + static_cast<Pos>(m_spacing.bytes);
    for (std::size_t k = 0; k < chunks; ++k) {
        const Pos chunkAt = at + static_cast<Pos>(k * line_scan::kChunk);
        const std::size_t size = std::min(line_scan::kChunk, bytes - k * line_scan::kChunk);
        const std::uint64_t found = kBitInstructions
            ? static_cast<std::uint64_t>(__builtin_popcountll(pairs[k]))
            : line_scan::popcount(pairs[k]);
        // Without branches: whether a chunk holds a break follows the text, which a branch
        // predictor cannot guess when lines are about a chunk long.
        run = (run + 1) & (std::uint64_t(0) - std::uint64_t(found == 0));
        longestRun = std::max(longestRun, run);
        // Most chunks set no mark: their lines are only counted.
        if (lines + found < lineLimit && chunkAt + static_cast<Pos>(size) <= posLimit) {
            lines += found;
            continue;
        }
        m_lines = lines;
        chunkWithMarks(chunkAt, pairs[k], size);
        lines = m_lines;
        lineLimit = m_lastLine + m_spacing.lines;
        posLimit = m_lastPos + static_cast<Pos>(m_spacing.bytes);
    }
    m_lines = lines;
    m_run = run;
    m_longestRun = longestRun;
}

void LineIndex::Builder::windowPortable(Pos at, const std::uint64_t *pairs, std::size_t chunks,
                                        std::size_t bytes)
{
    window<false>(at, pairs, chunks, bytes);
}

#ifdef VELUMO_X86_VECTORS
__attribute__((target("popcnt,lzcnt,bmi")))
#endif
void LineIndex::Builder::windowWithBitInstructions(Pos at, const std::uint64_t *pairs, std::size_t chunks,
                                                   std::size_t bytes)
{
    window<kBitInstructionsTarget>(at, pairs, chunks, bytes);
}

void LineIndex::Builder::chunkWithMarks(Pos at, std::uint64_t pairs, std::size_t bytes)
{
    // The chunk's marks in the order of their positions: the line start that completes a block's
    // lines, and the byte where a block's bytes are complete. The lines between are counted, not
    // walked one at a time: a chunk of 32 short lines costs a few steps, not 32.
    const Pos end = at + static_cast<Pos>(bytes);
    for (;;) {
        const Pos full = m_lastPos + static_cast<Pos>(m_spacing.bytes);
        const std::uint64_t toLine = m_lastLine + m_spacing.lines - m_lines; // at least 1
        const std::uint64_t found = line_scan::popcount(pairs);
        Pos lineMark = std::numeric_limits<Pos>::max();
        if (found >= toLine) {
            std::uint64_t rest = pairs;
            for (std::uint64_t i = 1; i < toLine; ++i)
                rest &= rest - 1;
            lineMark = at + __builtin_ctzll(rest) + 1;
        }
        if (full < end && full < lineMark) {
            // The lines that start at or before it come first.
            const std::uint64_t before = pairs & ((std::uint64_t(1) << (full - at)) - 1);
            m_lines += line_scan::popcount(before);
            pairs ^= before;
            mark(full);
            continue;
        }
        if (lineMark == std::numeric_limits<Pos>::max()) {
            m_lines += found;
            return;
        }
        const auto bit = static_cast<unsigned>(lineMark - at - 1);
        pairs &= bit == 63 ? 0 : ~((std::uint64_t(2) << bit) - 1);
        m_lines += toLine;
        mark(lineMark);
    }
}

void LineIndex::Builder::mark(Pos at)
{
    m_marks.push_back(Entry {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(m_lines)});
    m_lastPos = at;
    m_lastLine = m_lines;
}

LineIndex LineIndex::Builder::finish()
{
    LineIndex index = finish(LineIndex(m_spacing));
    m_marks.assign(1, Entry {0, 0});
    return index;
}

LineIndex LineIndex::Builder::finish(LineIndex &&index) noexcept
{
    // Room reserved and not used is left untouched, and costs no memory.
    index.m_entries = std::move(m_marks);
    index.m_count = static_cast<std::size_t>(m_lines) + 1;
    // A line reaches from a chunk with a break, over chunks without one, into the next chunk with
    // a break: at most the longest run of chunks without one and the two chunks at its ends.
    const Pos chunks = static_cast<Pos>(std::max(m_longestRun, m_run)) + 2;
    index.m_longest = std::min(chunks * Pos(line_scan::kChunk), m_at - index.m_entries.front().pos);
    return std::move(index);
}

std::size_t LineIndex::rebuild(const GapBuffer &buffer, VectorLoop loop)
{
    Builder builder(m_spacing, loop);
    builder.expect(buffer.size());
    const auto [first, second] = buffer.pieces(0, buffer.size());
    builder.add(first);
    builder.add(second);
    const std::size_t lone = builder.loneBreaks();
    *this = builder.finish();
    return lone;
}

// ---- finding ----

std::size_t LineIndex::lastAtOrBefore(Pos pos) const
{
    std::size_t low = 0;
    std::size_t high = m_entries.size();
    while (high - low > 1) {
        const std::size_t mid = low + (high - low) / 2;
        if (static_cast<Pos>(entry(mid).pos) <= pos)
            low = mid;
        else
            high = mid;
    }
    return low;
}

std::size_t LineIndex::lastBeforeLine(std::size_t line) const
{
    std::size_t low = 0;
    std::size_t high = m_entries.size();
    while (high - low > 1) {
        const std::size_t mid = low + (high - low) / 2;
        if (entry(mid).line < line)
            low = mid;
        else
            high = mid;
    }
    return low;
}

const std::uint32_t *LineIndex::blockStarts(const GapBuffer &buffer, std::size_t i, std::size_t &n) const
{
    if (i != m_keptBlock) {
        const Pos from = entry(i).pos;
        const Pos to = i + 1 < m_entries.size() ? Pos(entry(i + 1).pos) : buffer.size();
        // From the byte before the mark, so that a pair whose LF stands at the mark is found.
        const Pos scanFrom = from > 0 ? from - 1 : 0;
        const auto [first, second] = buffer.pieces(scanFrom, to);
        m_keptBlock = SIZE_MAX;
        m_keptCount = 0;
        line_scan::Carry carry;
        auto collect = [&](Pos at, const std::uint64_t *pairs, std::size_t chunks, std::size_t) {
            for (std::size_t k = 0; k < chunks; ++k) {
                for (std::uint64_t bits = pairs[k]; bits != 0; bits &= bits - 1) {
                    if (m_keptCount == m_kept.size())
                        m_kept.resize(2 * m_kept.size());
                    const Pos start =
                        at + static_cast<Pos>(k * line_scan::kChunk) + __builtin_ctzll(bits) + 1;
                    m_kept[m_keptCount++] = static_cast<std::uint32_t>(start);
                }
            }
        };
        line_scan::scan(widestLoop(), first, scanFrom, carry, collect);
        line_scan::scan(widestLoop(), second, scanFrom + static_cast<Pos>(first.size()), carry, collect);
        m_keptBlock = i;
        m_keptLine = entry(i).line;
        m_keptFrom = from;
        m_keptTo = to;
    }
    n = m_keptCount;
    return m_kept.data();
}

LineIndex::Pos LineIndex::scannedStart(const GapBuffer &buffer, std::size_t line) const
{
    if (line == 0)
        return 0;
    line = std::min(line, m_count - 1);
    const std::size_t i = lastBeforeLine(line);
    std::size_t n = 0;
    const std::uint32_t *starts = blockStarts(buffer, i, n);
    return starts[line - entry(i).line - 1];
}

std::size_t LineIndex::lineOf(const GapBuffer &buffer, Pos pos) const
{
    const std::size_t i =
        m_keptBlock != SIZE_MAX && pos >= m_keptFrom && pos < m_keptTo ? m_keptBlock : lastAtOrBefore(pos);
    std::size_t n = 0;
    const std::uint32_t *starts = blockStarts(buffer, i, n);
    const auto after = std::upper_bound(
        starts, starts + n, pos, [](Pos p, std::uint32_t start) { return p < static_cast<Pos>(start); });
    return entry(i).line + static_cast<std::size_t>(after - starts);
}

LineIndex::Pos LineIndex::longestLineBound(const GapBuffer &buffer) const
{
    if (m_longest >= 0)
        return m_longest;
    Pos longest = 0;
    for (std::size_t line = 0; line + 1 < m_count; ++line)
        longest = std::max(longest, start(buffer, line + 1) - start(buffer, line));
    return std::max(longest, buffer.size() - start(buffer, m_count - 1));
}

// ---- editing ----

void LineIndex::moveStep(std::size_t i) noexcept
{
    if (m_delta.pos == 0 && m_delta.line == 0) {
        m_step = i;
        return;
    }
    if (i < m_step) {
        for (std::size_t k = i + 1; k <= m_step && k < m_entries.size(); ++k) {
            m_entries[k].pos -= m_delta.pos;
            m_entries[k].line -= m_delta.line;
        }
    } else {
        for (std::size_t k = m_step + 1; k <= i && k < m_entries.size(); ++k) {
            m_entries[k].pos += m_delta.pos;
            m_entries[k].line += m_delta.line;
        }
    }
    m_step = i;
}

LineIndex::Edit LineIndex::prepare(const GapBuffer &buffer, Pos from, Pos removed, std::string_view inserted)
{
    Edit edit;
    const Pos to = from + removed;
    const auto n = static_cast<Pos>(inserted.size());
    const Pos oldSize = buffer.size();
    // Marks in (from, to + 1] go: their bytes change, or the pair whose LF stands before them.
    const Pos lastTouched = std::min(to + 1, oldSize);
    const std::size_t before = lastAtOrBefore(from);
    edit.firstGone = before + 1;
    edit.lastGone = lastAtOrBefore(lastTouched) + 1;
    // Lines whose starts lie in (from, to + 1] go; new ones start after pairs whose CR stands at
    // from - 1 up to the last inserted byte.
    const std::size_t gone = lineOf(buffer, lastTouched) - lineOf(buffer, from);
    auto newByte = [&](Pos i) -> char {
        if (i < from)
            return buffer.at(i);
        if (i < from + n)
            return inserted[static_cast<std::size_t>(i - from)];
        const Pos old = i - n + removed;
        return old < oldSize ? buffer.at(old) : '\0';
    };
    std::size_t added = 0;
    if (from >= 1 && newByte(from - 1) == kCr && newByte(from) == kLf)
        ++added;
    if (n >= 2) {
        line_scan::Carry carry;
        line_scan::scan(widestLoop(), inserted, 0, carry,
                        [&](Pos, const std::uint64_t *pairs, std::size_t chunks, std::size_t) {
                            for (std::size_t k = 0; k < chunks; ++k)
                                added += line_scan::popcount(pairs[k]);
                        });
    }
    if (n >= 1 && inserted.back() == kCr && newByte(from + n) == kLf)
        ++added;
    edit.delta = n - removed;
    edit.lineDelta = static_cast<std::int64_t>(added) - static_cast<std::int64_t>(gone);

    // The block that now runs from the mark before the edit to the first mark kept after it is
    // made again when it has grown past twice its spacing.
    const Entry first = entry(before);
    Pos endOld = oldSize;
    Pos endNew = oldSize + edit.delta;
    auto endLine = static_cast<std::int64_t>(m_count - 1) + edit.lineDelta;
    if (edit.lastGone < m_entries.size()) {
        const Entry next = entry(edit.lastGone);
        endOld = next.pos;
        endNew = next.pos + edit.delta;
        endLine = next.line + edit.lineDelta;
    }
    if (endNew - first.pos > 2 * Pos(m_spacing.bytes)
        || endLine - std::int64_t(first.line) > 2 * std::int64_t(m_spacing.lines)) {
        Builder builder(m_spacing, first.pos, first.line, first.pos > 0 && buffer.at(first.pos - 1) == kCr);
        const auto [head, headRest] = buffer.pieces(first.pos, from);
        builder.add(head);
        builder.add(headRest);
        builder.add(inserted);
        const auto [tail, tailRest] = buffer.pieces(to, endOld);
        builder.add(tail);
        builder.add(tailRest);
        // The first mark is the one the block starts at, which stays.
        for (auto mark = builder.m_marks.begin() + 1; mark != builder.m_marks.end(); ++mark) {
            if (static_cast<Pos>(mark->pos) < endNew)
                edit.added.push_back(*mark);
        }
    }
    const std::size_t growth =
        edit.added.size() - std::min(edit.added.size(), edit.lastGone - edit.firstGone);
    // Grown by an eighth at a time, so that marks made one by one do not each copy the index.
    if (m_entries.size() + growth > m_entries.capacity())
        m_entries.reserve(m_entries.size() + std::max(growth, m_entries.size() / 8 + 16));
    return edit;
}

void LineIndex::apply(Edit &edit) noexcept
{
    moveStep(edit.firstGone - 1);
    // Marks after m_step are now stored without m_delta: erase and insert in those terms.
    const auto first = m_entries.begin() + static_cast<std::ptrdiff_t>(edit.firstGone);
    m_entries.erase(first, m_entries.begin() + static_cast<std::ptrdiff_t>(edit.lastGone));
    m_delta.pos += static_cast<std::uint32_t>(edit.delta);
    m_delta.line += static_cast<std::uint32_t>(edit.lineDelta);
    // Capacity was reserved by prepare, so this insert does not allocate.
    auto at = m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(edit.firstGone),
                               edit.added.size(), Entry {0, 0});
    for (const Entry &mark : edit.added)
        *at++ = Entry {mark.pos - m_delta.pos, mark.line - m_delta.line};
    m_count = static_cast<std::size_t>(static_cast<std::int64_t>(m_count) + edit.lineDelta);
    if (m_step >= m_entries.size())
        m_step = m_entries.size() - 1;
    m_keptBlock = SIZE_MAX;
    m_keptCount = 0;
    m_longest = -1;
}
