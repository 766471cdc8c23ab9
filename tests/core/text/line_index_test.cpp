#include "core/cpu_features.h"
#include "core/text/gap_buffer.h"
#include "core/text/line_index.h"
#include "tests/core/text/line_starts.h"
#include "tests/support/vector_loops.h"

#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Pos = LineIndex::Pos;

// Spacings from a mark at every byte to the program's own, so that short texts reach the blocks'
// edges: a start found across a mark, a block made again after an edit.
struct SpacingRow
{
    const char *name;
    LineSpacing spacing;
};

void PrintTo(const SpacingRow &row, std::ostream *os)
{
    *os << row.name;
}

const SpacingRow kSpacings[] = {
    {"EveryByte", {1, 1}},
    {"TwoLinesEightBytes", {2, 8}},
    {"ThreeLinesSeventyBytes", {3, 70}},
    {"Default", {}},
};

// A buffer and its index, edited the way the text model edits them.
struct Lines
{
    Lines(const std::string &text, LineSpacing spacing = {})
        : index(spacing)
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
            out.push_back(index.start(buffer, i));
        return out;
    }

    GapBuffer buffer;
    LineIndex index;
};

// Every line's start and every position's line, counted the plain way: the last line whose start
// is at or before it. The starts are read backwards too, so that no block is always the one kept.
void expectLines(const GapBuffer &buffer, const LineIndex &index, const std::string &text)
{
    const std::vector<Pos> starts = lineStartsOf(text);
    ASSERT_EQ(index.count(), starts.size());
    for (std::size_t i = starts.size(); i-- > 0;)
        ASSERT_EQ(index.start(buffer, i), starts[i]) << "line " << i;
    std::size_t line = 0;
    for (Pos pos = 0; pos <= static_cast<Pos>(text.size()); ++pos) {
        while (line + 1 < starts.size() && starts[line + 1] <= pos)
            ++line;
        ASSERT_EQ(index.lineOf(buffer, pos), line) << "position " << pos;
    }
}

// The CR and LF bytes of `text` that are not part of a pair.
std::size_t loneBreaksOf(const std::string &text)
{
    std::size_t lone = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            ++lone;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            ++lone;
    }
    return lone;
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

// Edits at the edges of a CR LF pair, where a break forms or goes without its own bytes changing,
// and edits that leave a block too large or remove many marks at once.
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
    {"ManyLinesPasted", "ab\r\ncd", 3, 3, std::string(300, 'x') + "\r\n\r\n\r\ny\r\n\rz\n\r\n"},
    {"ManyLinesPastedBetweenCrAndLf", "ab\r\ncd", 3, 3, "\n" + std::string(40, 'q') + "\r\n\r\n\r"},
    {"MostOfManyLinesRemoved", "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n", 2, 27, ""},
    {"ALongLineReplaced", std::string(200, 'a') + "\r\n" + std::string(200, 'b'), 5, 390, "\r\n\r"},
};

class LineEdits : public testing::TestWithParam<std::tuple<EditRow, SpacingRow>>
{
};

TEST_P(LineEdits, AgreeWithAFreshCount)
{
    const auto &[row, spacing] = GetParam();
    Lines lines(row.text, spacing.spacing);
    lines.replace(row.from, row.to, row.inserted);
    std::string text = row.text;
    text.replace(static_cast<std::size_t>(row.from), static_cast<std::size_t>(row.to - row.from),
                 row.inserted);
    EXPECT_EQ(lines.starts(), lineStartsOf(text));
    expectLines(lines.buffer, lines.index, text);
}

INSTANTIATE_TEST_SUITE_P(Edges, LineEdits,
                         testing::Combine(testing::ValuesIn(kEditRows), testing::ValuesIn(kSpacings)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                 + std::get<1>(info.param).name;
                         });

// A rebuild reads the buffer in its two pieces: a pair split by the gap is still one break.
TEST(LineIndexRebuild, FindsAPairThatTheGapSplits)
{
    GapBuffer buffer;
    buffer.assign("a\r\nb");
    buffer.replace(2, 2, ""); // the gap now lies between the CR and the LF
    ASSERT_EQ(buffer.pieces(0, 4).first, "a\r");
    LineIndex index;
    EXPECT_EQ(index.rebuild(buffer), 0u);
    ASSERT_EQ(index.count(), 2u);
    EXPECT_EQ(index.start(buffer, 1), 3);
}

// Every scan loop this processor can run, not only the one the index picks.
class LineIndexLoops : public testing::TestWithParam<VectorLoop>
{
};

// The text indexed as the builder is handed it: in two pieces split at `split`.
void expectBuilt(VectorLoop loop, const std::string &text, std::size_t split, LineSpacing spacing)
{
    LineIndex::Builder builder(spacing, loop);
    builder.add(std::string_view(text).substr(0, split));
    builder.add(std::string_view(text).substr(split));
    ASSERT_EQ(builder.loneBreaks(), loneBreaksOf(text)) << "split " << split;
    const LineIndex index = builder.finish();
    GapBuffer buffer;
    buffer.assign(text);
    expectLines(buffer, index, text);
}

// A pair at every position of a text longer than three vectors, split into two pieces at the pair,
// between its CR and its LF, right after it and at a vector's edge: each chunk edge, each tail
// length and each seam between pieces is crossed, with the pair inside or across it.
TEST_P(LineIndexLoops, FindEveryPairAtEverySeam)
{
    for (std::size_t length : {2, 63, 64, 65, 130, 200}) {
        for (std::size_t at = 0; at + 1 < length; ++at) {
            std::string text(length, 'a');
            text[at] = '\r';
            text[at + 1] = '\n';
            for (std::size_t split : {std::size_t(0), at, at + 1, at + 2, std::size_t(64), length}) {
                expectBuilt(GetParam(), text, std::min(split, length), {2, 8});
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

// Dense mixes of CR, LF and other bytes, lone ones among the pairs, split at every position.
TEST_P(LineIndexLoops, CountLoneBreaksAndPairsOfMixedTexts)
{
    std::mt19937 random(11);
    for (int round = 0; round < 12; ++round) {
        std::string text(130 + round * 7, 'a');
        for (char &c : text) {
            const unsigned r = random() % 8;
            c = r < 3 ? '\r' : r < 6 ? '\n' : static_cast<char>(random());
        }
        for (std::size_t split = 0; split <= text.size(); ++split) {
            expectBuilt(GetParam(), text, split, round % 2 == 0 ? LineSpacing {3, 20} : LineSpacing {});
            if (HasFatalFailure())
                return;
        }
    }
}

// A CR that ends the text has no LF; one that ends a piece may meet its LF in the next.
TEST_P(LineIndexLoops, CrAtTheEndOfAPiece)
{
    for (std::size_t length : {1, 64, 65, 128}) {
        std::string text(length - 1, 'a');
        text += '\r';
        expectBuilt(GetParam(), text, length, {});
        expectBuilt(GetParam(), text + "\n", length, {});
        expectBuilt(GetParam(), text + "x", length, {});
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, LineIndexLoops, testing::ValuesIn(AvailableVectorLoops()),
                         VectorLoopTestName());

class LineIndexSpacings : public testing::TestWithParam<SpacingRow>
{
};

// The line index shifts lazily and makes its blocks again as they grow; edits far apart in a
// text of many lines, and pastes and removals of many lines, must still agree with a fresh count.
TEST_P(LineIndexSpacings, EditsAgreeWithAFreshCount)
{
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += i % 7 == 0 ? std::string(150, 'w') + "\r\n" : "line\r\n";
    Lines lines(text, GetParam().spacing);
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        // A position not between a CR and its LF, as the caret would be.
        auto at = static_cast<Pos>(random() % static_cast<unsigned>(text.size() + 1));
        if (at > 0 && at < static_cast<Pos>(text.size()) && text[at - 1] == '\r' && text[at] == '\n')
            --at;
        const Pos end = std::min<Pos>(static_cast<Pos>(text.size()), at + (i % 11 == 0 ? 400 : i % 3));
        std::string inserted = i % 3 == 0 ? "\r\n" : "z";
        if (i % 13 == 0)
            inserted = text.substr(0, random() % 600); // a paste of many lines
        lines.replace(at, end, inserted);
        text.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(end - at), inserted);
        if (i % 10 == 0) {
            ASSERT_EQ(lines.buffer.size(), static_cast<Pos>(text.size()));
            expectLines(lines.buffer, lines.index, text);
        }
    }
    expectLines(lines.buffer, lines.index, text);
}

// A line far longer than a block: positions near its end are found without any line start.
TEST_P(LineIndexSpacings, OneLongLine)
{
    std::string text = "a\r\n" + std::string(20000, 'x') + "\r\nb";
    Lines lines(text, GetParam().spacing);
    expectLines(lines.buffer, lines.index, text);
    lines.replace(10000, 10000, "\r\n");
    text.insert(10000, "\r\n");
    expectLines(lines.buffer, lines.index, text);
}

// The longest line found by the build, and after edits by a walk, is never shorter than a line.
TEST_P(LineIndexSpacings, NoLineIsLongerThanTheBound)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += std::string(static_cast<std::size_t>(i * 7919 % 263), 'x') + "\r\n";
    text += std::string(900, 'y') + "\r\n" + std::string(50, 'z');
    for (std::size_t split : {std::size_t(0), text.size() / 2, text.size() - 901}) {
        LineIndex::Builder builder(GetParam().spacing);
        builder.add(std::string_view(text).substr(0, split));
        builder.add(std::string_view(text).substr(split));
        const LineIndex index = builder.finish();
        GapBuffer buffer;
        buffer.assign(text);
        EXPECT_GE(index.longestLineBound(buffer), 902) << "split " << split;
    }
    Lines lines(text, GetParam().spacing);
    lines.replace(100, 100, std::string(2000, 'w'));
    EXPECT_GE(lines.index.longestLineBound(lines.buffer), 2000);
}

INSTANTIATE_TEST_SUITE_P(Spacings, LineIndexSpacings, testing::ValuesIn(kSpacings),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
