// The keys part alone, against a fake area: what each key asks, and what a press does.
#include "tests/support/row_name.h"
#include "tests/widgets/text_area/fake_editor.h"
#include "widgets/text_area/text_area_keys.h"

#include <string>

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL
using Pos = TextModel::Pos;

// What one key press asks, and whether the area wins it from a window's shortcut.
struct KeyActionRow
{
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char *text; // what the keyboard layout delivers with it
    KeyCommand command;
    bool wins; // the area handles it and wins the shortcut override
};

const KeyActionRow kKeyActions[] = {
    {"LetterTypes", Qt::Key_A, Qt::NoModifier, "a", KeyCommand::Type, true},
    {"ShiftLetterTypes", Qt::Key_A, Qt::ShiftModifier, "A", KeyCommand::Type, true},
    {"AltGrCharacterTypes", Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, "@", KeyCommand::Type, true},
    {"AltLetterIsLeftToTheWindow", Qt::Key_X, Qt::AltModifier, "x", KeyCommand::None, false},
    {"CtrlLetterIsLeftToTheWindow", Qt::Key_K, Qt::ControlModifier, "\x0b", KeyCommand::None, false},
    {"ControlCharacterIsNotTyped", Qt::Key_unknown, Qt::NoModifier, "\x01", KeyCommand::None, false},
    {"FunctionKeyIsLeftToTheWindow", Qt::Key_F5, Qt::NoModifier, "", KeyCommand::None, false},
    {"TabMovesTheFocusOn", Qt::Key_Tab, Qt::NoModifier, "\t", KeyCommand::None, false},
    {"BacktabMovesTheFocusBack", Qt::Key_Backtab, Qt::ShiftModifier, "", KeyCommand::None, false},
    {"InsertAloneIsTheAreasAndDoesNothing", Qt::Key_Insert, Qt::NoModifier, "", KeyCommand::None, true},
    {"EscapeIsSwallowed", Qt::Key_Escape, Qt::NoModifier, "\x1b", KeyCommand::Swallow, true},
    {"ReturnIsANewLine", Qt::Key_Return, Qt::NoModifier, "\r", KeyCommand::NewLine, true},
    {"ShiftReturnIsANewLine", Qt::Key_Return, Qt::ShiftModifier, "\r", KeyCommand::NewLine, true},
    {"KeypadEnterIsANewLine", Qt::Key_Enter, Qt::KeypadModifier, "\r", KeyCommand::NewLine, true},
    {"CtrlLeftIsLeft", Qt::Key_Left, Qt::ControlModifier, "", KeyCommand::Left, true},
    {"ShiftEndIsEnd", Qt::Key_End, Qt::ShiftModifier, "", KeyCommand::End, true},
    {"PageDown", Qt::Key_PageDown, Qt::NoModifier, "", KeyCommand::PageDown, true},
    {"CtrlBackspaceIsBackspace", Qt::Key_Backspace, Qt::ControlModifier, "\b", KeyCommand::Backspace, true},
    {"DeleteIsDelete", Qt::Key_Delete, Qt::NoModifier, "\x7f", KeyCommand::Delete, true},
    {"CtrlZUndoes", Qt::Key_Z, Qt::ControlModifier, "\x1a", KeyCommand::Undo, true},
    {"CtrlShiftZRedoes", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a", KeyCommand::Redo, true},
    {"CtrlYRedoes", Qt::Key_Y, Qt::ControlModifier, "\x19", KeyCommand::Redo, true},
    {"CtrlASelectsAll", Qt::Key_A, Qt::ControlModifier, "\x01", KeyCommand::SelectAll, true},
    {"CtrlCCopies", Qt::Key_C, Qt::ControlModifier, "\x03", KeyCommand::Copy, true},
    {"CtrlInsertCopies", Qt::Key_Insert, Qt::ControlModifier, "", KeyCommand::Copy, true},
    {"CtrlXCuts", Qt::Key_X, Qt::ControlModifier, "\x18", KeyCommand::Cut, true},
    // Before the Delete it is made of.
    {"ShiftDeleteCuts", Qt::Key_Delete, Qt::ShiftModifier, "\x7f", KeyCommand::Cut, true},
    {"CtrlVPastes", Qt::Key_V, Qt::ControlModifier, "\x16", KeyCommand::Paste, true},
    {"ShiftInsertPastes", Qt::Key_Insert, Qt::ShiftModifier, "", KeyCommand::Paste, true},
};

class KeyActionOf : public testing::TestWithParam<KeyActionRow>
{
};

TEST_P(KeyActionOf, NamesTheCommandAndWhetherTheAreaWinsTheKey)
{
    const KeyActionRow &row = GetParam();
    const QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers, QString::fromLatin1(row.text));
    const KeyAction action = keyActionOf(event);
    EXPECT_EQ(action.command, row.command);
    EXPECT_EQ(action.shift, bool(row.modifiers & Qt::ShiftModifier));
    EXPECT_EQ(action.ctrl, bool(row.modifiers & Qt::ControlModifier));
    EXPECT_EQ(isEditingKey(event), row.wins);
}

INSTANTIATE_TEST_SUITE_P(Table, KeyActionOf, testing::ValuesIn(kKeyActions), RowName());

// One press on an area holding `text` with the selection [anchor, caret), after `typed` was typed.
struct PressRow
{
    const char *name;
    std::string text;
    Pos anchor;
    Pos caret;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char *keyText;
    std::string expected;
    Pos expectedAnchor;
    Pos expectedCaret;
    bool taken = true; // the press is the area's, not the window's
    bool readOnly = false;
    const char *typed = "";
};

const PressRow kPresses[] = {
    {"LeftClosesTheSelectionAtItsStart", "abcd", 3, 1, Qt::Key_Left, Qt::NoModifier, "", "abcd", 1, 1},
    {"RightClosesTheSelectionAtItsEnd", "abcd", 3, 1, Qt::Key_Right, Qt::NoModifier, "", "abcd", 3, 3},
    {"ShiftRightExtendsTheSelection", "abcd", 1, 2, Qt::Key_Right, Qt::ShiftModifier, "", "abcd", 1, 3},
    {"RightStepsOverCrLf", "a\r\nb", 1, 1, Qt::Key_Right, Qt::NoModifier, "", "a\r\nb", 3, 3},
    {"CtrlRightGoesToTheNextWord", "one two", 0, 0, Qt::Key_Right, Qt::ControlModifier, "", "one two", 4, 4},
    {"HomeGoesToTheLineStart", "ab\r\ncd", 5, 5, Qt::Key_Home, Qt::NoModifier, "", "ab\r\ncd", 4, 4},
    {"EndGoesToTheLineEnd", "ab\r\ncd", 0, 0, Qt::Key_End, Qt::NoModifier, "", "ab\r\ncd", 2, 2},
    {"CtrlEndGoesToTheTextEnd", "ab\r\ncd", 0, 0, Qt::Key_End, Qt::ControlModifier, "", "ab\r\ncd", 6, 6},
    {"CtrlShiftHomeSelectsToTheStart", "ab\r\ncd", 5, 5, Qt::Key_Home,
     Qt::ControlModifier | Qt::ShiftModifier, "", "ab\r\ncd", 5, 0},
    {"DownKeepsTheColumn", "abc\r\nabc", 2, 2, Qt::Key_Down, Qt::NoModifier, "", "abc\r\nabc", 7, 7},
    {"DownOntoAShorterLineGoesToItsEnd", "abc\r\na", 3, 3, Qt::Key_Down, Qt::NoModifier, "", "abc\r\na", 6,
     6},
    {"UpOnTheFirstLineStaysInIt", "abc\r\nabc", 2, 2, Qt::Key_Up, Qt::NoModifier, "", "abc\r\nabc", 2, 2},
    {"TypingReplacesTheSelection", "abcd", 1, 3, Qt::Key_X, Qt::NoModifier, "x", "axd", 2, 2},
    {"EnterInsertsCrLf", "ab", 1, 1, Qt::Key_Return, Qt::NoModifier, "\r", "a\r\nb", 3, 3},
    {"BackspaceRemovesCrLfAsOne", "a\r\nb", 3, 3, Qt::Key_Backspace, Qt::NoModifier, "\b", "ab", 1, 1},
    {"DeleteRemovesTheSelection", "abcd", 1, 3, Qt::Key_Delete, Qt::NoModifier, "\x7f", "ad", 1, 1},
    {"DeleteAtTheEndChangesNothing", "ab", 2, 2, Qt::Key_Delete, Qt::NoModifier, "\x7f", "ab", 2, 2},
    {"CtrlBackspaceDeletesTheWordBefore", "one two", 7, 7, Qt::Key_Backspace, Qt::ControlModifier, "\b",
     "one ", 4, 4},
    {"CtrlDeleteDeletesTheWordAfter", "one two", 0, 0, Qt::Key_Delete, Qt::ControlModifier, "\x7f", "two", 0,
     0},
    {"CtrlZUndoesTheTypingRun", "ab", 2, 2, Qt::Key_Z, Qt::ControlModifier, "\x1a", "ab", 2, 2, true, false,
     "xy"},
    {"CtrlASelectsAll", "ab\r\ncd", 1, 1, Qt::Key_A, Qt::ControlModifier, "\x01", "ab\r\ncd", 0, 6},
    {"EscapeIsTakenAndChangesNothing", "ab", 1, 1, Qt::Key_Escape, Qt::NoModifier, "\x1b", "ab", 1, 1},
    {"TabIsLeftToTheWindow", "ab", 1, 1, Qt::Key_Tab, Qt::NoModifier, "\t", "ab", 1, 1, false},
    {"ReadOnlyRefusesTyping", "ab", 1, 1, Qt::Key_X, Qt::NoModifier, "x", "ab", 1, 1, true, true},
    {"ReadOnlyRefusesDeleting", "ab", 0, 2, Qt::Key_Delete, Qt::NoModifier, "\x7f", "ab", 0, 2, true, true},
    {"ReadOnlyStillSelects", "ab", 0, 0, Qt::Key_Right, Qt::ShiftModifier, "", "ab", 0, 1, true, true},
};

class Press : public testing::TestWithParam<PressRow>
{
};

TEST_P(Press, MovesAndEditsAsTheKeySays)
{
    const PressRow &row = GetParam();
    FakeEditor area(row.text);
    area.edits().select(row.anchor, row.caret);
    area.edits().insertTyped(QString::fromLatin1(row.typed));
    area.edits().setReadOnly(row.readOnly);
    const std::string before = area.text();
    area.changes.clear();

    const QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers, QString::fromLatin1(row.keyText));
    EXPECT_EQ(TextAreaKeys(area).press(event), row.taken);

    EXPECT_EQ(area.text(), row.expected);
    EXPECT_EQ(area.model().anchor(), row.expectedAnchor);
    EXPECT_EQ(area.model().caret(), row.expectedCaret);
    // One notice for a change of content, which tells what it took out and put in.
    ASSERT_EQ(area.changes.size(), before == row.expected ? 0U : 1U);
    if (!area.changes.empty()) {
        EXPECT_EQ(area.textBefore(area.changes.front()), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Press, testing::ValuesIn(kPresses), RowName());

// Page Down and Page Up move the caret by the lines the view shows in full, and the view with it.
TEST(PageKeys, MoveTheCaretAndTheViewByAPage)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line\r\n";
    FakeEditor area(text);
    const int page = area.view().fullyVisibleLines();
    ASSERT_GT(page, 1);
    const QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    const QKeyEvent up(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);

    ASSERT_TRUE(TextAreaKeys(area).press(down));
    EXPECT_EQ(area.model().lineOf(area.model().caret()), static_cast<std::size_t>(page));
    EXPECT_EQ(area.view().firstLine(), page);
    ASSERT_TRUE(TextAreaKeys(area).press(down));
    EXPECT_EQ(area.model().lineOf(area.model().caret()), static_cast<std::size_t>(2 * page));
    ASSERT_TRUE(TextAreaKeys(area).press(up));
    EXPECT_EQ(area.model().lineOf(area.model().caret()), static_cast<std::size_t>(page));
    EXPECT_EQ(area.view().firstLine(), page);
}

// A run of Up and Down keys keeps the column it began in, through shorter lines; a move along a
// line in between starts a new run from where that move ends.
TEST(VerticalKeys, KeepTheColumnOfTheirRunOnly)
{
    FakeEditor area("abcdef\r\nab\r\nabcdef\r\nabcdef");
    area.edits().moveCaret(5, false);
    const auto press = [&](int key) {
        ASSERT_TRUE(TextAreaKeys(area).press(QKeyEvent(QEvent::KeyPress, key, {})));
    };
    press(Qt::Key_Down);
    EXPECT_EQ(area.model().caret(), 10) << "the end of the shorter line";
    press(Qt::Key_Down);
    EXPECT_EQ(area.model().caret(), 17) << "back in the column of the run";
    press(Qt::Key_Home);
    press(Qt::Key_Right);
    press(Qt::Key_Down);
    EXPECT_EQ(area.model().caret(), 21) << "in the column the Right key left";
}

// Copy, cut and paste go through the clipboard with the exact bytes.
TEST(ClipboardKeys, CarryTheExactBytes)
{
    const std::string cipher = std::string("a\0\r", 3) + "\xFF\n";
    FakeEditor source(cipher);
    source.edits().selectAll();
    ASSERT_TRUE(TextAreaKeys(source).press(QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier)));
    EXPECT_EQ(source.text(), "");

    FakeEditor target("<>");
    target.edits().moveCaret(1, false);
    ASSERT_TRUE(TextAreaKeys(target).press(QKeyEvent(QEvent::KeyPress, Qt::Key_Insert, Qt::ShiftModifier)));
    EXPECT_EQ(target.text(), "<" + cipher + ">");
}

} // namespace
