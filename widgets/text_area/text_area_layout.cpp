#include "widgets/text_area/text_area_layout.h"

#include <cstring>
#include <limits>

namespace {

// Lines at most this long are measured exactly after an edit; a longer one only grows the
// horizontal range by what was inserted, so that typing into a huge line costs what it costs in a
// short one. A text this small is measured whole.
constexpr TextModel::Pos kMeasureLineLimit = TextModel::Pos(64) * 1024;
constexpr TextModel::Pos kMeasureTextLimit = TextModel::Pos(256) * 1024;
// The bytes measured in one turn of the event loop while a large text is measured piece by piece:
// about a millisecond's work, so that a key or a paint waits little behind a turn.
constexpr TextModel::Pos kMeasureChunk = 1 << 20;
// How far ahead one search for tabs looks while short lines are measured.
constexpr TextModel::Pos kPlainStretch = 64 * 1024;

} // namespace

TextLayout::TextLayout(const TextModel &model, const QFont &font, QObject *timerOwner)
    : m_model(model)
    , m_timerOwner(timerOwner)
    , m_metrics(font)
{}

qreal TextLayout::walk(qreal x, Pos from, Pos to) const
{
    if (from >= to)
        return x;
    const auto [first, second] = m_model.pieces(from, to);
    for (std::string_view piece : {first, second})
        x = m_metrics.next(x, piece.data(), piece.size());
    return x;
}

TextLayout::Checkpoints &TextLayout::checkpointsFor(Pos lineStart) const
{
    ++m_useClock;
    for (Checkpoints &c : m_checkpoints) {
        if (c.lineStart == lineStart) {
            c.lastUse = m_useClock;
            return c;
        }
    }
    // Enough entries for every visible line; the least recently used one makes room.
    constexpr std::size_t kEntries = 128;
    if (m_checkpoints.size() < kEntries) {
        m_checkpoints.push_back({});
    } else {
        auto oldest = std::min_element(
            m_checkpoints.begin(), m_checkpoints.end(),
            [](const Checkpoints &a, const Checkpoints &b) { return a.lastUse < b.lastUse; });
        std::iter_swap(oldest, m_checkpoints.end() - 1);
    }
    Checkpoints &c = m_checkpoints.back();
    c.lineStart = lineStart;
    c.x.assign(1, 0.0);
    c.lastUse = m_useClock;
    return c;
}

std::pair<TextLayout::Pos, qreal> TextLayout::checkpointBefore(std::size_t line, Pos pos) const
{
    const Pos start = m_model.lineStart(line);
    if (pos - start < kCheckpointStride)
        return {start, 0.0};
    Checkpoints &c = checkpointsFor(start);
    const auto wanted = static_cast<std::size_t>((pos - start) / kCheckpointStride);
    while (c.x.size() <= wanted) {
        const Pos at = start + static_cast<Pos>(c.x.size() - 1) * kCheckpointStride;
        c.x.push_back(walk(c.x.back(), at, at + kCheckpointStride));
    }
    return {start + static_cast<Pos>(wanted) * kCheckpointStride, c.x[wanted]};
}

std::pair<TextLayout::Pos, qreal> TextLayout::checkpointBeforeX(std::size_t line, qreal x) const
{
    const Pos start = m_model.lineStart(line);
    const Pos end = m_model.lineEnd(line);
    if (end - start < kCheckpointStride)
        return {start, 0.0};
    Checkpoints &c = checkpointsFor(start);
    // Extend until a checkpoint lies beyond x or the line ends.
    while (c.x.back() <= x) {
        const Pos at = start + static_cast<Pos>(c.x.size() - 1) * kCheckpointStride;
        if (at + kCheckpointStride > end)
            break;
        c.x.push_back(walk(c.x.back(), at, at + kCheckpointStride));
    }
    const auto it = std::upper_bound(c.x.begin(), c.x.end(), x);
    const auto k = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, (it - c.x.begin()) - 1));
    return {start + static_cast<Pos>(k) * kCheckpointStride, c.x[k]};
}

qreal TextLayout::xOf(Pos pos) const
{
    const std::size_t line = m_model.lineOf(pos);
    const auto [at, x] = checkpointBefore(line, pos);
    return walk(x, at, pos);
}

TextLayout::Pos TextLayout::positionInLine(std::size_t line, qreal x) const
{
    const Pos end = m_model.lineEnd(line);
    auto [pos, left] = checkpointBeforeX(line, x);
    while (pos < end) {
        const qreal right = m_metrics.next(left, m_model.at(pos));
        if (x < (left + right) / 2)
            return pos;
        left = right;
        ++pos;
    }
    return end;
}

TextLayout::Pos TextLayout::longestLine() const
{
    // A bound the line index keeps from its build: a walk over millions of lines here would cost
    // more than the load.
    return m_model.longestLineBound();
}

void TextLayout::measureAll()
{
    m_checkpoints.clear();
    m_maxWidth = 0;
    m_measuredLines = 0;
    m_widthBound = 0;
    m_measureTimer.stop();
    if (m_model.size() <= kMeasureTextLimit) {
        measureLines(std::numeric_limits<Pos>::max());
        return;
    }
    // A large text is measured a piece at a time from the event loop, its first lines (the ones
    // shown after a replacement) at once. Until the last line is measured the range reaches at
    // least as far as the longest line could: its bytes at the widest advance any byte has.
    m_widthBound = static_cast<qreal>(longestLine()) * widestByte();
    measureFromLoop();
}

void TextLayout::measureFromLoop()
{
    measureLines(kMeasureTextLimit);
    if (m_widthBound > 0)
        m_measureTimer.start(0, m_timerOwner);
}

qreal TextLayout::widestByte() const
{
    return std::max({m_metrics.widestAdvance(), m_metrics.markWidth(), m_metrics.tabWidth()});
}

void TextLayout::measureMore()
{
    measureLines(kMeasureChunk);
}

void TextLayout::measureLines(Pos budget)
{
    const std::size_t lines = m_model.lineCount();
    Pos walked = 0;
    // Short lines are measured in a stretch of the text that lies on one side of the gap and holds
    // no tab, found once for many lines: a line inside it needs neither the gap's pieces nor a
    // search for tabs of its own.
    Pos plainFrom = 0;
    Pos plainTo = 0;
    const char *plain = nullptr;
    while (m_measuredLines < lines && walked < budget) {
        const Pos start = m_model.lineStart(m_measuredLines);
        const Pos end = m_model.lineEnd(m_measuredLines);
        if (end - start < kCheckpointStride) {
            if (start < plainFrom || end > plainTo) {
                // The first piece starts at `start` (it is empty only when the text ends there).
                const std::string_view piece =
                    m_model.pieces(start, std::min(m_model.size(), start + kPlainStretch)).first;
                const void *tab = piece.empty() ? nullptr : std::memchr(piece.data(), '\t', piece.size());
                plain = piece.data();
                plainFrom = start;
                plainTo = start
                    + static_cast<Pos>(tab ? static_cast<const char *>(tab) - piece.data()
                                           : static_cast<std::ptrdiff_t>(piece.size()));
            }
            const qreal width = end <= plainTo ? m_metrics.widthWithoutTabs(
                                    plain + (start - plainFrom), static_cast<std::size_t>(end - start))
                                               : walk(0, start, end);
            m_maxWidth = std::max(m_maxWidth, width);
            walked += end - start + 1;
            ++m_measuredLines;
            continue;
        }
        // A long line is walked once anyway: its checkpoints stay for later scrolling, and a line
        // longer than the budget goes on from the last of them next time.
        Checkpoints &c = checkpointsFor(start);
        Pos at = start + static_cast<Pos>(c.x.size() - 1) * kCheckpointStride;
        qreal x = c.x.back();
        while (end - at >= kCheckpointStride && walked < budget) {
            x = walk(x, at, at + kCheckpointStride);
            at += kCheckpointStride;
            c.x.push_back(x);
            walked += kCheckpointStride;
        }
        if (end - at >= kCheckpointStride)
            break;
        m_maxWidth = std::max(m_maxWidth, walk(x, at, end));
        walked += end - at + 1;
        ++m_measuredLines;
    }
    if (m_measuredLines >= lines) {
        m_widthBound = 0;
        m_measureTimer.stop();
    }
}

void TextLayout::keepCheckpointsBefore(Pos from)
{
    // Checkpoints describe the bytes before them: keep those that stand before the change.
    for (auto it = m_checkpoints.begin(); it != m_checkpoints.end();) {
        if (it->lineStart > from) {
            it = m_checkpoints.erase(it);
            continue;
        }
        const auto keep = static_cast<std::size_t>((from - it->lineStart) / kCheckpointStride) + 1;
        if (it->x.size() > keep)
            it->x.resize(keep);
        ++it;
    }
}

qreal TextLayout::insertedWidth(Pos from, Pos to) const
{
    // Every byte but a tab advances by its own width wherever it stands; a tab reaches the next
    // stop, at most one tab width on.
    qreal width = walk(0, from, to);
    for (Pos pos = from; pos < to; ++pos) {
        if (m_model.at(pos) == '\t')
            return width + m_metrics.tabWidth();
    }
    return width;
}

void TextLayout::contentChanged()
{
    const Pos from = m_model.lastChangeStart();
    const Pos to = m_model.lastChangeEnd();
    keepCheckpointsBefore(from);
    if (m_model.size() <= kMeasureTextLimit) {
        measureAll();
        return;
    }
    // The range only grows here (never below the longest line); setText measures it exactly.
    const std::size_t first = m_model.lineOf(from);
    const std::size_t last = m_model.lineOf(to);
    // While measuring goes on, lines measured so far may have moved: what follows the change
    // is measured again.
    if (m_widthBound > 0)
        m_measuredLines = std::min(m_measuredLines, first);
    if (to - from > kMeasureTextLimit) {
        // A large insertion (a paste, a drop) is measured as a load is: a part at a time from the
        // event loop, the range meanwhile reaching as far as its lines could.
        const Pos span = m_model.lineEnd(last) - m_model.lineStart(first);
        m_widthBound = std::max(m_widthBound, static_cast<qreal>(span) * widestByte());
        m_measuredLines = std::min(m_measuredLines, first);
        measureFromLoop();
        return;
    }
    for (std::size_t line = first; line <= last; ++line) {
        const Pos start = m_model.lineStart(line);
        const Pos end = m_model.lineEnd(line);
        if (end - start <= kMeasureLineLimit)
            m_maxWidth = std::max(m_maxWidth, walk(0, start, end));
        else
            m_maxWidth += insertedWidth(std::max(from, start), std::min(to, end));
    }
}
