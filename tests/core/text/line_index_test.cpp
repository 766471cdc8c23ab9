#include "core/text/gap_buffer.h"
#include "core/text/line_index.h"
#include "tests/core/text/line_starts.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Pos = LineIndex::Pos;

// A buffer and its index, edited the way the text model edits them.
struct Lines
{
    explicit Lines(const std::string &text)
    {
        buffer.assign(text);
        index.rebuild(buffer);
    }
    void replace(Pos from, Pos to, const std::string &bytes)
    {
        LineIndex::Edit edit = index.prepare(buffer, from, to - from, bytes);
        buffer.replace(from, to, bytes);
        index.apply(edit);
    }
    std::vector<Pos> starts() const
    {
        std::vector<Pos> out;
        for (std::size_t i = 0; i < index.count(); ++i)
            out.push_back(index.start(i));
        return out;
    }

    GapBuffer buffer;
    LineIndex index;
};

// Every position's line, counted the plain way: the last line whose start is at or before it.
void expectLineOfEveryPosition(const LineIndex &index, const std::vector<Pos> &starts, Pos size)
{
    std::size_t line = 0;
    for (Pos pos = 0; pos <= size; ++pos) {
        while (line + 1 < starts.size() && starts[line + 1] <= pos)
            ++line;
        EXPECT_EQ(index.lineOf(pos), line) << "position " << pos;
    }
}

struct EditRow
{
    const char *name;
    std::string text;
    Pos from;
    Pos to;
    std::string inserted;
};

void PrintTo(const EditRow &row, std::ostream *os)
{
    *os << row.name;
}

// Edits at the edges of a CR LF pair, where a break forms or goes without its own bytes changing.
const EditRow kEditRows[] = {
    {"InsertedLfMeetsACrBefore", "a\rb", 2, 2, "\nc"},
    {"InsertedCrMeetsAnLfAfter", "a\nb", 1, 1, "x\r"},
    {"InsertionSplitsAPair", "a\r\nb", 2, 2, "x"},
    {"RemovedCrOfAPair", "a\r\nb", 1, 2, ""},
    {"RemovedLfOfAPair", "a\r\nb", 2, 3, ""},
    {"RemovalJoinsCrAndLf", "a\rX\nb", 2, 3, ""},
    {"ReplacedPairByAPair", "a\r\nb\r\nc", 1, 3, "\r\n"},
    {"ManyBreaksGoAtOnce", "\r\n\r\n\r\n\r\nx", 1, 7, "y"},
    {"BreakAtTheEnd", "ab", 2, 2, "\r\n"},
    {"EverythingRemoved", "a\r\nb\r\n", 0, 6, ""},
};

class LineEdits : public testing::TestWithParam<EditRow>
{
};

TEST_P(LineEdits, AgreeWithAFreshCount)
{
    const EditRow &row = GetParam();
    Lines lines(row.text);
    lines.replace(row.from, row.to, row.inserted);
    std::string text = row.text;
    text.replace(static_cast<std::size_t>(row.from), static_cast<std::size_t>(row.to - row.from),
                 row.inserted);
    const std::vector<Pos> starts = lineStartsOf(text);
    EXPECT_EQ(lines.starts(), starts);
    expectLineOfEveryPosition(lines.index, starts, static_cast<Pos>(text.size()));
}

INSTANTIATE_TEST_SUITE_P(Edges, LineEdits, testing::ValuesIn(kEditRows),
                         [](const auto &info) { return std::string(info.param.name); });

// A rebuild reads the buffer in its two pieces: a pair split by the gap is still one break.
TEST(LineIndexRebuild, FindsAPairThatTheGapSplits)
{
    GapBuffer buffer;
    buffer.assign("a\r\nb");
    buffer.replace(2, 2, ""); // the gap now lies between the CR and the LF
    ASSERT_EQ(buffer.pieces(0, 4).first, "a\r");
    LineIndex index;
    index.rebuild(buffer);
    ASSERT_EQ(index.count(), 2u);
    EXPECT_EQ(index.start(1), 3);
}

// The line index shifts lazily; edits far apart in a text of many lines must still agree with a
// fresh count.
TEST(LineIndexEdits, FarApartInManyLines)
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "line\r\n";
    Lines lines(text);
    std::mt19937 rng(7);
    for (int i = 0; i < 300; ++i) {
        // A position not between a CR and its LF, as the caret would be.
        auto at = static_cast<Pos>(rng() % static_cast<unsigned>(text.size() + 1));
        if (at > 0 && at < static_cast<Pos>(text.size()) && text[at - 1] == '\r' && text[at] == '\n')
            --at;
        const std::string inserted = i % 3 == 0 ? "\r\n" : "z";
        lines.replace(at, at, inserted);
        text.insert(static_cast<std::size_t>(at), inserted);
        if (i % 5 == 0) {
            // Take the insertion out again.
            const Pos end = at + static_cast<Pos>(inserted.size());
            lines.replace(at, end, "");
            text.erase(static_cast<std::size_t>(at), inserted.size());
        }
    }
    ASSERT_EQ(lines.buffer.size(), static_cast<Pos>(text.size()));
    const std::vector<Pos> starts = lineStartsOf(text);
    ASSERT_EQ(lines.index.count(), starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i)
        ASSERT_EQ(lines.index.start(i), starts[i]) << i;
    for (std::size_t i = 0; i < starts.size(); i += 97)
        EXPECT_EQ(lines.index.lineOf(starts[i]), i);
}

} // namespace
