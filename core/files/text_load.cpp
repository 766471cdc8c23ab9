#include "core/files/text_load.h"

#include "core/exception.h"
#include "core/part_sizes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

namespace {

[[noreturn]] void failTooLong()
{
    throw Exception(kMsgTextTooLong);
}

// The room a part is read into while the text is mended: a part as the reader reads it when it
// stands in the text, where the mending starts, and a normalising part afterwards.
constexpr std::size_t kPartRoom = std::max(kReadPart, kNormalisePart);

// Counts what a plain text made from a file's bytes would hold, and refuses it as soon as that
// passes the capacity; keeps nothing of the bytes. Only a file that could pass it by its breaks
// (each byte a lone break doubles) is read through: for any other it has enough at once.
class PlainTextLength : public ReadSink
{
public:
    explicit PlainTextLength(std::size_t capacity)
        : m_capacity(capacity)
    {}

    void expect(std::size_t size) override { m_enough = size <= m_capacity / 2; }
    std::span<char> room(std::size_t) override { return {m_part.get(), kReadPart}; }
    // The room made is enough for any part the room read takes.
    void took(std::size_t count) override
    {
        add(m_normaliser.put({m_part.get(), count}, {m_made.get(), kMadeRoom}).written);
    }
    bool hasEnough() const override { return m_enough; }

    // After the read: the lone CR the text may end with gains its LF.
    void finish()
    {
        std::array<char, 1> lf {};
        add(m_normaliser.finish(lf));
    }

private:
    static constexpr std::size_t kMadeRoom = LineBreakNormaliser::roomFor(kReadPart);

    void add(std::size_t made)
    {
        m_length += made;
        if (m_length > m_capacity)
            failTooLong();
    }

    std::size_t m_capacity;
    bool m_enough = false;
    std::size_t m_length = 0;
    LineBreakNormaliser m_normaliser;
    std::unique_ptr<char[]> m_part = std::make_unique<char[]>(kReadPart);
    std::unique_ptr<char[]> m_made = std::make_unique<char[]>(kMadeRoom);
};

} // namespace

TextLoad::TextLoad(LineBreaks lineBreaks, Pos capacity, LineIndex::Spacing spacing)
    : m_lineBreaks(lineBreaks)
    , m_capacity(static_cast<std::size_t>(std::max<Pos>(capacity, 0)))
    , m_spacing(spacing)
    , m_lines(spacing)
    , m_read(kReadPart)
{}

void TextLoad::expect(std::size_t size)
{
    // The text is never shorter than the file.
    if (size > m_capacity)
        failTooLong();
    m_expected = size;
    // One byte more than reported: a plain text that ends with a lone CR gains its LF in place,
    // and the read that finds the file's end lands in the storage.
    m_read.expect(size + 1);
    m_lines.expect(static_cast<Pos>(size));
}

std::span<char> TextLoad::room(std::size_t want)
{
    if (!m_mending)
        return m_read.room(want);
    return {m_part.get(), kNormalisePart};
}

void TextLoad::took(std::size_t count)
{
    if (m_mending) {
        mend({m_part.get(), count});
        return;
    }
    if (m_read.size() + count > m_capacity)
        failTooLong();
    m_read.took(count);
    const std::string_view part = m_read.arrived();
    m_lines.add(part);
    if (m_lineBreaks == LineBreaks::Keep)
        return;
    // A CR that ends the bytes so far waits for the next byte to tell whether it is lone.
    const std::size_t waiting = part.back() == '\r' ? 1 : 0;
    if (m_lines.loneBreaks() > waiting)
        startMending(count);
}

void TextLoad::add(std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::span<char> into = room(bytes.size());
        const std::size_t count = std::min(into.size(), bytes.size());
        std::memcpy(into.data(), bytes.data(), count);
        took(count);
        bytes.remove_prefix(count);
    }
}

void TextLoad::startMending(std::size_t count)
{
    // The part just read holds the first lone break: it leaves the text for the part's room and is
    // normalised back from there. The index is made anew for the bytes before it (which are the text
    // as they stand), once: a text with a lone break near its start (LF lines, CR lines) costs
    // nothing here.
    m_part = std::make_unique<char[]>(kPartRoom);
    const std::size_t before = m_read.size() - count;
    char *text = m_read.storage().data();
    std::memcpy(m_part.get(), text + before, count);
    m_lines = LineIndex::Builder(m_spacing);
    m_lines.expect(static_cast<Pos>(m_expected));
    m_lines.add({text, before});
    m_normaliser = LineBreakNormaliser(before > 0 && text[before - 1] == '\r');
    m_made = before;
    m_mending = true;
    mend({m_part.get(), count});
}

void TextLoad::makeRoom(std::size_t size)
{
    TextStorage &text = m_read.storage();
    const auto held = static_cast<std::size_t>(text.size());
    if (held >= size || held >= m_capacity)
        return;
    // At once the most the reported bytes can make, which a lone-CR text needs: room that is not
    // written is never touched and costs no memory. A file that holds more than it reported doubles
    // it. Only the bytes made so far are copied.
    const std::size_t grown = std::min(m_capacity, std::max({size, 2 * m_expected + 1, 2 * held}));
    text.resize(static_cast<Pos>(m_made));
    text.resize(static_cast<Pos>(grown));
}

std::size_t TextLoad::roomLeft()
{
    // The storage may hold a byte more than the capacity allows.
    return std::min(static_cast<std::size_t>(m_read.storage().size()), m_capacity) - m_made;
}

void TextLoad::mend(std::string_view part)
{
    makeRoom(m_made + LineBreakNormaliser::roomFor(part.size()));
    char *out = m_read.storage().data() + m_made;
    const LineBreakNormaliser::Step step = m_normaliser.put(part, {out, roomLeft()});
    m_lines.add({out, step.written});
    m_made += step.written;
    if (step.read < part.size())
        failTooLong(); // the room stood at the capacity
}

IndexedText TextLoad::finish()
{
    if (!m_mending) {
        const std::size_t size = m_read.size();
        TextStorage text = m_read.finish();
        if (m_lineBreaks == LineBreaks::Normalise && size > 0 && text.data()[size - 1] == '\r') {
            // A lone CR at the very end gains its LF, in the byte kept for it.
            if (size + 1 > m_capacity)
                failTooLong();
            text.resize(static_cast<Pos>(size + 1));
            text.data()[size] = '\n';
            m_lines.add({text.data() + size, 1});
        }
        return IndexedText(std::move(text), std::move(m_lines));
    }
    makeRoom(m_made + 1);
    TextStorage &text = m_read.storage();
    char *out = text.data() + m_made;
    const std::size_t last = m_normaliser.finish({out, roomLeft()});
    if (m_normaliser.waiting())
        failTooLong();
    m_lines.add({out, last});
    m_made += last;
    TextStorage made = std::move(text);
    made.resize(static_cast<Pos>(m_made));
    return IndexedText(std::move(made), std::move(m_lines));
}

IndexedText ReadTextFile(const std::string &path, LineBreaks lineBreaks, TextStorage::Pos capacity)
{
    // A plain text that its breaks take over the capacity is refused before the memory for it is
    // taken: a file of more than half the capacity is read through once to count its text first
    // (files over 1 GiB with the default capacity), at the cost of that read.
    if (lineBreaks == LineBreaks::Normalise) {
        PlainTextLength length(static_cast<std::size_t>(std::max<TextStorage::Pos>(capacity, 0)));
        ReadFile(path, kMaxTextBufferLength, length);
        if (!length.hasEnough())
            length.finish();
    }
    TextLoad load(lineBreaks, capacity);
    ReadFile(path, kMaxTextBufferLength, load);
    return load.finish();
}
