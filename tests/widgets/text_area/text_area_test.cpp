#include "frame/text_codec.h"
#include "tests/support/bytes.h"
#include "tests/support/wait.h"
#include "widgets/text_area/text_area.h"
#include "widgets/text_area/text_area_metrics.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// An area in a shown window, with a line edit after it in the focus chain.
class ShownArea : public testing::Test
{
protected:
    void SetUp() override
    {
        window.setObjectName("window");
        auto *layout = new QVBoxLayout(&window);
        area = new TextArea;
        other = new QLineEdit;
        other->setObjectName("other");
        layout->addWidget(area);
        layout->addWidget(other);
        window.resize(300, 200);
        window.show();
        // On a real display the window manager maps the window first, which a machine whose every
        // core is busy can hold up past the default five seconds.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
        area->setFocus();
        (void)QTest::qWaitForWindowActive(&window); // where the platform activates windows
    }

    QWidget window;
    TextArea *area = nullptr;
    QLineEdit *other = nullptr;
};

// ---- whole-text reading and writing ----

struct RoundTripRow
{
    const char *name;
    std::string bytes;
};

void PrintTo(const RoundTripRow &row, std::ostream *os)
{
    *os << row.name;
}

const RoundTripRow kRoundTrips[] = {
    {"EveryByteFrom0To255", everyByte()}, {"LoneCr", bytes({'a', 13, 'b'})},
    {"LoneLf", bytes({'a', 10, 'b'})},    {"CrCrLf", bytes({'a', 13, 13, 10, 'b'})},
    {"LfCr", bytes({'a', 10, 13, 'b'})},  {"NoBreakSpaceAndLineSeparatorBytes", bytes({0xA0, 0x85, 0xAD})},
};

class RoundTrip : public testing::TestWithParam<RoundTripRow>
{
};

TEST_P(RoundTrip, SetTextThenTextGivesTheSameBytes)
{
    TextArea area;
    area.setText(GetParam().bytes);
    EXPECT_EQ(area.text(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Bytes, RoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const auto &info) { return std::string(info.param.name); });

class Replacement : public ShownArea
{
protected:
    void SetUp() override
    {
        ShownArea::SetUp();
        std::string text;
        for (int i = 0; i < 200; ++i)
            text += std::string(300, 'x') + "\r\n";
        area->setText(text);
        // Move caret and view away from the start.
        area->edits().select(5000, 5100);
        area->verticalScrollBar()->setValue(50);
        area->horizontalScrollBar()->setValue(100);
    }
};

TEST_F(Replacement, EqualTextChangesNothingAndSignalsNothing)
{
    QSignalSpy changed(area, &TextArea::textChanged);
    area->setText(area->text());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(area->model().anchor(), 5000);
    EXPECT_EQ(area->model().caret(), 5100);
    EXPECT_EQ(area->verticalScrollBar()->value(), 50);
    EXPECT_EQ(area->horizontalScrollBar()->value(), 100);
}

TEST_F(Replacement, NewTextResetsCaretAndViewAndSignalsOnce)
{
    QSignalSpy changed(area, &TextArea::textChanged);
    area->setText(std::string_view("new\0rest", 8));
    EXPECT_EQ(area->text(), std::string("new\0rest", 8));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(area->model().caret(), 0);
    EXPECT_FALSE(area->model().hasSelection());
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
    EXPECT_EQ(area->horizontalScrollBar()->value(), 0);
}

TEST(TextAreaScrolling, HorizontalRangeReachesTheEndOfTheLongestLine)
{
    TextArea area;
    area.resize(200, 100);
    area.setText("short\r\n" + std::string(5000, 'w') + "\r\nshort");
    const int content = area.horizontalScrollBar()->maximum() + area.viewport()->width();
    area.edits().select(7 + 5000, 7 + 5000); // the end of the long line
    area.view().ensureCaretVisible();
    const QRect caret = area.view().characterRect(7 + 5000);
    EXPECT_GT(content, 5000);
    EXPECT_GE(caret.left(), 0);
    EXPECT_LE(caret.right(), area.viewport()->width());
}

// A line wider than a scroll bar's int range of pixels: its end can still be reached, by the caret
// and by the bar, and positions map back to the bytes under them.
TEST(TextAreaScrolling, ALineWiderThanTheScrollBarsIntRangeScrollsToItsEnd)
{
    TextArea area;
    area.resize(300, 200);
    QFont big = area.font();
    big.setPixelSize(1000); // a few million characters then pass 2^31 pixels
    area.setFont(big);
    constexpr TextArea::Pos kLine = 4'000'000;
    area.setText(std::string(kLine, 'w') + "\r\nshort");
    const int width = area.viewport()->width();
    ASSERT_GT(area.view().characterRect(kLine).left() - area.view().characterRect(0).left(), 0);

    area.edits().select(kLine, kLine);
    area.view().ensureCaretVisible();
    const QRect end = area.view().characterRect(kLine);
    EXPECT_GE(end.left(), 0);
    EXPECT_LE(end.right(), width);
    const QRect last = area.view().characterRect(kLine - 1);
    EXPECT_EQ(area.view().positionAt(last.center()), kLine - 1);

    // The range fits the line once the line is measured, a part at a time from the event loop.
    QScrollBar *h = area.horizontalScrollBar();
    const auto lastAtMaximum = [&] {
        h->setValue(h->maximum());
        return area.view().characterRect(kLine - 1);
    };
    EXPECT_TRUE(WaitUntil([&] { return lastAtMaximum().left() >= width - 2 * last.width() - 4; }))
        << "the range runs on past the line";
    EXPECT_LE(lastAtMaximum().right(), width) << "the last character is cut off at the end of the range";

    area.edits().select(0, 0);
    area.view().ensureCaretVisible();
    EXPECT_EQ(h->value(), 0);
    EXPECT_EQ(area.view().positionAt(area.view().characterRect(0).center()), 0);
}

// The horizontal range follows the widest line, however its text came in: at the range's end the
// last character of that line stands at the right edge of the view, neither cut off nor scrolled
// out of it, and it is the range a fresh area holding the same text has.
struct ScrollRangeRow
{
    const char *name;
    void (*enter)(TextArea &area);
};

void PrintTo(const ScrollRangeRow &row, std::ostream *os)
{
    *os << row.name;
}

const ScrollRangeRow kScrollRanges[] = {
    {"Pasting200Characters",
     [](TextArea &area) {
         QGuiApplication::clipboard()->setText(QString(200, QLatin1Char('w')));
         QTest::keyClick(&area, Qt::Key_V, Qt::ControlModifier);
     }},
    {"Typing80AtTheEnd",
     [](TextArea &area) {
         QTest::keyClicks(&area, QString(80, QLatin1Char('x')));
     }},
    {"Typing80ThenOneAtHome",
     [](TextArea &area) {
         QTest::keyClicks(&area, QString(80, QLatin1Char('x')));
         QTest::keyClick(&area, Qt::Key_Home);
         QTest::keyClick(&area, Qt::Key_Y);
     }},
    {"TypingAtHomeOfAPastedLine",
     [](TextArea &area) {
         QGuiApplication::clipboard()->setText(QString(200, QLatin1Char('w')));
         QTest::keyClick(&area, Qt::Key_V, Qt::ControlModifier);
         QTest::keyClick(&area, Qt::Key_Home);
         QTest::keyClicks(&area, QStringLiteral("yy"));
     }},
    {"TypingAtHomeOfALineTooLongToMeasureAfterEachEdit",
     [](TextArea &area) {
         area.setText(std::string(300000, 'w')); // more than is measured whole after an edit
         QCoreApplication::processEvents(); // measured from the event loop
         QTest::keyClick(&area, Qt::Key_Home);
         QTest::keyClicks(&area, QStringLiteral("yyyy"));
     }},
};

class ScrollRange : public ShownArea, public testing::WithParamInterface<ScrollRangeRow>
{
};

TEST_P(ScrollRange, IsTheWidestLineWhicheverWayItCameIn)
{
    area->setFocus();
    GetParam().enter(*area);
    QScrollBar *h = area->horizontalScrollBar();
    const std::string text = area->text();
    const auto end = static_cast<TextArea::Pos>(text.size());

    TextArea fresh(&window);
    fresh.resize(area->QWidget::size());
    fresh.show();
    fresh.setText(text);
    QCoreApplication::processEvents();
    EXPECT_EQ(h->maximum(), fresh.horizontalScrollBar()->maximum());

    h->setValue(h->maximum());
    const QRect last = area->view().characterRect(end - 1);
    const int width = area->viewport()->width();
    EXPECT_LE(last.right(), width) << "the last character is cut off at the end of the range";
    EXPECT_GE(last.left(), width - 2 * last.width() - 4) << "the range runs on past the line";
}

INSTANTIATE_TEST_SUITE_P(Entries, ScrollRange, testing::ValuesIn(kScrollRanges),
                         [](const auto &info) { return std::string(info.param.name); });

// Typed one character at a time, the line's range is never more than its width at any step: the
// caret's jumps to keep itself in view, every few characters, do not widen it.
TEST_F(ShownArea, TypingAtTheEndNeverWidensTheRangeBeyondTheLine)
{
    area->setFocus();
    QScrollBar *h = area->horizontalScrollBar();
    TextArea fresh(&window);
    fresh.resize(area->QWidget::size());
    fresh.show();
    for (int typed = 1; typed <= 80; ++typed) {
        QTest::keyClick(area, Qt::Key_X);
        fresh.setText(area->text());
        ASSERT_EQ(h->maximum(), fresh.horizontalScrollBar()->maximum()) << "after " << typed << " characters";
    }
}

// A large text is measured piece by piece after a replacement; meanwhile the horizontal range is
// never too short for its longest line, and once every line is measured it fits that line.
struct LargeTextRow
{
    const char *name;
    std::size_t shortLinesBytes; // "ab" lines before the long one
    std::size_t longLine; // bytes of the long line
};

void PrintTo(const LargeTextRow &row, std::ostream *os)
{
    *os << row.name;
}

const LargeTextRow kLargeTexts[] = {
    {"ManyShortLinesThenALongOne", 6u << 20, 3000},
    {"OneLineLongerThanAPiece", 0, 6u << 20},
};

class LargeText : public testing::TestWithParam<LargeTextRow>
{
};

TEST_P(LargeText, RangeIsNeverTooShortWhileItIsMeasured)
{
    TextArea area;
    area.resize(200, 100);
    std::string text;
    while (text.size() < GetParam().shortLinesBytes)
        text += "ab\r\n";
    const auto longStart = static_cast<TextArea::Pos>(text.size());
    text += std::string(GetParam().longLine, 'w') + "\r\nend";
    const TextArea::Pos longEnd = longStart + static_cast<TextArea::Pos>(GetParam().longLine);
    QScrollBar *h = area.horizontalScrollBar();
    // The x of the long line's end in the content, from its distance to the line's start.
    auto longLineWidth = [&] {
        return area.view().characterRect(longEnd).left() - area.view().characterRect(longStart).left();
    };
    auto content = [&] {
        return h->maximum() + area.viewport()->width();
    };

    area.setText(text);
    const int width = longLineWidth();
    ASSERT_GT(width, static_cast<int>(GetParam().longLine));
    EXPECT_GE(content(), width) << "right after the replacement";

    // An edit at the start while measuring goes on moves every line down by two.
    area.edits().select(0, 0);
    area.edits().replaceSelection("\r\n\r\n");
    EXPECT_GE(content(), width) << "after an edit while measuring";

    EXPECT_TRUE(WaitUntil([&] { return content() < width + 50; })) << content() << " for a line of " << width;
    EXPECT_GE(content(), width) << "once measured";
}

// The same text inserted into a small one, as a paste or a drop inserts it.
TEST_P(LargeText, AnInsertionIsNeverTooShortWhileItIsMeasured)
{
    TextArea area;
    area.resize(200, 100);
    area.setText("<>");
    std::string text;
    while (text.size() < GetParam().shortLinesBytes)
        text += "ab\r\n";
    const auto longStart = static_cast<TextArea::Pos>(text.size()) + 1;
    text += std::string(GetParam().longLine, 'w') + "\r\nend";
    const TextArea::Pos longEnd = longStart + static_cast<TextArea::Pos>(GetParam().longLine);
    QScrollBar *h = area.horizontalScrollBar();
    auto content = [&] {
        return h->maximum() + area.viewport()->width();
    };

    area.edits().select(1, 1);
    area.edits().replaceSelection(text);
    const int width = area.view().characterRect(longEnd).left() - area.view().characterRect(longStart).left();
    ASSERT_GT(width, static_cast<int>(GetParam().longLine));
    EXPECT_GE(content(), width) << "right after the insertion";

    EXPECT_TRUE(WaitUntil([&] { return content() < width + 50; })) << content() << " for a line of " << width;
    EXPECT_GE(content(), width) << "once measured";
}

INSTANTIATE_TEST_SUITE_P(Shapes, LargeText, testing::ValuesIn(kLargeTexts),
                         [](const auto &info) { return std::string(info.param.name); });

// Once a large text is measured, the range fits its widest line exactly, wherever tabs and the
// editing gap stand among the lines measured before and in it.
struct WidestLineRow
{
    const char *name;
    std::string before; // the line just before the widest one
    std::string widest;
    bool editBefore; // a character typed into a line a little before the widest, right after the load
};

void PrintTo(const WidestLineRow &row, std::ostream *os)
{
    *os << row.name;
}

const WidestLineRow kWidestLines[] = {
    // Each "x" stands before a tab stop: summing advances as if the tab were a character gives a
    // line wider by all of them.
    {"TabsInTheWidestLine", "ab",
     [] {
         std::string line;
         for (int i = 0; i < 30; ++i)
             line += "x\t";
         return line + "w";
     }(),
     false},
    {"TabInTheLineBefore", "a\tb", std::string(400, 'w'), false},
    {"GapBeforeTheWidestLine", "ab", std::string(400, 'w'), true},
    {"MarksAndHighBytes", "ab", std::string(150, '\x01') + std::string(150, '\xC9'), false},
};

class WidestLine : public ShownArea, public testing::WithParamInterface<WidestLineRow>
{
};

TEST_P(WidestLine, FitsTheRangeOnceMeasured)
{
    const WidestLineRow &row = GetParam();
    // Past what is measured at once, so that the widest line is measured from the event loop.
    std::string text;
    while (text.size() < 390'000)
        text += "ab\r\n";
    const auto editAt = static_cast<TextArea::Pos>(text.size() - 40);
    text += row.before + "\r\n";
    const auto widestStart = static_cast<TextArea::Pos>(text.size());
    text += row.widest + "\r\n";
    while (text.size() < 420'000)
        text += "ab\r\n";
    area->setText(text);
    TextArea::Pos widestEnd = widestStart + static_cast<TextArea::Pos>(row.widest.size());
    if (row.editBefore) {
        area->edits().select(editAt, editAt);
        area->edits().replaceSelection("z");
        ++widestEnd;
    }

    QScrollBar *h = area->horizontalScrollBar();
    const int width = area->viewport()->width();
    auto last = [&] {
        h->setValue(h->maximum());
        return area->view().characterRect(widestEnd - 1);
    };
    auto fits = [&] {
        const QRect r = last();
        return r.right() <= width && r.left() >= width - 2 * r.width() - 4;
    };
    EXPECT_TRUE(WaitUntil(fits));
    const QRect r = last();
    EXPECT_LE(r.right(), width) << "the last character is cut off at the end of the range";
    EXPECT_GE(r.left(), width - 2 * r.width() - 4) << "the range runs on past the line";
}

INSTANTIATE_TEST_SUITE_P(Lines, WidestLine, testing::ValuesIn(kWidestLines),
                         [](const auto &info) { return std::string(info.param.name); });

// A run's width is the sum of its bytes' advances, whatever its length and bytes.
TEST(ByteMetricsRun, IsTheSumOfTheBytesAdvances)
{
    std::string every;
    for (int b = 0; b < 256; ++b) {
        if (b != '\t')
            every.push_back(static_cast<char>(b));
    }
    QFont fractional;
    fractional.setPointSizeF(10.3);
    for (const QFont &font : {QFont(), fractional}) {
        const ByteMetrics metrics(font);
        // Every length around a word of eight bytes, and every byte value at every place in it.
        for (std::size_t length = 0; length <= 2 * 8 + 1; ++length) {
            for (std::size_t from = 0; from + length <= every.size(); from += 7) {
                qreal expected = 3.5;
                for (std::size_t i = 0; i < length; ++i)
                    expected = metrics.next(expected, static_cast<unsigned char>(every[from + i]));
                EXPECT_DOUBLE_EQ(metrics.next(3.5, every.data() + from, length), expected)
                    << length << " bytes from " << from;
            }
        }
        qreal expected = 0;
        for (char b : every)
            expected = metrics.next(expected, static_cast<unsigned char>(b));
        EXPECT_DOUBLE_EQ(metrics.next(0, every.data(), every.size()), expected) << "every byte";
    }
}

// Long lines are laid out from cached checkpoints; after edits the layout must be the one a fresh
// area gives the same text, and a click on a character must land on it.
TEST(TextAreaLayout, LongLineAfterEditsMatchesAFreshLayout)
{
    // Past the size up to which every edit measures the whole text afresh.
    std::string line;
    for (int i = 0; i < 150000; ++i)
        line += i % 89 == 0 ? "\x01" : "iw"; // no tab: a later tab stop would absorb the shift
    TextArea edited;
    edited.resize(300, 100);
    edited.setText("top\r\n" + line + "\r\nend");
    const TextArea::Pos far = 5 + 290000;
    edited.edits().select(far, far);
    edited.view().ensureCaretVisible(); // fills the checkpoints up to the far end
    edited.edits().select(20, 20);
    edited.edits().replaceSelection("\tWW"); // shifts everything after it, tab stops included
    edited.edits().select(far, far);
    edited.view().ensureCaretVisible();

    TextArea fresh;
    fresh.resize(300, 100);
    fresh.setText(edited.text());
    fresh.horizontalScrollBar()->setValue(edited.horizontalScrollBar()->value());
    fresh.verticalScrollBar()->setValue(edited.verticalScrollBar()->value());
    for (TextArea::Pos p = far - 40; p < far + 40; ++p) {
        ASSERT_EQ(edited.view().characterRect(p), fresh.view().characterRect(p)) << p;
        const QRect r = edited.view().characterRect(p);
        if (r.width() > 2 && r.left() >= 0 && r.right() < edited.viewport()->width()) {
            ASSERT_EQ(edited.view().positionAt(r.center()), p) << p;
        }
    }
}

// ---- keys on a shown area ----

struct KeyRow
{
    const char *name;
    std::string text;
    TextArea::Pos caret;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    std::string expected;
    TextArea::Pos expectedCaret;
};

void PrintTo(const KeyRow &row, std::ostream *os)
{
    *os << row.name;
}

const KeyRow kKeys[] = {
    {"EnterInsertsCrLf", "ab", 1, {{Qt::Key_Return, Qt::NoModifier}}, "a\r\nb", 3},
    {"ShiftEnterInsertsCrLf", "ab", 1, {{Qt::Key_Return, Qt::ShiftModifier}}, "a\r\nb", 3},
    {"CtrlEnterInsertsCrLf", "ab", 1, {{Qt::Key_Enter, Qt::ControlModifier}}, "a\r\nb", 3},
    {"EscChangesNothing", "ab", 1, {{Qt::Key_Escape, Qt::NoModifier}}, "ab", 1},
    {"BackspaceRemovesCrLfAsOne", "a\r\nb", 3, {{Qt::Key_Backspace, Qt::NoModifier}}, "ab", 1},
    {"DeleteRemovesCrLfAsOne", "a\r\nb", 1, {{Qt::Key_Delete, Qt::NoModifier}}, "ab", 1},
    {"BackspaceRemovesLoneLfAlone",
     bytes({'a', 13, 13, 10}),
     4,
     {{Qt::Key_Backspace, Qt::NoModifier}},
     bytes({'a', 13}),
     2},
    {"RightStepsOverCrLf",
     "a\r\nb",
     1,
     {{Qt::Key_Right, Qt::NoModifier}, {Qt::Key_X, Qt::NoModifier}},
     "a\r\nxb",
     4},
    {"DownKeepsTheColumn",
     "abc\r\nabc",
     2,
     {{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_X, Qt::NoModifier}},
     "abc\r\nabxc",
     8},
    {"CtrlEndThenShiftHomeSelectsTheLastLine",
     "ab\r\ncd",
     0,
     {{Qt::Key_End, Qt::ControlModifier},
      {Qt::Key_Home, Qt::ShiftModifier},
      {Qt::Key_Delete, Qt::NoModifier}},
     "ab\r\n",
     4},
    {"CtrlBackspaceDeletesTheWord", "one two", 7, {{Qt::Key_Backspace, Qt::ControlModifier}}, "one ", 4},
    {"CtrlZUndoesTypingAsOneStep",
     "",
     0,
     {{Qt::Key_A, Qt::NoModifier}, {Qt::Key_B, Qt::NoModifier}, {Qt::Key_Z, Qt::ControlModifier}},
     "",
     0},
    {"CtrlYRedoes",
     "",
     0,
     {{Qt::Key_A, Qt::NoModifier}, {Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_Y, Qt::ControlModifier}},
     "a",
     1},
    {"CtrlShiftZRedoes",
     "",
     0,
     {{Qt::Key_A, Qt::NoModifier},
      {Qt::Key_Z, Qt::ControlModifier},
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}},
     "a",
     1},
    {"CtrlASelectsAllForTyping",
     "abc",
     1,
     {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Q, Qt::NoModifier}},
     "q",
     1},
};

class Keys : public ShownArea, public testing::WithParamInterface<KeyRow>
{
};

TEST_P(Keys, EditAsExpected)
{
    const KeyRow &row = GetParam();
    area->setText(row.text);
    area->edits().select(row.caret, row.caret);
    for (const auto &[key, mods] : row.keys)
        QTest::keyClick(area, key, mods);
    EXPECT_EQ(area->text(), row.expected);
    EXPECT_EQ(area->model().caret(), row.expectedCaret);
    EXPECT_TRUE(area->hasFocus());
}

INSTANTIATE_TEST_SUITE_P(Keys, Keys, testing::ValuesIn(kKeys),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ShownArea, TabLeavesTheAreaAndTypesNothing)
{
    area->setText("ab");
    QTest::keyClick(area, Qt::Key_Tab);
    EXPECT_EQ(area->text(), "ab");
    EXPECT_TRUE(other->hasFocus());
    QTest::keyClick(other, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(area->hasFocus());
    EXPECT_FALSE(area->model().hasSelection()); // entering by keyboard selects nothing
}

TEST_F(ShownArea, TheAreaKeepsEnterEscAndArrows)
{
    for (Qt::Key key :
         {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(area, &press);
        EXPECT_TRUE(press.isAccepted()) << key;
    }
}

TEST_F(ShownArea, TypedCharactersBecomeWindows1252AndTheRestQuestionMarks)
{
    area->setText("");
    // What a keyboard layout delivers for each key: the character as the event's text.
    const QString typed = QString::fromUtf8("é€中");
    for (QChar c : typed) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(area, &press);
    }
    EXPECT_EQ(area->text(), bytes({0xE9, 0x80, '?'}));
}

TEST_F(ShownArea, ReadOnlyAreaMovesAndSelectsButDoesNotChange)
{
    area->setText("abc");
    area->edits().setReadOnly(true);
    QTest::keyClick(area, Qt::Key_X);
    QTest::keyClick(area, Qt::Key_Return);
    QTest::keyClick(area, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(area->text(), "abc");
    EXPECT_EQ(area->model().selectedText(), "a");
}

// ---- input method ----

TEST_F(ShownArea, DeadKeyCommitInsertsTheComposedCharacter)
{
    area->setText("ao");
    area->edits().select(1, 1);
    QSignalSpy changed(area, &TextArea::textChanged);
    QInputMethodEvent preedit(QStringLiteral("~"), {});
    QApplication::sendEvent(area, &preedit);
    EXPECT_EQ(area->text(), "ao");
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("ã"));
    QApplication::sendEvent(area, &commit);
    EXPECT_EQ(area->text(), bytes({'a', 0xE3, 'o'}));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(area->inputMethodQuery(Qt::ImSurroundingText).toString(), QString::fromUtf8("aão"));
    EXPECT_EQ(area->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
}

// ---- clipboard ----

TEST_F(ShownArea, CopyAndPasteCarryTheExactBytesBetweenAreas)
{
    TextArea second(&window);
    const std::string cipher = bytes({'a', 13, 'b', 10, 0x81, 0x7F, 13, 13, 10, 0xFF});
    area->setText(cipher);
    area->setFocus();
    QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
    second.show();
    second.setFocus();
    QTest::keyClick(&second, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(second.text(), cipher);
    QTest::keyClick(&second, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(second.text(), cipher + cipher);
}

// A copy is a snapshot that shares the area's bytes: whatever either area does after a copy and a
// paste, the clipboard gives what was copied and the other area keeps what it held. Each row copies
// (or cuts) in the first area and pastes into one of the two; then edits run in both, in turn.
struct CopyRoadRow
{
    const char *name;
    std::string first; // the first area's text; the second holds kSecondText
    TextArea::Pos from; // the range copied in the first area
    TextArea::Pos to;
    bool cut;
    bool intoFirst; // pasted into the first area, else into the second
    TextArea::Pos pasteAt; // the caret before the paste (never inside a CR LF), or -1: the selection stays
    TextArea::Pos typedAtBefore; // -1, or a position typed at before the copy (moves the gap there)
};

void PrintTo(const CopyRoadRow &row, std::ostream *os)
{
    *os << row.name;
}

std::string everyByteInLines(std::size_t size)
{
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(i * 31 % 256);
    for (std::size_t i = 60; i + 1 < size; i += 62) {
        text[i] = '\r';
        text[i + 1] = '\n';
    }
    return text;
}

const std::string kSecondText = bytes({'s', 0, 13, 10, 0xFF, 13, 't'});
const std::string kBigFirst = everyByteInLines(40000);
constexpr TextArea::Pos kBig = 40000;

const CopyRoadRow kCopyRoads[] = {
    {"APartIntoTheEmptyOther", bytes({'<', 0, 13, 10, 'a', 13, 'b', 10, 0x7F, 0x81, '>'}), 1, 10, false,
     false, 0, -1},
    {"AllIntoTheMiddleOfTheOther", kBigFirst, 0, kBig, false, false, 4, -1},
    {"AllIntoItselfAtTheEnd", kBigFirst, 0, kBig, false, true, kBig, -1},
    {"APartIntoItselfOverTheSelection", kBigFirst, 100, 30000, false, true, -1, -1},
    // Into the room the text keeps after a larger text, so that the paste fills the gap in place.
    {"APartIntoItselfFarAfterIt", everyByteInLines(200000), 100, 5000, false, true, 150000, -1},
    {"APartAcrossTheGapIntoTheOther", kBigFirst, 100, 30000, false, false, 7, 20000},
    {"ACutIntoTheOther", kBigFirst, 62, 25000, true, false, 7, -1},
    {"ACutOfAllIntoItself", kBigFirst, 0, kBig, true, true, 0, -1},
};

// Edits run after the copy and the paste, each in one area.
const std::function<void(TextArea &area)> kEditsAfterAPaste[] = {
    [](TextArea &a) {
        a.edits().select(0, 0);
        QTest::keyClick(&a, Qt::Key_Q);
    },
    [](TextArea &a) {
        a.edits().select(a.size(), a.size());
        QTest::keyClick(&a, Qt::Key_Q);
    },
    [](TextArea &a) {
        a.edits().select(a.size() / 2, a.size() / 2);
        QTest::keyClick(&a, Qt::Key_Return);
    },
    [](TextArea &a) { QTest::keyClick(&a, Qt::Key_Backspace); },
    [](TextArea &a) {
        a.edits().select(10, a.size() - 10);
        QTest::keyClick(&a, Qt::Key_Delete);
    },
    [](TextArea &a) { QTest::keyClick(&a, Qt::Key_Z, Qt::ControlModifier); },
    [](TextArea &a) {
        QTest::keyClick(&a, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&a, Qt::Key_Q);
    },
    [](TextArea &a) { QTest::keyClick(&a, Qt::Key_Z, Qt::ControlModifier); },
    [](TextArea &a) { a.setText("a new text"); },
};

class CopyRoad : public ShownArea, public testing::WithParamInterface<CopyRoadRow>
{
};

TEST_P(CopyRoad, EditsAfterACopyAndAPasteChangeNeitherTheClipboardNorTheOtherArea)
{
    const CopyRoadRow &row = GetParam();
    TextArea second(&window);
    second.show();
    area->setText(row.first);
    second.setText(kSecondText);
    std::string first = row.first;
    if (row.typedAtBefore >= 0) {
        area->edits().select(row.typedAtBefore, row.typedAtBefore);
        QTest::keyClick(area, Qt::Key_Q);
        first.insert(static_cast<std::size_t>(row.typedAtBefore), "q");
    }
    const auto from = static_cast<std::size_t>(row.from);
    const auto length = static_cast<std::size_t>(row.to - row.from);
    const std::string copied = first.substr(from, length);
    area->setFocus();
    area->edits().select(row.from, row.to);
    QTest::keyClick(area, row.cut ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier);
    if (row.cut)
        first.erase(from, length);

    TextArea &target = row.intoFirst ? *area : second;
    std::string secondText = kSecondText;
    std::string &pastedInto = row.intoFirst ? first : secondText;
    target.setFocus();
    TextArea::Pos at = row.pasteAt;
    if (at >= 0)
        target.edits().select(at, at);
    else
        at = row.from; // over the selection, which the copy left
    const TextArea::Pos replaced = row.pasteAt >= 0 ? 0 : row.to - row.from;
    QTest::keyClick(&target, Qt::Key_V, Qt::ControlModifier);
    pastedInto.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(replaced), copied);
    ASSERT_EQ(area->text(), first);
    ASSERT_EQ(second.text(), secondText);

    const QString bytesFormat = QString::fromLatin1(TextArea::kBytesMimeType);
    const auto clipboardHolds = [&] {
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        return mime
            && mime->data(bytesFormat) == QByteArray(copied.data(), static_cast<qsizetype>(copied.size()))
            && mime->text() == ToQString(copied);
    };
    int step = 0;
    for (const auto &edit : kEditsAfterAPaste) {
        for (TextArea *edited : {area, &second}) {
            TextArea &other = edited == area ? second : *area;
            const std::string otherBefore = other.text();
            edited->setFocus();
            edit(*edited);
            EXPECT_TRUE(clipboardHolds()) << "after edit " << step;
            EXPECT_EQ(other.text(), otherBefore) << "after edit " << step;
            ++step;
        }
    }
    // And what the clipboard holds still pastes whole.
    second.setText("");
    second.setFocus();
    QTest::keyClick(&second, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(second.text(), copied);
}

INSTANTIATE_TEST_SUITE_P(Roads, CopyRoad, testing::ValuesIn(kCopyRoads),
                         [](const auto &info) { return std::string(info.param.name); });

// A long paste from the other area keeps the copy's snapshot as its undo record: undone and redone
// after the first area wrote over the copied bytes, it gives them back all the same.
TEST_F(ShownArea, APasteRedoneAfterItsSourceChangedGivesTheCopiedBytes)
{
    TextArea second(&window);
    second.show();
    area->setText(kBigFirst);
    second.setText(kSecondText);
    area->edits().select(0, kBig);
    QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
    second.setFocus();
    second.edits().select(2, 2);
    QTest::keyClick(&second, Qt::Key_V, Qt::ControlModifier);
    std::string pasted = kSecondText;
    pasted.insert(2, kBigFirst);
    ASSERT_EQ(second.text(), pasted);

    area->edits().select(kBig, kBig);
    QTest::keyClick(area, Qt::Key_Q); // moves every byte of the first area
    area->edits().selectAll();
    QTest::keyClick(area, Qt::Key_Q);
    for (int round = 0; round < 2; ++round) {
        second.edits().undo();
        EXPECT_EQ(second.text(), kSecondText);
        second.edits().redo();
        EXPECT_EQ(second.text(), pasted);
        area->setText("the first area anew");
    }
}

// A 0 byte is a character like any other: held, copied between areas and given back by undo.
struct ZeroRow
{
    const char *name;
    std::string bytes;
};

void PrintTo(const ZeroRow &row, std::ostream *os)
{
    *os << row.name;
}

const ZeroRow kZeros[] = {
    {"AtStart", bytes({0, 'a', 'b'})},
    {"InTheMiddle", bytes({'a', 0, 'b', 13, 10, 'c'})},
    {"AtTheEnd", bytes({'a', 'b', 0})},
    {"OnlyZeros", bytes({0, 0, 0})},
};

class ZeroBytes : public ShownArea, public testing::WithParamInterface<ZeroRow>
{
};

TEST_P(ZeroBytes, AreHeldCopiedAndUndone)
{
    const std::string &text = GetParam().bytes;
    area->setText(text);
    EXPECT_EQ(area->text(), text);

    TextArea second(&window);
    second.show();
    area->setFocus();
    QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
    second.setFocus();
    QTest::keyClick(&second, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(second.text(), text);

    // Typing over the whole text and undoing it brings every byte back.
    QTest::keyClick(&second, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&second, Qt::Key_X);
    EXPECT_EQ(second.text(), "x");
    QTest::keyClick(&second, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(second.text(), text);

    // Backspace takes a 0 byte away like any other character.
    second.edits().select(second.size(), second.size());
    QTest::keyClick(&second, Qt::Key_Backspace);
    EXPECT_EQ(second.text(), text.substr(0, text.size() - 1));
}

INSTANTIATE_TEST_SUITE_P(Positions, ZeroBytes, testing::ValuesIn(kZeros),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ShownArea, PlainTextFromElsewhereIsConvertedLikeALoadedFile)
{
    auto *mime = new QMimeData;
    mime->setText(QString::fromUtf8("a\nb\rc\r\nç中"));
    QGuiApplication::clipboard()->setMimeData(mime);
    area->setText("");
    QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(area->text(), "a\r\nb\r\nc\r\n" + bytes({0xE7, '?'}));
}

// ---- what another program gets ----
// A selection is offered, not copied: its bytes are read from the area when a program asks, and
// only while the content is as it was; a copy holds its bytes whatever the area does next.

QByteArray asBytes(const std::string &bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// What the area does to its content after it offered or copied a selection.
struct ChangeRow
{
    const char *name;
    std::function<void(std::unique_ptr<TextArea> &area)> change;
};

void PrintTo(const ChangeRow &row, std::ostream *os)
{
    *os << row.name;
}

const ChangeRow kChanges[] = {
    {"TypingElsewhere",
     [](auto &area) {
         area->edits().select(0, 0);
         QTest::keyClick(area.get(), Qt::Key_Q);
     }},
    // The same bytes, in the same places, yet changed and changed back in between.
    {"TypingThenUndo",
     [](auto &area) {
         area->edits().select(area->size(), area->size());
         QTest::keyClick(area.get(), Qt::Key_Q);
         QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
     }},
    {"TypingOverTheSelection",
     [](auto &area) {
         QTest::keyClick(area.get(), Qt::Key_Q);
     }},
    {"DeletingTheSelection",
     [](auto &area) {
         QTest::keyClick(area.get(), Qt::Key_Delete);
     }},
    {"ANewText",
     [](auto &area) {
         area->setText("another text, longer than the first one was");
     }},
    {"TheAreaGone",
     [](auto &area) {
         area.reset();
     }},
};

// Bytes of every kind: a 0, a CR LF, a lone CR and a lone LF, DEL, the undefined 0x81, the euro
// sign's 0x80, a letter with a cedilla. The selection leaves out the first and the last byte.
const std::string kOffered = bytes({'<', 0, 13, 10, 'a', 13, 'b', 10, 0x7F, 0x81, 0x80, 0xE7, '>'});
constexpr TextArea::Pos kOfferedFrom = 1;
constexpr TextArea::Pos kOfferedTo = 12;

class OfferedSelection : public testing::TestWithParam<ChangeRow>
{
protected:
    void SetUp() override
    {
        area = std::make_unique<TextArea>();
        area->show();
        area->setFocus();
        area->setText(kOffered);
        area->edits().select(kOfferedFrom, kOfferedTo);
    }

    std::unique_ptr<TextArea> area;
};

TEST_P(OfferedSelection, GivesTheSelectedBytesUntilTheAreaChangesThenNothing)
{
    const std::string selected = kOffered.substr(kOfferedFrom, kOfferedTo - kOfferedFrom);
    const std::unique_ptr<QMimeData> offer(area->edits().selectionOffer());
    const QString bytesFormat = QString::fromLatin1(TextArea::kBytesMimeType);
    // Asked twice: an offer is read as often as programs ask.
    for (int ask = 0; ask < 2; ++ask) {
        EXPECT_TRUE(offer->hasFormat(bytesFormat));
        ASSERT_TRUE(offer->hasText());
        EXPECT_EQ(offer->data(bytesFormat), asBytes(selected));
        EXPECT_EQ(offer->text(), ToQString(selected));
        EXPECT_EQ(offer->data("text/plain"), ToQString(selected).toUtf8());
    }

    GetParam().change(area);

    EXPECT_TRUE(offer->formats().isEmpty()) << offer->formats().join(' ').toStdString();
    EXPECT_FALSE(offer->hasText());
    EXPECT_TRUE(offer->data(bytesFormat).isEmpty());
    EXPECT_TRUE(offer->text().isEmpty());
}

// Ctrl+C takes the bytes there and then: the clipboard gives them after any change.
TEST_P(OfferedSelection, ACopyKeepsItsBytesWhateverTheAreaDoes)
{
    const std::string selected = kOffered.substr(kOfferedFrom, kOfferedTo - kOfferedFrom);
    QTest::keyClick(area.get(), Qt::Key_C, Qt::ControlModifier);

    GetParam().change(area);

    const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->data(QString::fromLatin1(TextArea::kBytesMimeType)), asBytes(selected));
    EXPECT_EQ(mime->text(), ToQString(selected));
}

INSTANTIATE_TEST_SUITE_P(Changes, OfferedSelection, testing::ValuesIn(kChanges),
                         [](const auto &info) { return std::string(info.param.name); });

// The primary selection and the clipboard read by another X client (xclip). The ctest entry
// e2e.x_selection runs these on a display of their own and sets VELUMO_REQUIRE_X, which turns
// a platform without an X selection into a failure; the headless run skips them.
struct XRead
{
    bool finished = false;
    QByteArray out;
};

// Runs xclip to print `selection` as `target` while this process answers the request.
XRead readWithXclip(const char *selection, const char *target)
{
    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", selection, "-t", target});
    XRead read;
    read.finished = xclip.waitForStarted(5000)
        && WaitUntil([&] { return xclip.state() == QProcess::NotRunning; }, std::chrono::seconds(20));
    if (!read.finished) {
        xclip.kill();
        xclip.waitForFinished(5000);
    }
    read.out = xclip.readAllStandardOutput();
    return read;
}

class XSelection : public ShownArea
{
protected:
    void SetUp() override
    {
        const bool required = qEnvironmentVariableIntValue("VELUMO_REQUIRE_X") == 1;
        if (!QGuiApplication::clipboard()->supportsSelection()) {
            if (required)
                FAIL() << "no X selection on this platform (QT_QPA_PLATFORM="
                       << qgetenv("QT_QPA_PLATFORM").constData() << ")";
            GTEST_SKIP() << "no X selection on this platform; e2e.x_selection runs this test";
        }
        ShownArea::SetUp();
    }
};

TEST_F(XSelection, AnotherProgramGetsExactlyTheSelectedBytesOnlyWhileTheyAreThere)
{
    area->setText(kOffered);
    area->edits().select(kOfferedFrom, kOfferedFrom);
    // Shift+Right steps over the CR LF as one character: ten keys select the eleven bytes.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(area, Qt::Key_Right, Qt::ShiftModifier);
    const std::string selected = kOffered.substr(kOfferedFrom, kOfferedTo - kOfferedFrom);
    ASSERT_EQ(area->model().selectedText(), selected);

    XRead bytes = readWithXclip("primary", TextArea::kBytesMimeType);
    ASSERT_TRUE(bytes.finished);
    EXPECT_EQ(bytes.out, asBytes(selected));
    XRead text = readWithXclip("primary", "UTF8_STRING");
    ASSERT_TRUE(text.finished);
    EXPECT_EQ(text.out, ToQString(selected).toUtf8());

    // Changed elsewhere, the selection's bytes are no longer what was selected: nothing is given.
    area->edits().select(0, 0);
    QTest::keyClick(area, Qt::Key_Q);
    bytes = readWithXclip("primary", TextArea::kBytesMimeType);
    ASSERT_TRUE(bytes.finished);
    EXPECT_EQ(bytes.out, QByteArray());
    text = readWithXclip("primary", "UTF8_STRING");
    ASSERT_TRUE(text.finished);
    EXPECT_EQ(text.out, QByteArray());

    // A new selection is offered afresh, from the text as it is now.
    QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    bytes = readWithXclip("primary", TextArea::kBytesMimeType);
    ASSERT_TRUE(bytes.finished);
    EXPECT_EQ(bytes.out, asBytes("q" + kOffered));
}

TEST_F(XSelection, AnotherProgramGetsACopyAfterTheAreaChanged)
{
    // Large enough for the transfer to go in increments.
    std::string big;
    for (int i = 0; i < 24 * 1024; ++i)
        big += kOffered.substr(0, 11); // never ends between the CR and the LF
    area->setText(big);
    QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_Q); // typed over the whole text

    const XRead bytes = readWithXclip("clipboard", TextArea::kBytesMimeType);
    ASSERT_TRUE(bytes.finished);
    EXPECT_EQ(bytes.out, asBytes(big));
    const XRead text = readWithXclip("clipboard", "UTF8_STRING");
    ASSERT_TRUE(text.finished);
    EXPECT_EQ(text.out, ToQString(big).toUtf8());
}

// Every text target another program may ask for by the UTF-8 names gets the UTF-8 of the copied
// bytes, the 0 byte as one 0 byte, from the selection as from the clipboard.
TEST_F(XSelection, EveryUtf8TextTargetGivesTheUtf8OfTheBytes)
{
    const char *const targets[] = {"UTF8_STRING", "text/plain", "text/plain;charset=utf-8"};
    area->setText(kOffered);
    area->edits().select(kOfferedFrom, kOfferedTo);
    area->edits().offerSelection();
    QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
    const QByteArray utf8 = ToQString(kOffered.substr(kOfferedFrom, kOfferedTo - kOfferedFrom)).toUtf8();
    ASSERT_TRUE(utf8.contains('\0'));
    const XRead offered = readWithXclip("clipboard", "TARGETS");
    ASSERT_TRUE(offered.finished);
    EXPECT_TRUE(offered.out.contains("text/plain;charset=utf-8")) << offered.out.toStdString();
    for (const char *selection : {"primary", "clipboard"}) {
        for (const char *target : targets) {
            const XRead text = readWithXclip(selection, target);
            ASSERT_TRUE(text.finished) << selection << " " << target;
            EXPECT_EQ(text.out, utf8) << selection << " " << target;
        }
    }
}

// The primary selection is read from the area when a program asks. One that reads it in parts
// (a bare xcb client pausing after its first part) gets the bytes selected when it asked, whole,
// though the area is typed over before it reads the rest.
TEST_F(XSelection, AProgramReadingInPartsGetsTheSelectionAsItWasWhenItAsked)
{
    std::string big;
    while (big.size() < 3 * 1024 * 1024)
        big += kOffered.substr(0, 11); // never ends between the CR and the LF
    area->setText(big);
    QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    QProcess reader;
    reader.setReadChannel(QProcess::StandardError);
    reader.start(VELUMO_SELECTION_READER, {"primary", "UTF8_STRING", "--pause-after", "1"});
    QByteArray said;
    ASSERT_TRUE(WaitUntil([&] {
        said += reader.readAll();
        return said.contains("paused");
    })) << said.toStdString();

    QTest::keyClick(area, Qt::Key_Q); // typed over the whole text
    ASSERT_EQ(area->text(), "q");
    reader.write("go on\n");
    reader.closeWriteChannel();

    ASSERT_TRUE(WaitUntil([&] { return reader.state() == QProcess::NotRunning; }, std::chrono::seconds(20)));
    const QByteArray out = reader.readAllStandardOutput();
    EXPECT_TRUE(out == ToQString(big).toUtf8()) << "read " << out.size() << " bytes";
}

TEST_F(ShownArea, CutWithShiftDeleteAndUndo)
{
    area->setText("abcd");
    area->edits().select(1, 3);
    QTest::keyClick(area, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(area->text(), "ad");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "bc");
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(area->text(), "abcd");
}

// A window that binds a shortcut of the area to an action of its own does not take the key from
// the area: the area wins the shortcut override, so the action does not fire and the area carries
// out its command.
// What the area's undo history holds before the key.
enum class History {
    Empty,
    Typed, // "q" typed over the selection
    TypedThenUndone,
};

struct ShortcutRow
{
    const char *name;
    QKeyCombination key;
    History history;
    std::string expected; // the area's text after the key
    const char *copied; // what the clipboard holds after the key, if it is looked at
};

void PrintTo(const ShortcutRow &row, std::ostream *os)
{
    *os << row.name;
}

// The area holds "abc" (or "aq" after typing) with all but its first byte selected, and the
// clipboard "pasted".
const ShortcutRow kShortcutsOfTheArea[] = {
    {"CtrlZUndoes", Qt::CTRL | Qt::Key_Z, History::Typed, "abc", nullptr},
    {"CtrlShiftZRedoes", Qt::CTRL | Qt::SHIFT | Qt::Key_Z, History::TypedThenUndone, "aq", nullptr},
    {"CtrlYRedoes", Qt::CTRL | Qt::Key_Y, History::TypedThenUndone, "aq", nullptr},
    {"CtrlASelectsAll", Qt::CTRL | Qt::Key_A, History::Empty, "abc", nullptr},
    {"CtrlCCopies", Qt::CTRL | Qt::Key_C, History::Empty, "abc", "bc"},
    {"CtrlInsertCopies", Qt::CTRL | Qt::Key_Insert, History::Empty, "abc", "bc"},
    {"CtrlXCuts", Qt::CTRL | Qt::Key_X, History::Empty, "a", "bc"},
    {"ShiftDeleteCuts", Qt::SHIFT | Qt::Key_Delete, History::Empty, "a", "bc"},
    {"CtrlVPastes", Qt::CTRL | Qt::Key_V, History::Empty, "apasted", nullptr},
    {"ShiftInsertPastes", Qt::SHIFT | Qt::Key_Insert, History::Empty, "apasted", nullptr},
};

class ShortcutOfTheArea : public ShownArea, public testing::WithParamInterface<ShortcutRow>
{
};

TEST_P(ShortcutOfTheArea, StaysTheAreasWhenTheWindowBindsTheSameKey)
{
    const ShortcutRow &row = GetParam();
    area->setText("abc");
    area->edits().select(area->size(), 1);
    if (row.history != History::Empty)
        QTest::keyClick(area, Qt::Key_Q);
    if (row.history == History::TypedThenUndone)
        area->edits().undo();
    area->edits().select(area->size(), 1);
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));

    QAction windowAction(&window);
    windowAction.setShortcut(QKeySequence(row.key));
    windowAction.setShortcutContext(Qt::WindowShortcut);
    window.addAction(&windowAction);
    QSignalSpy fired(&windowAction, &QAction::triggered);
    QTest::keyClick(area, row.key.key(), row.key.keyboardModifiers());

    EXPECT_EQ(fired.count(), 0) << "the window's shortcut took the key";
    EXPECT_EQ(area->text(), row.expected);
    if (row.copied) {
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), row.copied);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ShortcutOfTheArea, testing::ValuesIn(kShortcutsOfTheArea),
                         [](const auto &info) { return std::string(info.param.name); });

// The same window shortcut on a key that is not the area's fires: the rows above are not passed
// by a shortcut that never fires.
TEST_F(ShownArea, AWindowShortcutOnAKeyNotTheAreasFires)
{
    area->setText("abc");
    QAction windowAction(&window);
    windowAction.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    windowAction.setShortcutContext(Qt::WindowShortcut);
    window.addAction(&windowAction);
    QSignalSpy fired(&windowAction, &QAction::triggered);
    QTest::keyClick(area, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(fired.count(), 1);
    EXPECT_EQ(area->text(), "abc");
}

// ---- mouse and menu ----

TEST_F(ShownArea, ClickShiftClickAndDoubleClick)
{
    area->setText("alpha beta\r\ngamma");
    QWidget *vp = area->viewport();
    const QPoint inBeta = area->view().characterRect(7).center();
    const QPoint inGamma = area->view().characterRect(14).center();
    QTest::mouseClick(vp, Qt::LeftButton, {}, inBeta);
    EXPECT_EQ(area->model().caret(), 7);
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, inGamma);
    EXPECT_EQ(area->model().selectionStart(), 7);
    EXPECT_EQ(area->model().selectionEnd(), 14);
    QTest::mouseDClick(vp, Qt::LeftButton, {}, inBeta);
    EXPECT_EQ(area->model().selectedText(), "beta");
    // Dragging on from a double click takes whole words.
    QTest::mouseDClick(vp, Qt::LeftButton, {}, inBeta);
    QMouseEvent move(QEvent::MouseMove, inGamma, vp->mapToGlobal(inGamma), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, inGamma);
    EXPECT_EQ(area->model().selectedText(), "beta\r\ngamma");
}

TEST_F(ShownArea, DraggingBelowTheViewScrollsAndExtendsTheSelection)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line\r\n";
    area->setText(text);
    QWidget *vp = area->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(0, 5));
    const QPoint below(5, vp->height() + 10);
    QMouseEvent move(QEvent::MouseMove, below, vp->mapToGlobal(below), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &move);
    const int first = area->verticalScrollBar()->value();
    EXPECT_EVENTUALLY(area->verticalScrollBar()->value() > first + 2);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, below);
    EXPECT_EQ(area->model().selectionStart(), 0);
    EXPECT_GT(area->model().selectionEnd(), 6 * (first + 2));
}

TEST_F(ShownArea, RightClickFocusesAndOpensTheEditMenu)
{
    other->setFocus();
    area->setText("abc");
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            area->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(area->viewport(), &event);
    EXPECT_TRUE(area->hasFocus());
    auto *menu = area->findChild<QMenu *>("TextAreaContextMenu");
    ASSERT_NE(menu, nullptr);
    QStringList names;
    for (QAction *a : menu->actions()) {
        if (!a->isSeparator())
            names << a->objectName();
    }
    EXPECT_EQ(names,
              QStringList({"edit-undo", "edit-redo", "edit-cut", "edit-copy", "edit-paste", "edit-delete",
                           "select-all"}));
    menu->close();
}

// ---- accessibility ----

TEST_F(ShownArea, AccessibleTextReadsAndSetsTheText)
{
    area->setText(bytes({'o', 'l', 0xE1}));
    area->edits().select(1, 3);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(area);
    ASSERT_NE(iface, nullptr);
    QAccessibleTextInterface *text = iface->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), QString::fromUtf8("olá"));
    EXPECT_EQ(text->cursorPosition(), 3);
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
    QAccessibleEditableTextInterface *edit = iface->editableTextInterface();
    ASSERT_NE(edit, nullptr);
    QSignalSpy changed(area, &TextArea::textChanged);
    edit->replaceText(0, text->characterCount(), QString::fromUtf8("ção"));
    EXPECT_EQ(area->text(), bytes({0xE7, 0xE3, 'o'}));
    EXPECT_EQ(changed.count(), 1);
}

struct TextUpdate
{
    int position;
    QString removed;
    QString inserted;
};
std::vector<TextUpdate> g_updates;

void recordUpdate(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::TextUpdated) {
        auto *update = static_cast<QAccessibleTextUpdateEvent *>(event);
        g_updates.push_back({update->changePosition(), update->textRemoved(), update->textInserted()});
    }
}

// A screen reader asking for a text of any length gets an answer of bounded size, and the units
// around an offset past that bound are found as near the start.
TEST(TextAreaAccessible, RepliesAreBoundedAndUnitsAreFoundAnywhere)
{
    TextArea area;
    std::string text;
    while (static_cast<TextModel::Pos>(text.size()) < 2 * kAccessibleTextLimit)
        text += "Bom dia. At\xE9 logo\r\n";
    area.setText(text);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&area);
    ASSERT_NE(iface, nullptr);
    QAccessibleTextInterface *access = iface->textInterface();
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->characterCount(), static_cast<int>(text.size()));
    EXPECT_EQ(access->text(0, access->characterCount()).size(), kAccessibleTextLimit);
    EXPECT_EQ(iface->text(QAccessible::Value).size(), kAccessibleTextLimit);

    // A line far past the bound: offset 5 of it is inside "dia".
    const int lineLength = 19;
    const int lineStart = lineLength * (static_cast<int>(kAccessibleTextLimit) / lineLength + 10);
    struct Unit
    {
        QAccessible::TextBoundaryType type;
        int offset, start, end;
        const char *text;
    };
    const Unit units[] = {
        {QAccessible::CharBoundary, lineStart + 4, lineStart + 4, lineStart + 5, "d"},
        {QAccessible::CharBoundary, lineStart + 17, lineStart + 17, lineStart + 19, "\r\n"},
        {QAccessible::WordBoundary, lineStart + 5, lineStart + 4, lineStart + 9, "dia. "},
        {QAccessible::LineBoundary, lineStart + 5, lineStart, lineStart + lineLength,
         "Bom dia. At\u00E9 logo\r\n"},
    };
    for (const Unit &u : units) {
        int start = -1;
        int end = -1;
        EXPECT_EQ(access->textAtOffset(u.offset, u.type, &start, &end), QString::fromUtf8(u.text)) << u.type;
        EXPECT_EQ(start, u.start) << u.type;
        EXPECT_EQ(end, u.end) << u.type;
    }
    int start = -1;
    int end = -1;
    EXPECT_EQ(access->textBeforeOffset(lineStart + 5, QAccessible::LineBoundary, &start, &end),
              QString::fromUtf8("Bom dia. At\u00E9 logo\r\n"));
    EXPECT_EQ(start, lineStart - lineLength);
    EXPECT_EQ(access->textAfterOffset(lineStart + 5, QAccessible::WordBoundary, &start, &end),
              QString::fromUtf8("At\u00E9 "));
    EXPECT_EQ(start, lineStart + 9);
}

// The accessibility bus cannot carry a 0 character: each 0 byte reaches a screen reader as the
// symbol for null, one character for one byte, and comes back from it as the byte.
TEST(TextAreaAccessible, ZeroBytesAreHandedOnAsTheSymbolForNull)
{
    TextArea area;
    area.setText(bytes({'a', 0, 'b', 13, 10, 0, 0}));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&area);
    ASSERT_NE(iface, nullptr);
    QAccessibleTextInterface *access = iface->textInterface();
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->text(0, access->characterCount()), QStringLiteral(u"a\u2400b\r\n\u2400\u2400"));
    EXPECT_EQ(iface->text(QAccessible::Value).size(), access->characterCount());
    int start = -1;
    int end = -1;
    EXPECT_EQ(access->textAtOffset(5, QAccessible::CharBoundary, &start, &end), QStringLiteral(u"\u2400"));
    EXPECT_EQ(start, 5);
    EXPECT_EQ(access->textAtOffset(2, QAccessible::LineBoundary, &start, &end),
              QStringLiteral(u"a\u2400b\r\n"));
    iface->editableTextInterface()->replaceText(0, 1, QStringLiteral(u"\u2400"));
    EXPECT_EQ(area.text(), bytes({0, 0, 'b', 13, 10, 0, 0}));
}

// The bridge answers a range's extents with the union of the rectangles of every offset in it,
// asked in turn. Over a text far longer than a reply may be, that union is the one over the first
// kAccessibleTextLimit offsets, and an offset asked on its own still gets its own rectangle.
TEST(TextAreaAccessible, RangeExtentsAreTakenOverABoundedRange)
{
    TextArea area;
    area.resize(200, 100);
    std::string text = "Bom dia, at\xE9 logo. \r\n";
    while (text.size() < (300u << 20))
        text += text;
    area.setText(text);
    QAccessibleTextInterface *access = QAccessible::queryAccessibleInterface(&area)->textInterface();
    ASSERT_NE(access, nullptr);
    const int count = access->characterCount();
    const auto extents = [&](int from, int to) {
        QRect rect = access->characterRect(from);
        for (int i = from + 1; i <= to; ++i)
            rect = rect | access->characterRect(i);
        return rect;
    };
    const QRect bounded = extents(0, static_cast<int>(kAccessibleTextLimit) - 1);
    EXPECT_EQ(extents(0, count), bounded);
    const int far = count - 5;
    EXPECT_EQ(access->characterRect(far).height(), area.view().characterRect(far).height());
    EXPECT_EQ(access->characterRect(far).topLeft(),
              area.view().characterRect(far).topLeft() + area.viewport()->mapToGlobal(QPoint(0, 0)));
}

// A screen reader follows edits through update events that say what went and what came.
class AccessibleEvents : public ShownArea
{
protected:
    void SetUp() override
    {
        ShownArea::SetUp();
        g_updates.clear();
        m_previous = QAccessible::installUpdateHandler(recordUpdate);
        QAccessible::setActive(true);
    }
    void TearDown() override
    {
        QAccessible::setActive(false);
        QAccessible::installUpdateHandler(m_previous);
    }
    QAccessible::UpdateHandler m_previous = nullptr;
};

TEST_F(AccessibleEvents, ReportWhatEachEditRemovedAndInserted)
{
    // The area reports only while a bridge to a screen reader's bus is on. The ctest entry that runs
    // this test on the accessibility bus (e2e.a11y_text_area_events) asks for one: there the bridge
    // must come on, once the bus has answered. Elsewhere there may be none to come.
    if (qEnvironmentVariableIntValue("VELUMO_REQUIRE_A11Y") == 1)
        ASSERT_TRUE(WaitUntil([] { return QAccessible::isActive(); }, std::chrono::seconds(15)))
            << "the accessibility bridge did not come on (QT_QPA_PLATFORM="
            << qgetenv("QT_QPA_PLATFORM").constData() << ")";
    else if (!QAccessible::isActive())
        GTEST_SKIP() << "no accessibility bridge on this platform; e2e.a11y_text_area_events runs this test";
    // A 0 byte travels as the symbol for null, in what came and in what went.
    area->setText(bytes({'a', 0, 13, 10, 'c', 'd'}));
    area->edits().select(4, 4);
    QTest::keyClick(area, Qt::Key_Backspace);
    QTest::keyClick(area, Qt::Key_X);
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    area->edits().select(1, 2);
    QTest::keyClick(area, Qt::Key_Delete);
    ASSERT_EQ(g_updates.size(), 5u);
    EXPECT_EQ(g_updates[0].inserted, QStringLiteral(u"a\u2400\r\ncd"));
    EXPECT_EQ(g_updates[1].position, 2);
    EXPECT_EQ(g_updates[1].removed, "\r\n");
    EXPECT_EQ(g_updates[2].inserted, "x");
    EXPECT_EQ(g_updates[3].removed, "x");
    EXPECT_EQ(g_updates[4].position, 1);
    EXPECT_EQ(g_updates[4].removed, QStringLiteral(u"\u2400"));
}

// ---- drawing ----

QImage render(TextArea &area, qreal ratio)
{
    QImage image((area.viewport()->size() * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    area.viewport()->render(&image);
    return image;
}

TEST_F(ShownArea, SelectionIsHiddenWhileTheAreaHasNoFocus)
{
    area->setText("some selected text");
    other->setFocus();
    const QImage plain = render(*area, 1.0);
    area->setFocus();
    area->edits().select(0, 12);
    const QImage focused = render(*area, 1.0);
    other->setFocus();
    const QImage unfocused = render(*area, 1.0);
    EXPECT_NE(focused, plain);
    EXPECT_EQ(unfocused, plain);
    EXPECT_EQ(area->model().selectedText(), "some selecte"); // hidden, not dropped
}

struct WheelRow
{
    const char *name;
    Qt::KeyboardModifiers modifiers;
    bool horizontal;
};

void PrintTo(const WheelRow &row, std::ostream *os)
{
    *os << row.name;
}

const WheelRow kWheels[] = {
    {"WheelScrollsLines", Qt::NoModifier, false},
    {"ShiftWheelScrollsSideways", Qt::ShiftModifier, true},
};

class Wheel : public ShownArea, public testing::WithParamInterface<WheelRow>
{
};

TEST_P(Wheel, ScrollsTheRightWay)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += std::string(200, 'm') + "\r\n";
    area->setText(text);
    const QPoint at(10, 10);
    QWheelEvent wheel(at, area->viewport()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton,
                      GetParam().modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &wheel);
    EXPECT_EQ(area->horizontalScrollBar()->value() > 0, GetParam().horizontal);
    EXPECT_EQ(area->verticalScrollBar()->value() > 0, !GetParam().horizontal);
}

INSTANTIATE_TEST_SUITE_P(Wheel, Wheel, testing::ValuesIn(kWheels),
                         [](const auto &info) { return std::string(info.param.name); });

class Drawing : public testing::TestWithParam<qreal>
{
};

// Control bytes, lone CR and lone LF each leave a visible mark; nothing is drawn for an empty area.
TEST_P(Drawing, ControlBytesAreVisible)
{
    TextArea area;
    area.resize(200, 80);
    area.setText("");
    const QImage empty = render(area, GetParam());
    for (const std::string &control :
         {bytes({0}), bytes({13}), bytes({10}), bytes({1}), bytes({0x7F}), bytes({0x81})}) {
        area.setText(control);
        EXPECT_NE(render(area, GetParam()), empty) << int(static_cast<unsigned char>(control[0]));
    }
}

INSTANTIATE_TEST_SUITE_P(Ratios, Drawing, testing::Values(1.0, 1.5, 2.0));

} // namespace
