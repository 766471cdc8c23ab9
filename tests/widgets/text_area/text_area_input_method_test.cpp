// The input method part alone, against a fake area: what a commit types, what a preedit shows, and
// the answers about the text around the caret.
#include "tests/support/row_name.h"
#include "tests/widgets/text_area/fake_editor.h"
#include "widgets/text_area/text_area_input_method.h"

#include <string>

#include <QInputMethodEvent>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL
using Pos = TextModel::Pos;

// One input method event on an area holding `text` with the selection [anchor, caret).
struct InputRow
{
    const char *name;
    std::string text;
    Pos anchor;
    Pos caret;
    const char *preedit; // UTF-8
    const char *commit; // UTF-8
    int replaceFrom; // relative to the caret
    int replaceLength;
    std::string expected;
    Pos expectedCaret;
    bool readOnly = false;
};

const InputRow kInputs[] = {
    {"APreeditIsShownNotTyped", "ao", 1, 1, "~", "", 0, 0, "ao", 1},
    {"ACommitIsTypedAtTheCaret", "ao", 1, 1, "", "ã", 0, 0, "a\xE3o", 2},
    {"ACommitReplacesTheSelection", "abcd", 1, 3, "", "x", 0, 0, "axd", 2},
    {"ACommitReplacesTheRangeItNames", "abcd", 3, 3, "", "X", -2, 2, "aXd", 2},
    {"ACharacterWindows1252LacksIsAQuestionMark", "ao", 1, 1, "", "中", 0, 0, "a?o", 2},
    {"ARangePastTheTextIsCut", "ab", 2, 2, "", "", 0, 5, "ab", 2},
    {"ReadOnlyTakesNothing", "ao", 1, 1, "~", "ã", 0, 0, "ao", 1, true},
};

class InputEvent : public testing::TestWithParam<InputRow>
{
};

TEST_P(InputEvent, TypesTheCommitAndShowsThePreedit)
{
    const InputRow &row = GetParam();
    FakeEditor area(row.text);
    area.edits().select(row.anchor, row.caret);
    area.edits().setReadOnly(row.readOnly);
    TextAreaInputMethod input(area);
    QInputMethodEvent event(QString::fromUtf8(row.preedit), {});
    event.setCommitString(QString::fromUtf8(row.commit), row.replaceFrom, row.replaceLength);
    input.event(event);

    EXPECT_EQ(event.isAccepted(), !row.readOnly);
    EXPECT_EQ(area.text(), row.expected);
    EXPECT_EQ(area.model().caret(), row.expectedCaret);
    EXPECT_EQ(input.preedit(), row.readOnly ? QString() : QString::fromUtf8(row.preedit));
    EXPECT_EQ(input.query(Qt::ImEnabled).toBool(), !row.readOnly);
    EXPECT_EQ(input.query(Qt::ImReadOnly).toBool(), row.readOnly);
}

INSTANTIATE_TEST_SUITE_P(Table, InputEvent, testing::ValuesIn(kInputs), RowName());

// What the text around the caret is said to be: the caret's line, cut to a window around it.
struct QueryRow
{
    const char *name;
    std::string text;
    Pos anchor;
    Pos caret;
    Qt::InputMethodQuery query;
    QVariant expected;
};

const std::string kLines = "ab\r\ncd\xE9\r\nf";
const std::string kLongLine = std::string(1000, 'x') + "<>" + std::string(1000, 'y');

const QueryRow kQueries[] = {
    {"SurroundingTextIsTheCaretsLine", kLines, 5, 5, Qt::ImSurroundingText, QString::fromUtf8("cdé")},
    {"CursorPositionIsInTheLine", kLines, 5, 5, Qt::ImCursorPosition, 1},
    {"AnAnchorOnAnotherLineIsAtTheLinesStart", kLines, 0, 5, Qt::ImAnchorPosition, 0},
    {"CurrentSelectionIsWithinTheLine", kLines, 0, 6, Qt::ImCurrentSelection, QStringLiteral("cd")},
    {"TextBeforeTheCursor", kLines, 6, 6, Qt::ImTextBeforeCursor, QStringLiteral("cd")},
    {"TextAfterTheCursor", kLines, 5, 5, Qt::ImTextAfterCursor, QString::fromUtf8("dé")},
    {"ALongLineIsCutAroundTheCaret", kLongLine, 1001, 1001, Qt::ImSurroundingText,
     QString(512 - 1, QLatin1Char('x')) + "<>" + QString(512 - 1, QLatin1Char('y'))},
    {"TheCursorStandsInTheCutLine", kLongLine, 1001, 1001, Qt::ImCursorPosition, 512},
};

class Query : public testing::TestWithParam<QueryRow>
{
};

TEST_P(Query, AnswersAboutTheTextAroundTheCaret)
{
    const QueryRow &row = GetParam();
    FakeEditor area(row.text);
    area.edits().select(row.anchor, row.caret);
    const TextAreaInputMethod input(area);
    EXPECT_EQ(input.query(row.query), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Query, testing::ValuesIn(kQueries), RowName());

} // namespace
