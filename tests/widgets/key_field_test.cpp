// The key field: one line, whatever road the text comes in by; no drops; an edit that cannot get
// its memory changes nothing.
#include "tests/support/row_name.h"
#include "tests/support/run_as.h"
#include "widgets/accessible_text_units.h"
#include "widgets/key_field.h"

#include <limits>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each road a paste can take into the field.
struct PasteRoad
{
    const char *name;
    void (*paste)(KeyField &field);
};

const PasteRoad kRoads[] = {
    {"CtrlV",
     [](KeyField &field) {
         QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
     }},
    {"ShiftInsert",
     [](KeyField &field) {
         QTest::keyClick(&field, Qt::Key_Insert, Qt::ShiftModifier);
     }},
    {"EditMenuPaste",
     [](KeyField &field) {
         QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), field.mapToGlobal(QPoint(5, 5)));
         QApplication::sendEvent(&field, &event);
         QMenu *menu = field.findChild<QMenu *>();
         ASSERT_NE(menu, nullptr) << "no edit menu";
         auto *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
         ASSERT_NE(paste, nullptr) << "no Paste in the edit menu";
         paste->trigger();
         menu->close();
         delete menu;
     }},
};

struct PastedText
{
    const char *name;
    const char *clipboard;
    const char *kept;
};

const PastedText kTexts[] = {
    {"OneLine", "42", "42"},   {"TrailingLf", "42\n", "42"},  {"TrailingCrLf", "42\r\n", "42"},
    {"LfInside", "4\n2", "4"}, {"LoneCrInside", "4\r2", "4"}, {"BreakFirst", "\n42", ""},
};

class KeyFieldPaste : public testing::TestWithParam<std::tuple<PasteRoad, PastedText>>
{
protected:
    void SetUp() override
    {
        field.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
        field.setFocus();
    }

    KeyField field;
};

TEST_P(KeyFieldPaste, TakesTheTextUpToItsFirstLineBreak)
{
    const auto &[road, text] = GetParam();
    field.setText(QStringLiteral("ab"));
    field.setCursorPosition(1);
    QApplication::clipboard()->setText(QString::fromLatin1(text.clipboard));
    road.paste(field);
    EXPECT_EQ(field.text(), QStringLiteral("a") + QString::fromLatin1(text.kept) + QStringLiteral("b"));
    EXPECT_EQ(field.cursorPosition(), 1 + static_cast<int>(std::strlen(text.kept)));
}

INSTANTIATE_TEST_SUITE_P(RoadsAndTexts, KeyFieldPaste,
                         testing::Combine(testing::ValuesIn(kRoads), testing::ValuesIn(kTexts)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                 + std::get<1>(info.param).name;
                         });

TEST(KeyFieldPasteOver, TheSelectionIsReplacedByTheFirstLine)
{
    KeyField field;
    field.setText(QStringLiteral("123"));
    field.selectAll();
    QApplication::clipboard()->setText(QStringLiteral("7\r\n8"));
    field.paste();
    EXPECT_EQ(field.text(), QStringLiteral("7"));
}

// A text dragged onto the field is refused at every step, and the field keeps its text.
TEST(KeyFieldDrop, TextIsRefused)
{
    KeyField field;
    field.setText(QStringLiteral("7"));
    EXPECT_FALSE(field.acceptDrops());
    QMimeData mime;
    mime.setText(QStringLiteral("42"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&field, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&field, &move);
    EXPECT_FALSE(move.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&field, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(field.text(), QStringLiteral("7"));
}

// Under an address-space limit, in a child of its own: a paste that would need more than is left
// is refused and changes nothing, one that fits is taken, and nothing ends the process.
TEST(KeyFieldUnderAMemoryLimit, APasteThatCannotGetItsMemoryChangesNothing)
{
    if (kAddressSanitized)
        GTEST_SKIP() << "an address-space limit leaves no room for the sanitizer's shadow memory";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KeyField field;
        field.setText(QStringLiteral("7"));
        field.setCursorPosition(1);
        const QString huge(64 << 20, QLatin1Char('1'));
        const QString small(1024, QLatin1Char('2'));
        // Room for the small paste, far too little for the huge one.
        const rlim_t limit = MappedBytes() + (rlim_t(512) << 20);
        const rlimit space {limit, limit};
        if (::setrlimit(RLIMIT_AS, &space) != 0)
            ::_exit(10);
        QApplication::clipboard()->setText(huge);
        QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
        if (field.text() != QStringLiteral("7"))
            ::_exit(1);
        QApplication::clipboard()->setText(small);
        QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
        if (field.text() != QStringLiteral("7") + small)
            ::_exit(2);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the huge paste changed the field; 2: the small one was refused";
}

// With little memory left on the system (as it says, whatever address space overcommit would
// hand out), an edit whose memory is not there is refused by each road and changes nothing, and
// one that fits is taken.
struct MemoryLeftRow
{
    const char *name;
    std::uint64_t left; // bytes the system says it has left
    void (*edit)(KeyField &field);
    bool taken;
};

void pasteOf(KeyField &field, qsizetype length)
{
    QApplication::clipboard()->setText(QString(length, QLatin1Char('2')));
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
}

const MemoryLeftRow kMemoryLeftRows[] = {
    {"PasteOfAMebibyteWithAMebibyteLeft", 1 << 20, [](KeyField &f) { pasteOf(f, 1 << 20); }, false},
    {"PasteOfAKibibyteWithAMebibyteLeft", 1 << 20, [](KeyField &f) { pasteOf(f, 1 << 10); }, true},
    {"KeystrokeWithNothingLeft", 0, [](KeyField &f) { QTest::keyClick(&f, Qt::Key_2); }, false},
    {"InputMethodCommitWithNothingLeft", 0,
     [](KeyField &f) {
         QInputMethodEvent commit;
         commit.setCommitString(QStringLiteral("2"));
         QApplication::sendEvent(&f, &commit);
     },
     false},
};

class KeyFieldWithLittleMemoryLeft : public testing::TestWithParam<MemoryLeftRow>
{
};

TEST_P(KeyFieldWithLittleMemoryLeft, TakesOnlyAnEditWhoseMemoryIsThere)
{
    const MemoryLeftRow &row = GetParam();
    KeyField field;
    field.setText(QStringLiteral("7"));
    field.setCursorPosition(1);
    field.setFocus();
    const ScopedMemoryLeft left(row.left);
    row.edit(field);
    if (row.taken)
        EXPECT_GT(field.text().size(), 1) << "an edit that fits was refused";
    else
        EXPECT_EQ(field.text(), QStringLiteral("7")) << "an edit without its memory changed the field";
}

INSTANTIATE_TEST_SUITE_P(Rows, KeyFieldWithLittleMemoryLeft, testing::ValuesIn(kMemoryLeftRows), RowName());

// ---- editing by keyboard and mouse, as the desktop's line edit does ----

// A shown field with the focus, holding `text` with the caret at `caret`.
class ShownKeyField : public testing::Test
{
protected:
    void SetUp() override
    {
        field.setMaxLength(std::numeric_limits<int>::max()); // as the window's layout has it
        field.resize(61, 21);
        field.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
        field.setFocus();
    }

    void holding(const char *text, int caret)
    {
        field.setText(QString::fromLatin1(text));
        field.setCursorPosition(caret);
    }

    KeyField field;
};

struct KeyEditRow
{
    const char *name;
    const char *text;
    int caret;
    void (*keys)(KeyField &field);
    const char *expected;
    int expectedCaret;
};

void key(KeyField &f, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(&f, k, mods);
}

const KeyEditRow kKeyEdits[] = {
    {"TypingInsertsAtTheCaret", "ac", 1, [](KeyField &f) { QTest::keyClicks(&f, "b"); }, "abc", 2},
    {"BackspaceRemovesBeforeTheCaret", "abc", 2, [](KeyField &f) { key(f, Qt::Key_Backspace); }, "ac", 1},
    {"DeleteRemovesAfterTheCaret", "abc", 1, [](KeyField &f) { key(f, Qt::Key_Delete); }, "ac", 1},
    {"TypingReplacesTheSelection", "abc", 0,
     [](KeyField &f) {
         f.selectAll();
         QTest::keyClicks(&f, "9");
     },
     "9", 1},
    {"ShiftArrowsSelectAndTypingReplacesThat", "abcd", 1,
     [](KeyField &f) {
         key(f, Qt::Key_Right, Qt::ShiftModifier);
         key(f, Qt::Key_Right, Qt::ShiftModifier);
         QTest::keyClicks(&f, "x");
     },
     "axd", 2},
    {"HomeThenTyping", "bc", 2,
     [](KeyField &f) {
         key(f, Qt::Key_Home);
         QTest::keyClicks(&f, "a");
     },
     "abc", 1},
    {"EndAfterLeftGoesBackToTheEnd", "abc", 1,
     [](KeyField &f) {
         key(f, Qt::Key_Left);
         key(f, Qt::Key_End);
     },
     "abc", 3},
    {"CtrlRightGoesOverAWordAndTheSpacesAfterIt", "ab  cd", 0,
     [](KeyField &f) { key(f, Qt::Key_Right, Qt::ControlModifier); }, "ab  cd", 4},
    {"CtrlLeftGoesBackToTheWordsStart", "ab cd", 5,
     [](KeyField &f) { key(f, Qt::Key_Left, Qt::ControlModifier); }, "ab cd", 3},
    {"CtrlBackspaceRemovesTheWordBefore", "ab cd", 5,
     [](KeyField &f) { key(f, Qt::Key_Backspace, Qt::ControlModifier); }, "ab ", 3},
    {"UndoTakesBackTheTypedRun", "", 0,
     [](KeyField &f) {
         QTest::keyClicks(&f, "12");
         key(f, Qt::Key_Z, Qt::ControlModifier);
     },
     "", 0},
    {"RedoPutsTheRunBack", "", 0,
     [](KeyField &f) {
         QTest::keyClicks(&f, "12");
         key(f, Qt::Key_Z, Qt::ControlModifier);
         key(f, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
     },
     "12", 2},
    {"UndoOfAPasteBringsBackWhatItReplaced", "123", 0,
     [](KeyField &f) {
         f.selectAll();
         QApplication::clipboard()->setText(QStringLiteral("7\r\n8"));
         key(f, Qt::Key_V, Qt::ControlModifier);
         key(f, Qt::Key_Z, Qt::ControlModifier);
     },
     "123", 3},
    {"CutThenPasteMovesTheSelection", "abc", 0,
     [](KeyField &f) {
         f.setSelection(0, 1);
         key(f, Qt::Key_X, Qt::ControlModifier);
         key(f, Qt::Key_End);
         key(f, Qt::Key_V, Qt::ControlModifier);
     },
     "bca", 3},
    {"NothingPastTheLengthLimit", "abc", 3,
     [](KeyField &f) {
         f.setMaxLength(3);
         QTest::keyClicks(&f, "d");
     },
     "abc", 3},
};

class KeyFieldKeys : public ShownKeyField, public testing::WithParamInterface<KeyEditRow>
{
};

TEST_P(KeyFieldKeys, EditAsTheDesktopsLineEditDoes)
{
    const KeyEditRow &row = GetParam();
    holding(row.text, row.caret);
    row.keys(field);
    EXPECT_EQ(field.text(), QString::fromLatin1(row.expected));
    EXPECT_EQ(field.cursorPosition(), row.expectedCaret);
}

INSTANTIATE_TEST_SUITE_P(Rows, KeyFieldKeys, testing::ValuesIn(kKeyEdits), RowName());

// Enter, Esc, Tab, Up and Down go on to the window, and change nothing in the field.
struct LeftKeyRow
{
    const char *name;
    Qt::Key key;
};

const LeftKeyRow kLeftKeys[] = {
    {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}, {"Escape", Qt::Key_Escape},
    {"Tab", Qt::Key_Tab},       {"Up", Qt::Key_Up},       {"Down", Qt::Key_Down},
};

class KeyFieldLeftKeys : public ShownKeyField, public testing::WithParamInterface<LeftKeyRow>
{
};

TEST_P(KeyFieldLeftKeys, AreNotKept)
{
    holding("12", 1);
    QKeyEvent press(QEvent::KeyPress, GetParam().key, Qt::NoModifier);
    QApplication::sendEvent(&field, &press);
    EXPECT_FALSE(press.isAccepted());
    EXPECT_EQ(field.text(), QStringLiteral("12"));
    EXPECT_EQ(field.cursorPosition(), 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyFieldLeftKeys, testing::ValuesIn(kLeftKeys), RowName());

// A key far longer than the field shows: the caret stays in sight wherever it goes, a click lands
// on the character shown under it, and a double click takes the word there.
TEST_F(ShownKeyField, TheViewFollowsTheCaretAlongALongKey)
{
    const int length = 100000;
    field.setText(QString(length, u'7') + QStringLiteral(" ab"));
    key(field, Qt::Key_End);
    const QRect inside = field.rect();
    EXPECT_TRUE(inside.contains(field.cursorRect().center())) << "the caret at the end is out of sight";
    // Just right of the left edge stands a character near the end, not the first one.
    QTest::mouseClick(&field, Qt::LeftButton, Qt::NoModifier, QPoint(5, inside.height() / 2));
    EXPECT_GT(field.cursorPosition(), length - 30);
    EXPECT_FALSE(field.hasSelectedText()) << "a click only places the caret";
    QTest::mouseDClick(&field, Qt::LeftButton, Qt::NoModifier, field.characterRectangle(length + 2).center());
    EXPECT_EQ(field.selectedText(), QStringLiteral("ab"));
    key(field, Qt::Key_Home);
    EXPECT_TRUE(inside.contains(field.cursorRect().center())) << "the caret at the start is out of sight";
    EXPECT_EQ(field.cursorPositionAt(QPoint(5, inside.height() / 2)), 0);
}

// The selection lives only while the field has the focus, as the desktop's line edit keeps it; the
// keyboard brings the focus with the whole text selected, the mouse with nothing selected.
TEST(KeyFieldFocus, TheSelectionIsDroppedWhenTheFocusLeaves)
{
    QWidget window;
    auto *field = new KeyField(&window);
    auto *other = new QLineEdit(&window);
    other->move(0, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setText(QStringLiteral("123"));
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    other->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(field->hasSelectedText());
    field->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(field->hasSelectedText()) << "the mouse selects nothing";
    other->setFocus(Qt::TabFocusReason);
    field->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(field->selectedText(), QStringLiteral("123")) << "the keyboard selects the whole text";
}

// ---- over the accessibility bus ----

QAccessibleInterface *accessibleOf(KeyField &field)
{
    return QAccessible::queryAccessibleInterface(&field);
}

// A screen reader's edits: a text set or inserted keeps its first line, as a paste does.
struct BusEdit
{
    const char *name;
    void (*edit)(QAccessibleInterface &field);
    const char *expected; // the field's text after the edit on "12"
};

const BusEdit kBusEdits[] = {
    {"SetTextKeepsTheFirstLine",
     [](QAccessibleInterface &f) { f.setText(QAccessible::Value, QStringLiteral("34\r\n56")); }, "34"},
    {"SetTextContentsKeepsTheFirstLine",
     [](QAccessibleInterface &f) { f.editableTextInterface()->replaceText(0, 2, QStringLiteral("7\n8")); },
     "7"},
    {"InsertKeepsTheFirstLine",
     [](QAccessibleInterface &f) { f.editableTextInterface()->insertText(1, QStringLiteral("5\r6")); },
     "152"},
    {"InsertOfALineBreakAloneInsertsNothing",
     [](QAccessibleInterface &f) { f.editableTextInterface()->insertText(2, QStringLiteral("\n9")); }, "12"},
    {"DeleteTakesTheRange", [](QAccessibleInterface &f) { f.editableTextInterface()->deleteText(0, 1); },
     "2"},
    {"AnOffsetPastTheEndIsTheEnd",
     [](QAccessibleInterface &f) { f.editableTextInterface()->insertText(9, QStringLiteral("3")); }, "123"},
};

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

class KeyFieldBusEdit : public testing::TestWithParam<BusEdit>
{
};

TEST_P(KeyFieldBusEdit, KeepsOneLine)
{
    KeyField field;
    field.setText(QStringLiteral("12"));
    QAccessibleInterface *access = accessibleOf(field);
    ASSERT_NE(access, nullptr);
    ASSERT_NE(access->editableTextInterface(), nullptr);
    GetParam().edit(*access);
    EXPECT_EQ(field.text(), QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Edits, KeyFieldBusEdit, testing::ValuesIn(kBusEdits), RowName());

// A key of any length: the whole text, or its first kAccessibleTextLimit characters, as a text
// area answers; a word is looked for only around its offset.
TEST(KeyFieldOnTheBus, RepliesAreBounded)
{
    KeyField field;
    field.setMaxLength(std::numeric_limits<int>::max()); // as the window's layout has it
    const int length = static_cast<int>(kAccessibleTextLimit) + 5;
    field.setText(QString(length, u'7'));
    QAccessibleInterface *access = accessibleOf(field);
    ASSERT_NE(access, nullptr);
    QAccessibleTextInterface *text = access->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), length);
    EXPECT_EQ(text->text(0, length).size(), kAccessibleTextLimit);
    EXPECT_EQ(access->text(QAccessible::Value).size(), kAccessibleTextLimit);
    int start = -1;
    int end = -1;
    EXPECT_LE(text->textAtOffset(length / 2, QAccessible::WordBoundary, &start, &end).size(),
              2 * kAccessibleUnitWindow);
    EXPECT_TRUE(start <= length / 2 && length / 2 < end);
    EXPECT_EQ(text->textAtOffset(length / 2, QAccessible::LineBoundary, &start, &end).size(),
              kAccessibleTextLimit);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, length);
}

} // namespace
