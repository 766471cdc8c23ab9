// The layout cache alone: after edits made through a fake area, every position stands where a
// layout made afresh for the same text puts it, and the widest line sets the scroll width.
#include "tests/support/row_name.h"
#include "tests/widgets/text_area/fake_editor.h"
#include "widgets/text_area/text_area_layout.h"

#include <algorithm>
#include <string>

#include <QObject>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL
using Pos = TextModel::Pos;

// A long line of `length` bytes: letters of two widths, a control byte's mark now and then, and a
// tab every `tabEvery` bytes when it is not 0.
std::string longLine(std::size_t length, std::size_t tabEvery = 0)
{
    std::string line;
    for (std::size_t i = 0; line.size() < length; ++i) {
        if (tabEvery != 0 && i % tabEvery == tabEvery - 1)
            line += '\t';
        else if (i % 89 == 0)
            line += '\x01';
        else
            line += i % 2 == 0 ? 'i' : 'W';
    }
    return line;
}

// The text, then the bytes [from, to) replaced by `inserted`; positions around `probe` are compared.
struct EditRow
{
    const char *name;
    std::string text;
    Pos from;
    Pos to;
    std::string inserted;
    Pos probe;
};

const std::string kShortLines = "ab\r\n\tcd\r\n" + longLine(300) + "\r\nend";

const EditRow kEdits[] = {
    {"InsertionInAShortText", kShortLines, 1, 1, "xyz", 200},
    {"TabInsertedMovesTheStopsAfterIt", kShortLines, 4, 4, "\tW", 20},
    {"LineBreakRemovedJoinsTheLines", kShortLines, 2, 4, "", 10},
    {"LineBreakInsertedSplitsALine", kShortLines, 100, 100, "\r\n", 150},
    // Past the size that is measured whole after an edit, with checkpoints all along the line.
    {"InsertionBeforeTheCheckpointsOfALongLine", "top\r\n" + longLine(300'000), 20, 20, "\tWW", 290'000},
    {"RemovalBeforeTheCheckpointsOfALongLine", "top\r\n" + longLine(300'000, 50), 10, 3000, "", 250'000},
    {"EditAfterTheProbeKeepsItsCheckpoints", "top\r\n" + longLine(300'000, 50), 299'000, 299'000, "\t\t",
     150'000},
};

class Edit : public testing::TestWithParam<EditRow>
{
};

TEST_P(Edit, LeavesEveryPositionWhereAFreshLayoutPutsIt)
{
    const EditRow &row = GetParam();
    FakeEditor area(row.text);
    TextLayout &edited = area.layout();
    while (edited.isMeasuring()) // a large text is measured a part at a time
        edited.measureMore();
    // Filled up to the probe and past it, so that the edit has checkpoints to keep or drop.
    (void)edited.xOf(std::min<Pos>(row.probe + 5000, area.model().size()));
    area.edits().select(row.from, row.to);
    area.edits().replaceSelection(row.inserted);

    QObject timerOwner;
    TextLayout fresh(area.model(), area.view().metrics().font(), &timerOwner);
    fresh.measureAll();
    while (fresh.isMeasuring())
        fresh.measureMore();
    const TextModel &model = area.model();
    for (Pos pos = std::max<Pos>(0, row.probe - 40); pos < std::min(model.size(), row.probe + 40); ++pos) {
        ASSERT_EQ(edited.xOf(pos), fresh.xOf(pos)) << pos;
        const std::size_t line = model.lineOf(pos);
        if (pos < model.lineEnd(line)) {
            ASSERT_EQ(edited.positionInLine(line, edited.xOf(pos)), pos) << pos;
        }
    }
    if (model.size() < 100'000) { // measured whole after every edit
        EXPECT_EQ(edited.scrollWidth(), fresh.scrollWidth());
    } else { // only ever widened after an edit, never too short for the widest line
        EXPECT_GE(edited.scrollWidth(), fresh.scrollWidth());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Edit, testing::ValuesIn(kEdits), RowName());

// A position between two characters' middles goes to the nearer; past the end of a line, to its end.
TEST(PositionInLine, IsTheNearestPosition)
{
    FakeEditor area("ab\tc\r\nxy");
    const TextLayout &layout = area.layout();
    const qreal a = layout.xOf(0);
    const qreal b = layout.xOf(1);
    const qreal tab = layout.xOf(2);
    const qreal c = layout.xOf(3);
    EXPECT_EQ(layout.positionInLine(0, a + (b - a) * 0.4), 0);
    EXPECT_EQ(layout.positionInLine(0, a + (b - a) * 0.6), 1);
    EXPECT_EQ(layout.positionInLine(0, tab + (c - tab) * 0.6), 3);
    EXPECT_EQ(layout.positionInLine(0, -5), 0);
    EXPECT_EQ(layout.positionInLine(0, c + 1000), 4);
    EXPECT_EQ(layout.positionInLine(1, 1000), 8);
}

} // namespace
