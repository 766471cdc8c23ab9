#include "tests/support/row_name.h"
#include "widgets/text_area/text_area.h"

#include <string>

#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL
using Pos = TextArea::Pos;

// The rectangle a screen reader's range request is answered with: the union of the characters'
// own rectangles over the range, both ends included, as asked one by one.
QRect unionOfCharacters(const TextArea &area, Pos first, Pos last)
{
    QRect united;
    for (Pos pos = first; pos <= last; ++pos)
        united |= area.view().characterRect(pos);
    return united;
}

struct RangeRow
{
    const char *name;
    std::string text;
    Pos first;
    Pos last;
    int scrolledRight = 0; // pixels of horizontal scroll
    int scrolledDown = 0; // lines of vertical scroll
};

const std::string kLines = "Bom dia,\r\nat\xE9 logo.\r\n\r\numa linha bem mais longa que as outras\r\nfim";

const RangeRow kRanges[] = {
    {"OneCharacter", kLines, 4, 4},
    {"WithinALine", kLines, 1, 6},
    {"UpToTheCarriageReturn", kLines, 0, 8},
    {"UpToTheLineFeed", kLines, 0, 9},
    {"FromTheLineFeed", kLines, 9, 14},
    {"FromMidLineIntoTheNext", kLines, 5, 13},
    {"AcrossTheLongestLine", kLines, 12, 40},
    {"EmptyLineOnly", kLines, 21, 22},
    {"WholeText", kLines, 0, static_cast<Pos>(kLines.size())},
    {"PastTheEnd", kLines, 60, 90},
    {"StartsPastTheEnd", kLines, 200, 300},
    {"EndOnly", kLines, static_cast<Pos>(kLines.size()), static_cast<Pos>(kLines.size())},
    {"EmptyText", "", 0, 5},
    {"TabsStandWhereTheyFall", "a\tbb\tc\r\n\t\tx", 0, 12},
    {"LoneBreakBytesAreCharacters", "a\rb\nc\n\rd", 0, 9},
    {"CarriageReturnAtTheEnd", "abc\r", 1, 4},
    {"ScrolledRight", kLines, 20, 60, 40, 0},
    {"ScrolledDown", kLines, 0, 50, 0, 2},
};

class RangeRect : public testing::TestWithParam<RangeRow>
{
};

TEST_P(RangeRect, IsTheUnionOfItsCharactersRectangles)
{
    const RangeRow &row = GetParam();
    TextArea area;
    area.resize(120, 60);
    area.setText(row.text);
    area.horizontalScrollBar()->setValue(row.scrolledRight);
    area.verticalScrollBar()->setValue(row.scrolledDown);
    EXPECT_EQ(area.view().rangeRect(row.first, row.last), unionOfCharacters(area, row.first, row.last));
}

INSTANTIATE_TEST_SUITE_P(Table, RangeRect, testing::ValuesIn(kRanges), RowName());

TEST(RangeRect, OfAReversedRangeIsEmpty)
{
    TextArea area;
    area.setText(kLines);
    EXPECT_TRUE(area.view().rangeRect(6, 5).isNull());
}

// Over a text far longer than a reply may be, only the range's first kAccessibleTextLimit offsets
// count, wherever it starts: lines of different lengths, so that the widest is not the first.
TEST(RangeRect, CountsOnlyTheFirstOffsetsOfAHugeRange)
{
    std::string block;
    for (int length = 1; length <= 200; length += 7)
        block += std::string(static_cast<std::size_t>(length), 'x') + "\r\n";
    std::string text;
    while (text.size() < (300u << 20))
        text += block;
    text += std::string(4000, 'y'); // a longer line far past the bound
    TextArea area;
    area.resize(200, 100);
    area.setText(text);
    const auto size = static_cast<Pos>(text.size());
    for (const Pos first : {Pos(0), Pos(12345), size - 3 * kAccessibleTextLimit}) {
        SCOPED_TRACE(first);
        EXPECT_EQ(area.view().rangeRect(first, size),
                  unionOfCharacters(area, first, first + kAccessibleTextLimit - 1));
    }
}

} // namespace
