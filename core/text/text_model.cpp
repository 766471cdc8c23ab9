#include "core/text/text_model.h"

#include "core/exception.h"
#include "core/huge_pages.h"
#include "core/part_sizes.h"
#include "core/windows1252.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace {

void checkCapacity(TextModel::Pos size, TextModel::Pos capacity)
{
    if (size > capacity)
        throw Exception(kMsgTextTooLong);
}

} // namespace

std::string TextModel::slice(Pos from, Pos to) const
{
    // Clamping the end against the already clamped start turns a reversed range into an empty one:
    // in a text of 10 bytes, (7, 3) becomes (7, 7).
    from = std::clamp<Pos>(from, 0, size());
    to = std::clamp<Pos>(to, from, size());
    // Appending the (at most two) pieces copies each byte once, without zero-filling first.
    const auto [first, second] = m_buffer.pieces(from, to);
    std::string out = StringWithRoom(first.size() + second.size());
    out.append(first);
    out.append(second);
    return out;
}

TextSnapshot TextModel::snapshot(Pos from, Pos to) const
{
    from = std::clamp<Pos>(from, 0, size());
    to = std::clamp<Pos>(to, from, size());
    return m_buffer.snapshot(from, to);
}

bool TextModel::equals(std::string_view bytes) const
{
    // With the sizes equal, first.size() cannot exceed bytes.size(), so the second substr below
    // stays in range.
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
    // Even a call that leaves the caret where it was ends the current typing run.
    m_history.breakCoalescing();
}

void TextModel::select(Pos anchor, Pos caret)
{
    // The first call puts both ends at the anchor, the second moves the caret alone; each end is
    // clamped and kept out of a CR LF pair on its own.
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

TextModel::ByteClass TextModel::byteClass(Pos pos) const
{
    const unsigned char b = at(pos);
    if (b == '\r' && pos + 1 < size() && at(pos + 1) == '\n')
        return ByteClass::LineBreak;
    if (b == ' ' || b == '\t')
        return ByteClass::Blank;
    return cp1252::isWordByte(b) ? ByteClass::Word : ByteClass::Other;
}

TextModel::Pos TextModel::wordRight(Pos pos) const
{
    if (pos >= size())
        return size();
    const ByteClass cls = byteClass(pos);
    if (cls == ByteClass::LineBreak)
        return pos + 2;
    if (cls != ByteClass::Blank) {
        while (pos < size() && byteClass(pos) == cls)
            ++pos;
    }
    while (pos < size() && byteClass(pos) == ByteClass::Blank)
        ++pos;
    return pos;
}

TextModel::Pos TextModel::wordLeft(Pos pos) const
{
    pos = std::clamp<Pos>(pos, 0, size());
    auto lineStartsAt = [&](Pos p) {
        return p >= 2 && byteClass(p - 2) == ByteClass::LineBreak;
    };
    if (lineStartsAt(pos))
        return pos - 2;
    const Pos from = pos;
    while (pos > 0 && !lineStartsAt(pos) && byteClass(pos - 1) == ByteClass::Blank)
        --pos;
    if (pos == 0 || (lineStartsAt(pos) && pos != from))
        return pos;
    const ByteClass cls = byteClass(pos - 1);
    while (pos > 0 && !lineStartsAt(pos) && byteClass(pos - 1) == cls)
        --pos;
    return pos;
}

std::pair<TextModel::Pos, TextModel::Pos> TextModel::wordAt(Pos pos) const
{
    pos = std::clamp<Pos>(pos, 0, size());
    auto lineStartsAt = [&](Pos p) {
        return p >= 2 && byteClass(p - 2) == ByteClass::LineBreak;
    };
    Pos probe = pos;
    if (probe == size() || byteClass(probe) == ByteClass::LineBreak) {
        // At a line end take the run before it; an empty line has none.
        if (pos == 0 || lineStartsAt(pos))
            return {pos, pos};
        probe = pos - 1;
    }
    const ByteClass cls = byteClass(probe);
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
    // The index works out its change while the buffer still holds the old bytes, and takes it over
    // only once the buffer has been changed.
    LineIndex::Edit lineEdit = m_lines.prepare(m_buffer, from, to - from, bytes);
    m_buffer.replace(from, to, bytes);
    m_lines.apply(lineEdit);
    ++m_revision;
    m_lastChangeStart = from;
    m_lastChangeEnd = from + static_cast<Pos>(bytes.size());
    Pos caret = from + static_cast<Pos>(bytes.size());
    // New bytes ending in a CR can pair with an LF already there: a CR put at 1 into "a" LF leaves
    // the caret at 2, inside the pair, so it moves on to 3. setCaret() would move back instead.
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
    // An empty view may have a null pointer, which memcpy must not be given even for no bytes.
    if (!bytes.empty())
        std::memcpy(storage.data(), bytes.data(), bytes.size());
    IndexedText text(std::move(storage), m_lines.spacing());
    replaceWith(std::move(text));
    return true;
}

void TextModel::checkFits(Pos size) const
{
    checkCapacity(size, m_capacity);
}

template<typename Step>
void TextModel::eachWindow(Step &&step) const
{
    constexpr auto kWindow = static_cast<Pos>(kTransformWindow);
    const auto [first, second] = m_buffer.pieces(0, size());
    for (std::string_view piece : {first, second}) {
        for (Pos done = 0; done < static_cast<Pos>(piece.size());) {
            const auto part =
                static_cast<std::size_t>(std::min(kWindow, static_cast<Pos>(piece.size()) - done));
            step(piece.data() + done, part);
            done += static_cast<Pos>(part);
        }
    }
}

IndexedText TextModel::transformed(const ByteTransform &transform) const
{
    TextStorage made(size());
    LineIndex::Builder lines(m_lines.spacing());
    lines.expect(size());
    // A window at a time, indexed while it is still in the cache.
    char *to = made.data();
    eachWindow([&](const char *from, std::size_t part) {
        transform(from, to, part);
        lines.add({to, part});
        to += part;
    });
    const std::size_t lone = lines.loneBreaks();
    return IndexedText(std::move(made), lines.finish(), lone);
}

bool TextModel::takeTransformOf(const TextModel &source, const ByteTransform &transform)
{
    const Pos made = source.size();
    checkCapacity(made, m_capacity);
    char *to = &source != this ? m_buffer.overwritableFor(made) : nullptr;
    if (!to)
        return takeText(source.transformed(transform));
    // Everything that can fail, first: the marks' room is reserved whole, so that adding them never
    // allocates, the index they go into is made, and so is the window that compares the new bytes
    // with the old ones while they agree.
    LineIndex::Builder lines(m_lines.spacing());
    lines.expect(made);
    LineIndex index(m_lines.spacing());
    bool same = made == size();
    const auto window = same ? std::make_unique<char[]>(kTransformWindow) : nullptr;
    source.eachWindow([&](const char *from, std::size_t part) {
        if (same) {
            transform(from, window.get(), part);
            same = std::memcmp(window.get(), to, part) == 0;
            if (!same)
                std::memcpy(to, window.get(), part);
        } else {
            transform(from, to, part);
        }
        lines.add({to, part});
        to += part;
    });
    if (same)
        return false; // every byte was already what the transform made
    m_buffer.overwritten(made);
    m_lines = lines.finish(std::move(index));
    replacedWhole();
    return true;
}

bool TextModel::writeTo(const ByteSink &sink) const
{
    const auto [first, second] = m_buffer.pieces(0, size());
    for (std::string_view piece : {first, second}) {
        // Empty pieces are skipped, so an empty text succeeds without a call to the sink.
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
    IndexedText text(std::move(storage), m_lines.spacing());
    replaceWith(std::move(text));
    return true;
}

bool TextModel::takeText(IndexedText &&text)
{
    if (equals(text.view()))
        return false;
    checkCapacity(text.size(), m_capacity);
    replaceWith(std::move(text));
    return true;
}

void TextModel::replaceWith(IndexedText &&text) noexcept
{
    // Everything that can fail was done beside the content, in making the text and its index.
    // The history first: its records that share the old block then need not copy their bytes out.
    m_history.clear();
    m_buffer.adopt(std::move(text.m_storage));
    m_lines = std::move(text.m_lines);
    replacedWhole();
}

void TextModel::replacedWhole() noexcept
{
    m_history.clear();
    m_caret = m_anchor = 0;
    ++m_revision;
    m_lastChangeStart = 0;
    m_lastChangeEnd = size();
    m_lastRemoved = {};
}

IndexedText::IndexedText(TextStorage &&storage, LineIndex::Spacing spacing)
    : m_storage(std::move(storage))
{
    LineIndex::Builder lines(spacing);
    lines.expect(m_storage.size());
    lines.add(m_storage.view());
    m_loneBreaks = lines.loneBreaks();
    m_lines = lines.finish();
}

// Members are initialised in the order of their declaration, so finish() runs first and
// loneBreaks() has to give its count after it.
IndexedText::IndexedText(TextStorage &&storage, LineIndex::Builder &&lines)
    : m_storage(std::move(storage))
    , m_lines(lines.finish())
    , m_loneBreaks(lines.loneBreaks())
{}

IndexedText::IndexedText(TextStorage &&storage, LineIndex &&lines, std::size_t loneBreaks)
    : m_storage(std::move(storage))
    , m_lines(std::move(lines))
    , m_loneBreaks(loneBreaks)
{}

UndoHistory::Step TextModel::stepOver(Pos from, Pos to, EditKind kind) const
{
    UndoHistory::Step step {from, {}, {}, m_anchor, m_caret, kind, {}, {}};
    // A long removal in one piece is kept as a snapshot of the bytes where they lie: a cut or a
    // deletion of a large selection copies nothing, until an edit would write over them.
    if (kind == EditKind::Other && to - from >= static_cast<Pos>(kKeptFrom)
        && pieces(from, to).second.empty())
        step.removedShared = snapshot(from, to);
    else
        step.removed = slice(from, to);
    return step;
}

bool TextModel::edit(Pos from, Pos to, std::string_view bytes, EditKind kind)
{
    if (from == to && bytes.empty())
        return false;
    std::string inserted = StringWithRoom(bytes.size()); // a large paste is copied here first
    inserted.append(bytes);
    UndoHistory::Step step = stepOver(from, to, kind);
    step.inserted = std::move(inserted);
    m_lastRemoved = m_history.record(std::move(step), [&] { replaceRange(from, to, bytes); });
    return true;
}

bool TextModel::editOwned(Pos from, Pos to, std::string &&bytes, EditKind kind)
{
    // A short string may hold its bytes inside itself, where a move leaves them behind; a long one
    // moves in constant time, its bytes staying where they are, so the view below stays good while
    // the step that owns them is recorded.
    if (bytes.size() < kKeptFrom)
        return edit(from, to, std::string_view(bytes), kind);
    const std::string_view view = bytes;
    UndoHistory::Step step = stepOver(from, to, kind);
    step.inserted = std::move(bytes);
    m_lastRemoved = m_history.record(std::move(step), [&] { replaceRange(from, to, view); });
    return true;
}

bool TextModel::insert(std::string_view bytes, EditKind kind)
{
    // The step made here can still be continued: "x" typed over "abc" and then "y" make one step,
    // which a single undo turns back into "abc".
    if (hasSelection() && kind == EditKind::Typing)
        m_history.breakCoalescing(); // typing over a selection starts a new step
    return edit(selectionStart(), selectionEnd(), bytes, kind);
}

bool TextModel::insertOwned(std::string &&bytes, EditKind kind)
{
    if (hasSelection() && kind == EditKind::Typing)
        m_history.breakCoalescing();
    return editOwned(selectionStart(), selectionEnd(), std::move(bytes), kind);
}

bool TextModel::insertSnapshot(const TextSnapshot &snapshot, EditKind kind)
{
    const auto [first, second] = snapshot.pieces();
    if (kind == EditKind::Other && second.empty() && first.size() >= kKeptFrom) {
        // Bytes in one piece: the step keeps the snapshot as its record, and the content is filled
        // from it, one copy of the bytes in all. Bytes of this text that the edit would move in
        // place are copied out of the way first; a paste that builds a fresh block only reads them
        // from the old one, which the snapshot then keeps.
        if (hasSelection())
            m_history.breakCoalescing();
        const Pos from = selectionStart();
        const Pos to = selectionEnd();
        m_buffer.holdStill(snapshot, from, to);
        UndoHistory::Step step = stepOver(from, to, kind);
        step.insertedShared = snapshot;
        const std::string_view bytes = snapshot.pieces().first;
        m_lastRemoved = m_history.record(std::move(step), [&] { replaceRange(from, to, bytes); });
        return true;
    }
    // Gathered before the edit: bytes in two pieces, or too few to be worth a shared record.
    std::string bytes = StringWithRoom(first.size() + second.size());
    bytes.append(first);
    bytes.append(second);
    return insertOwned(std::move(bytes), kind);
}

bool TextModel::deleteBackward()
{
    if (hasSelection())
        return edit(selectionStart(), selectionEnd(), {}, EditKind::Other);
    // Repeated calls join: from the end of "ab" the first removes "b" at 1, the second "a" at 0,
    // and the step then holds "ab" at 0.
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
    const UndoHistory::Step &step = m_history.toUndo();
    const Pos to = step.pos + static_cast<Pos>(step.insertedBytes().size());
    if (step.removedShared.size() > 0)
        m_buffer.holdStill(step.removedShared, step.pos, to); // this text's own bytes
    replaceRange(step.pos, to, step.removedBytes());
    m_history.undone();
    m_lastRemoved = step.insertedBytes();
    m_anchor = step.anchorBefore;
    m_caret = step.caretBefore;
    return true;
}

bool TextModel::redo()
{
    if (!canRedo())
        return false;
    const UndoHistory::Step &step = m_history.toRedo();
    const Pos to = step.pos + static_cast<Pos>(step.removedBytes().size());
    if (step.insertedShared.size() > 0)
        m_buffer.holdStill(step.insertedShared, step.pos, to); // it may be this text's own bytes
    replaceRange(step.pos, to, step.insertedBytes());
    m_history.redone();
    m_lastRemoved = step.removedBytes();
    return true;
}
