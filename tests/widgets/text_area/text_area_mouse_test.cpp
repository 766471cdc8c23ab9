// The mouse part alone, against a fake area: clicks, drags and double clicks select; the wheel
// turns sideways with Shift.
#include "tests/support/row_name.h"
#include "tests/widgets/text_area/fake_editor.h"
#include "widgets/text_area/text_area_mouse.h"

#include <functional>
#include <string>

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL
using Pos = TextModel::Pos;

// The mouse on one fake area, in viewport coordinates.
class Hand
{
public:
    Hand(FakeEditor &area, TextAreaMouse &mouse)
        : m_area(area)
        , m_mouse(mouse)
    {}

    // The middle of the character at pos.
    QPoint at(Pos pos) const { return m_area.view().characterRect(pos).center(); }

    bool press(QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {})
    {
        QMouseEvent event(QEvent::MouseButtonPress, p, p, button, button, mods);
        return m_mouse.press(event);
    }
    void move(QPoint p)
    {
        const QMouseEvent event(QEvent::MouseMove, p, p, Qt::NoButton, Qt::LeftButton, {});
        m_mouse.move(event);
    }
    void release(QPoint p)
    {
        const QMouseEvent event(QEvent::MouseButtonRelease, p, p, Qt::LeftButton, Qt::NoButton, {});
        m_mouse.release(event);
    }
    void doubleClick(QPoint p)
    {
        press(p);
        release(p);
        const QMouseEvent event(QEvent::MouseButtonDblClick, p, p, Qt::LeftButton, Qt::LeftButton, {});
        m_mouse.doubleClick(event);
    }

private:
    FakeEditor &m_area;
    TextAreaMouse &m_mouse;
};

const std::string kWords = "alpha beta\r\ngamma delta";

struct GestureRow
{
    const char *name;
    std::function<void(Hand &hand, FakeEditor &area)> gesture;
    Pos expectedAnchor;
    Pos expectedCaret;
};

const GestureRow kGestures[] = {
    {"ClickPlacesTheCaret",
     [](Hand &hand, FakeEditor &) {
         hand.press(hand.at(7));
         hand.release(hand.at(7));
     },
     7, 7},
    {"ShiftClickExtendsTheSelection",
     [](Hand &hand, FakeEditor &area) {
         area.edits().moveCaret(2, false);
         hand.press(hand.at(14), Qt::LeftButton, Qt::ShiftModifier);
     },
     2, 14},
    {"ClickRightOfALineGoesToItsEnd",
     [](Hand &hand, FakeEditor &area) {
         hand.press(QPoint(area.widget().viewport()->width() - 2, hand.at(0).y()));
     },
     10, 10},
    {"ClickBelowTheLastLineGoesToIt",
     [](Hand &hand, FakeEditor &area) {
         hand.press(QPoint(hand.at(13).x(), area.widget().viewport()->height() - 2));
     },
     13, 13},
    {"DragSelectsFromWhereItBegan",
     [](Hand &hand, FakeEditor &) {
         hand.press(hand.at(1));
         hand.move(hand.at(14));
         hand.release(hand.at(14));
     },
     1, 14},
    {"MoveWithoutAPressSelectsNothing", [](Hand &hand, FakeEditor &) { hand.move(hand.at(14)); }, 0, 0},
    {"MoveAfterTheReleaseSelectsNothingMore",
     [](Hand &hand, FakeEditor &) {
         hand.press(hand.at(1));
         hand.release(hand.at(1));
         hand.move(hand.at(14));
     },
     1, 1},
    {"DoubleClickSelectsTheWord", [](Hand &hand, FakeEditor &) { hand.doubleClick(hand.at(7)); }, 6, 10},
    {"DragFromADoubleClickTakesWholeWordsForward",
     [](Hand &hand, FakeEditor &) {
         hand.doubleClick(hand.at(7));
         hand.move(hand.at(13));
     },
     6, 17},
    {"DragFromADoubleClickTakesWholeWordsBackward",
     [](Hand &hand, FakeEditor &) {
         hand.doubleClick(hand.at(7));
         hand.move(hand.at(2));
     },
     10, 0},
    {"RightButtonIsNotTaken",
     [](Hand &hand, FakeEditor &) { EXPECT_FALSE(hand.press(hand.at(7), Qt::RightButton)); }, 0, 0},
};

class Gesture : public testing::TestWithParam<GestureRow>
{
};

TEST_P(Gesture, SelectsAsItShould)
{
    FakeEditor area(kWords, QSize(300, 100));
    TextAreaMouse mouse(area);
    Hand hand(area, mouse);
    GetParam().gesture(hand, area);
    EXPECT_EQ(area.model().anchor(), GetParam().expectedAnchor);
    EXPECT_EQ(area.model().caret(), GetParam().expectedCaret);
    EXPECT_TRUE(area.changes.empty()) << "the mouse changed the text";
}

INSTANTIATE_TEST_SUITE_P(Table, Gesture, testing::ValuesIn(kGestures), RowName());

// The wheel: Shift turns it sideways; otherwise the area leaves it to the scroll area.
struct WheelRow
{
    const char *name;
    QPoint angle;
    Qt::KeyboardModifiers modifiers;
    bool taken;
};

const WheelRow kWheels[] = {
    {"ShiftTurnsItSideways", QPoint(0, -120), Qt::ShiftModifier, true},
    {"PlainIsLeftToTheScrollArea", QPoint(0, -120), Qt::NoModifier, false},
    {"SidewaysIsLeftToTheScrollArea", QPoint(-120, 0), Qt::ShiftModifier, false},
};

class Wheel : public testing::TestWithParam<WheelRow>
{
};

TEST_P(Wheel, IsTakenOnlyToTurnSideways)
{
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += std::string(200, 'm') + "\r\n";
    FakeEditor area(text);
    TextAreaMouse mouse(area);
    const QPoint at(10, 10);
    QWheelEvent wheel(at, at, {}, GetParam().angle, Qt::NoButton, GetParam().modifiers, Qt::NoScrollPhase,
                      false);
    EXPECT_EQ(mouse.wheel(wheel), GetParam().taken);
    EXPECT_EQ(area.widget().horizontalScrollBar()->value() > 0, GetParam().taken);
    EXPECT_EQ(area.widget().verticalScrollBar()->value(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Wheel, testing::ValuesIn(kWheels), RowName());

} // namespace
