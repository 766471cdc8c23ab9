#include "tests/support/main_window_fixture.h"
#include "tests/support/row_name.h"
#include "ui/uvelumo.h"
#include "ui/version.h"
#include "widgets/key_field.h"
#include "widgets/key_router.h"
#include "widgets/picture_button.h"
#include "widgets/status_indicator.h"
#include "widgets/text_area/text_area.h"

#include <map>
#include <memory>
#include <set>

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

// The controls in tab order; the push buttons, from the fourth on, are also in creation order.
const char *const kTabOrder[] = {"MemDescriptografar",
                                 "MemCriptografar",
                                 "edtChave",
                                 "btnSobre",
                                 "btnSair",
                                 "btnLimparDescriptografar",
                                 "btnLimparCriptografar",
                                 "btnCriptografar",
                                 "btnDescriptografar",
                                 "btnLoadFileD",
                                 "btnSaveFileD",
                                 "btnAbrirArquivoC",
                                 "btnSalvarArquivoC"};
// Skipping the first three names drops the two text areas and the key field, which leaves ten of
// the thirteen. A control inserted before the fourth entry of kTabOrder must therefore change the
// 3 as well.
const std::vector<const char *> kButtons(std::begin(kTabOrder) + 3, std::end(kTabOrder));

// Adds click recording to the fixture. The spies are attached once the window is built, so
// clicked() reports what happened since the end of SetUp.
class MainWindowTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // A fatal assertion returns just from the function it stands in, so a failed base SetUp
        // would carry on here and look up controls in a window that may not be ready.
        if (HasFatalFailure())
            return;
        for (const char *name : kButtons)
            clicks[name] =
                std::make_unique<QSignalSpy>(control<QAbstractButton>(name), &QAbstractButton::clicked);
    }

    // Joins the names of the buttons clicked so far with commas, "" when there were none. The
    // order is the map's, alphabetical rather than by time, and a button clicked twice is named
    // once: btnSobre and then btnSair give "btnSair,btnSobre".
    std::string clicked() const
    {
        std::string names;
        for (const auto &[name, spy] : clicks) {
            if (!spy->isEmpty())
                names += (names.empty() ? "" : ",") + name;
        }
        return names;
    }

    // Collects the names of the buttons that are default at this moment. It is a set because two
    // buttons can be default together, and so that the order of kButtons does not matter to the
    // comparison.
    std::set<std::string> defaultFramed() const
    {
        std::set<std::string> names;
        for (const char *name : kButtons) {
            if (control<QPushButton>(name)->isDefault())
                names.insert(name);
        }
        return names;
    }

    // Keyed by object name. The spies are held by pointer because a QSignalSpy is a QObject and
    // can be neither copied nor moved.
    std::map<std::string, std::unique_ptr<QSignalSpy>> clicks;
};

// One key press: the control that has the focus, the key sent to it, and the focus and click
// expected afterwards.
struct KeyRow
{
    const char *name;
    const char *focus;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *focusAfter; // where the focus is afterwards
    const char *click; // the button clicked, "" for none
};

// A row whose focus and focusAfter agree and whose click is "" states that the key does nothing
// visible. Shift+Tab is written as Key_Backtab with Shift, the form in which Qt delivers it. Enter
// on btnSair has no row because it closes the window, which KeyHasItsEffect forbids;
// EnterOnSairClosesTheWindow covers it.
const KeyRow kKeyRows[] = {
    {"TabFromPlainAreaToCipherArea", "MemDescriptografar", Qt::Key_Tab, Qt::NoModifier, "MemCriptografar",
     ""},
    {"ShiftTabFromPlainAreaWrapsToLast", "MemDescriptografar", Qt::Key_Backtab, Qt::ShiftModifier,
     "btnSalvarArquivoC", ""},
    {"TabFromLastButtonWraps", "btnSalvarArquivoC", Qt::Key_Tab, Qt::NoModifier, "MemDescriptografar", ""},
    {"TabFromKeyFieldToSobre", "edtChave", Qt::Key_Tab, Qt::NoModifier, "btnSobre", ""},
    {"ShiftTabFromSobreToKeyField", "btnSobre", Qt::Key_Backtab, Qt::ShiftModifier, "edtChave", ""},
    {"CtrlTabMovesNothing", "btnSair", Qt::Key_Tab, Qt::ControlModifier, "btnSair", ""},
    {"AltTabMovesNothing", "btnSair", Qt::Key_Tab, Qt::AltModifier, "btnSair", ""},
    {"RightOnLastButtonWrapsToPlainArea", "btnSalvarArquivoC", Qt::Key_Right, Qt::NoModifier,
     "MemDescriptografar", ""},
    {"DownOnSobreToSair", "btnSobre", Qt::Key_Down, Qt::NoModifier, "btnSair", ""},
    {"LeftOnSairToSobre", "btnSair", Qt::Key_Left, Qt::NoModifier, "btnSobre", ""},
    {"UpOnSobreToKeyField", "btnSobre", Qt::Key_Up, Qt::NoModifier, "edtChave", ""},
    {"ShiftRightOnButtonStillMoves", "btnSobre", Qt::Key_Right, Qt::ShiftModifier, "btnSair", ""},
    {"AltRightOnButtonMovesNothing", "btnSobre", Qt::Key_Right, Qt::AltModifier, "btnSobre", ""},
    {"ArrowInKeyFieldStays", "edtChave", Qt::Key_Right, Qt::NoModifier, "edtChave", ""},
    {"ArrowInTextAreaStays", "MemCriptografar", Qt::Key_Down, Qt::NoModifier, "MemCriptografar", ""},
    {"EnterInKeyFieldClicksSobre", "edtChave", Qt::Key_Return, Qt::NoModifier, "edtChave", "btnSobre"},
    {"KeypadEnterInKeyFieldClicksSobre", "edtChave", Qt::Key_Enter, Qt::KeypadModifier, "edtChave",
     "btnSobre"},
    {"ShiftEnterInKeyFieldClicksNothing", "edtChave", Qt::Key_Return, Qt::ShiftModifier, "edtChave", ""},
    {"CtrlEnterInKeyFieldClicksNothing", "edtChave", Qt::Key_Return, Qt::ControlModifier, "edtChave", ""},
    {"AltEnterInKeyFieldClicksNothing", "edtChave", Qt::Key_Return, Qt::AltModifier, "edtChave", ""},
    {"EscInKeyFieldClicksNothing", "edtChave", Qt::Key_Escape, Qt::NoModifier, "edtChave", ""},
    {"EnterInTextAreaClicksNothing", "MemDescriptografar", Qt::Key_Return, Qt::NoModifier,
     "MemDescriptografar", ""},
    {"EscInTextAreaClicksNothing", "MemCriptografar", Qt::Key_Escape, Qt::NoModifier, "MemCriptografar", ""},
    {"EnterOnCriptografarClicksIt", "btnCriptografar", Qt::Key_Return, Qt::NoModifier, "btnCriptografar",
     "btnCriptografar"},
    {"EnterOnLimparClicksItNotSobre", "btnLimparCriptografar", Qt::Key_Return, Qt::NoModifier,
     "btnLimparCriptografar", "btnLimparCriptografar"},
    {"SpaceOnLimparClicksIt", "btnLimparDescriptografar", Qt::Key_Space, Qt::NoModifier,
     "btnLimparDescriptografar", "btnLimparDescriptografar"},
    {"ShiftEnterOnButtonClicksNothing", "btnCriptografar", Qt::Key_Return, Qt::ShiftModifier,
     "btnCriptografar", ""},
    {"EscOnButtonClicksNothing", "btnSobre", Qt::Key_Escape, Qt::NoModifier, "btnSobre", ""},
};

// Adds nothing but the row parameter to MainWindowTest; the other parameterised fixtures below are
// built the same way.
class MainWindowKeys : public MainWindowTest, public testing::WithParamInterface<KeyRow>
{
};

TEST_P(MainWindowKeys, KeyHasItsEffect)
{
    const KeyRow &row = GetParam();
    QWidget *start = control(row.focus);
    start->setFocus(Qt::OtherFocusReason);
    // Fatal, because with the focus elsewhere the checks after the key press would say nothing
    // about the row.
    ASSERT_EQ(QApplication::focusWidget(), start);

    QTest::keyClick(start, row.key, row.modifiers);

    EXPECT_EQ(QApplication::focusWidget(), control(row.focusAfter))
        << "focus on " << QApplication::focusWidget()->objectName().toStdString();
    // Compares the whole list, so a second button clicked by the same key fails the row too.
    EXPECT_EQ(clicked(), row.click);
    // Closing the window leaves no trace in the click spies, so the rows with Escape in particular
    // need this check.
    EXPECT_TRUE(window->isVisible());
}

// RowName() supplies the suffix of each test's name, which GoogleTest requires to be unique within
// the suite and made of ASCII letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, MainWindowKeys, testing::ValuesIn(kKeyRows), RowName());

// Walks the full circle with real Tab presses, each sent to whichever control has the focus by
// then. It also checks the starting point, so it must not set the focus itself.
TEST_F(MainWindowTest, TabVisitsEveryControlInTabOrderAndWraps)
{
    const std::size_t n = std::size(kTabOrder);
    EXPECT_EQ(QApplication::focusWidget(), control(kTabOrder[0]))
        << "the first showing focuses the plain-text area";
    // Once round and back to the first.
    for (std::size_t i = 1; i <= n; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The remainder closes the circle: with 13 controls, step 13 expects index 13 % 13 = 0,
        // the first control. The check is fatal because after one wrong stop the later steps would
        // all start from the wrong place.
        ASSERT_EQ(QApplication::focusWidget(), control(kTabOrder[i % n])) << "step " << i;
    }
    EXPECT_EQ(clicked(), "");
}

// A control to focus and the full set of buttons that must then be default.
struct FrameRow
{
    const char *name;
    const char *focus;
    std::set<std::string> framed;
};

// With the focus outside the buttons, btnSobre and btnSair are both framed. A focused button takes
// the frame alone, and that holds for btnSair too: its row expects btnSobre to lose the frame.
const FrameRow kFrameRows[] = {
    {"TextAreaFramesBothDefaults", "MemDescriptografar", {"btnSobre", "btnSair"}},
    {"KeyFieldFramesBothDefaults", "edtChave", {"btnSobre", "btnSair"}},
    {"LimparAlone", "btnLimparDescriptografar", {"btnLimparDescriptografar"}},
    {"SairAlone", "btnSair", {"btnSair"}},
    {"CriptografarAlone", "btnCriptografar", {"btnCriptografar"}},
};

class MainWindowDefaultFrame : public MainWindowTest, public testing::WithParamInterface<FrameRow>
{
};

TEST_P(MainWindowDefaultFrame, FollowsTheFocus)
{
    // From a button first, so that the frame has to move back to the default buttons too.
    control("btnDescriptografar")->setFocus(Qt::TabFocusReason);
    control(GetParam().focus)->setFocus(Qt::TabFocusReason);
    // Compares complete sets, so a frame left behind on the button focused first fails as well as
    // a missing one.
    EXPECT_EQ(defaultFramed(), GetParam().framed);
}

INSTANTIATE_TEST_SUITE_P(Table, MainWindowDefaultFrame, testing::ValuesIn(kFrameRows), RowName());

// Stands apart from kKeyRows because the window is expected to be gone afterwards, the opposite of
// what those rows check.
TEST_F(MainWindowTest, EnterOnSairClosesTheWindow)
{
    control("btnSair")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, TabbingIntoTheKeyFieldSelectsItsText)
{
    auto *key = control<KeyField>("edtChave");
    key->setText(QStringLiteral("123"));
    control("MemCriptografar")->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), key);
    EXPECT_EQ(key->selectedText(), QStringLiteral("123"));
    QTest::keyClicks(key, "9");
    EXPECT_EQ(key->text(), QStringLiteral("9"));
}

using Side = TfrmVelumo::Side;

// Runs its tests once for each side of the window. A Side refers to its controls by object name
// and, for some of them, by member pointer too.
class MainWindowClear : public MainWindowTest, public testing::WithParamInterface<Side>
{
};

TEST_P(MainWindowClear, EmptiesItsSideAndHidesItsIndicatorOnly)
{
    const Side &side = GetParam();
    const Side &other = TfrmVelumo::otherSide(side);
    control<KeyField>("edtChave")->setText(QStringLiteral("7"));
    control<TextArea>(side.area)->setText("abc");
    control<TextArea>(other.area)->setText("xyz");
    control(side.indicator)->show();
    control(other.indicator)->show();

    QTest::mouseClick(control(side.clearButton), Qt::LeftButton);

    EXPECT_EQ(control<TextArea>(side.area)->text(), "");
    EXPECT_TRUE(control(side.indicator)->isHidden());
    EXPECT_EQ(control<TextArea>(other.area)->text(), "xyz");
    EXPECT_FALSE(control(other.indicator)->isHidden());
    EXPECT_EQ(control<KeyField>("edtChave")->text(), QStringLiteral("7"));

    // Clearing an empty side again still hides the indicator and says nothing.
    control(side.indicator)->show();
    QTest::mouseClick(control(side.clearButton), Qt::LeftButton);
    EXPECT_TRUE(control(side.indicator)->isHidden());
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(failures.empty());
}

// The sides have no table of rows, so the lambda builds the test name from the side's own name.
INSTANTIATE_TEST_SUITE_P(Table, MainWindowClear,
                         testing::Values(TfrmVelumo::kPlainSide, TfrmVelumo::kCipherSide),
                         [](const testing::TestParamInfo<Side> &info) {
                             return std::string(info.param.name) + "Side";
                         });

// A side's names must lead to controls and dialogs of its own, and the two sides to different
// ones: a side that named the other's area would open into the wrong text.
TEST_P(MainWindowClear, SideNamesItsOwnControls)
{
    const Side &side = GetParam();
    const Side &other = TfrmVelumo::otherSide(side);
    EXPECT_NE(side.id, other.id);
    EXPECT_NE(control<TextArea>(side.area), control<TextArea>(other.area));
    EXPECT_NE(control(side.indicator), control(other.indicator));
    EXPECT_NE(&window->openDialogOf(side), &window->openDialogOf(other));
    EXPECT_NE(&window->saveDialogOf(side), &window->saveDialogOf(other));
    EXPECT_EQ(window->openDialogOf(side).kind(), FileDialog::Kind::Open);
    EXPECT_EQ(window->saveDialogOf(side).kind(), FileDialog::Kind::Save);
    for (const char *button : {side.openButton, side.saveButton, side.clearButton, side.fillButton})
        EXPECT_NE(control<PictureButton>(button), nullptr) << button;
}

TEST_F(MainWindowTest, StartsEmptyWithBothIndicatorsHidden)
{
    EXPECT_EQ(control<TextArea>("MemDescriptografar")->text(), "");
    EXPECT_EQ(control<TextArea>("MemCriptografar")->text(), "");
    EXPECT_TRUE(control("StatusDescriptografado")->isHidden());
    EXPECT_TRUE(control("StatusCriptografado")->isHidden());
    // The caption is the program's name, its version and its build stamp, each written once.
    EXPECT_EQ(window->windowTitle().toStdString(), "Velumo " VELUMO_VERSION " Build in " VELUMO_BUILD_STAMP);
}

// The expected corner comes from the fixed size 595 by 381, not from the measured frame. The
// division drops the half pixel and the result is not allowed below 0: a 1024 by 768 screen gives
// (429 / 2, 387 / 2) = (214, 193), and a screen narrower than 595 gives x = 0.
TEST_F(MainWindowTest, IsCentredOnThePrimaryScreenByTheIntegerRule)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window->frameGeometry().topLeft(),
              QPoint(std::max(0, (screen.width() - 595) / 2), std::max(0, (screen.height() - 381) / 2)));
}

TEST_F(MainWindowTest, ClickingAShownIndicatorChangesNothing)
{
    auto *indicator = control<StatusIndicator>("StatusCriptografado");
    indicator->show();
    // Gives the area some text, so that a click that cleared or changed it would be noticed.
    control<TextArea>("MemCriptografar")->setText("abc");
    QTest::mouseClick(indicator, Qt::LeftButton);
    EXPECT_FALSE(indicator->isHidden());
    EXPECT_EQ(control<TextArea>("MemCriptografar")->text(), "abc");
    EXPECT_EQ(clicked(), "");
}

// One window size, relative to the layout, and the scroll bars expected at that size.
struct ScrollRow
{
    const char *name;
    int widthDelta; // client size against the layout's 585 x 337, in scroll bar widths
    int heightDelta;
    bool horizontal;
    bool vertical;
};

// The last row is the subtle one. At 584 by 337 the width is one pixel short, so the horizontal
// bar appears; it takes its height from a client that had none to spare, so the vertical bar must
// follow. The two rows before it avoid this by giving the other axis one bar width of extra room.
const ScrollRow kScrollRows[] = {
    {"ExactFitShowsNone", 0, 0, false, false},
    {"LargerShowsNone", 3, 3, false, false},
    {"NarrowerShowsHorizontalOnly", -1, 1, true, false},
    {"LowerShowsVerticalOnly", 1, -1, false, true},
    {"NarrowerByAPixelNeedsBothWhenNoRoomIsLeft", -1, 0, true, true},
};

class MainWindowScrolling : public MainWindowTest, public testing::WithParamInterface<ScrollRow>
{
};

TEST_P(MainWindowScrolling, ScrollBarsShowOnlyWhenTheClientIsSmallerThanTheLayout)
{
    const ScrollRow &row = GetParam();
    // Measured from the window's own style, because the thickness of a scroll bar differs between
    // styles and the rows count in that unit.
    const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window.get());
    // -1 means one pixel short; a positive delta adds that many scroll bar widths of room.
    auto size = [bar](int design, int delta) {
        return delta < 0 ? design - 1 : design + delta * bar;
    };
    // With a bar of 16 pixels, for example, the row 3, 3 gives 585 + 48 = 633 by 337 + 48 = 385.
    window->resize(size(585, row.widthDelta), size(337, row.heightDelta));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->horizontalScrollBar()->isVisible(), row.horizontal);
    EXPECT_EQ(window->verticalScrollBar()->isVisible(), row.vertical);
    // No control moves or shrinks.
    EXPECT_EQ(control("MemCriptografar")->geometry(), QRect(352, 56, 233, 233));
}

INSTANTIATE_TEST_SUITE_P(Table, MainWindowScrolling, testing::ValuesIn(kScrollRows), RowName());

// A move of the focus from one control to another in a window too small to show the whole layout.
struct IntoViewRow
{
    const char *name;
    const char *from; // focused first, so that the view starts elsewhere
    const char *to;
};

const IntoViewRow kIntoViewRows[] = {
    {"ButtonAtTheFarRight", "MemDescriptografar", "btnSalvarArquivoC"},
    // A text area reports its caret to Qt's own scrolling, which then shows the caret alone.
    {"CipherAreaFromTheLeft", "MemDescriptografar", "MemCriptografar"},
    {"PlainAreaFromTheRight", "btnSalvarArquivoC", "MemDescriptografar"},
    {"KeyFieldFromTheTop", "btnSobre", "edtChave"},
};

class MainWindowIntoView : public MainWindowTest, public testing::WithParamInterface<IntoViewRow>
{
};

TEST_P(MainWindowIntoView, FocusOnAPartlyHiddenControlScrollsAllOfItIntoView)
{
    // Smaller than the 585 by 337 layout on both axes, so there is something to scroll each way.
    // The cipher area is 233 pixels high and cannot fit in a view of at most 200, so its row takes
    // the else branch for the height.
    window->resize(300, 200);
    QCoreApplication::processEvents();
    control(GetParam().from)->setFocus(Qt::TabFocusReason);
    // Lets the scrolling caused by the first control finish, so that the second focus change
    // starts from a settled view.
    QCoreApplication::processEvents();
    QWidget *target = control(GetParam().to);
    target->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();

    const QRect view = window->viewport()->rect();
    // The target's rectangle in viewport coordinates, which includes the current scroll position:
    // a negative left or top means that part of it is scrolled out of view.
    const QRect onViewport(target->mapTo(window->viewport(), QPoint(0, 0)), target->size());
    // Wholly inside on each axis; one larger than the view shows its left or top edge at the edge.
    if (onViewport.width() <= view.width()) {
        EXPECT_GE(onViewport.left(), 0);
        // QRect::right() is left + width - 1 on both sides of the comparison, so a control that
        // ends exactly at the edge of the view still passes.
        EXPECT_LE(onViewport.right(), view.right());
    } else {
        EXPECT_EQ(onViewport.left(), 0);
    }
    if (onViewport.height() <= view.height()) {
        EXPECT_GE(onViewport.top(), 0);
        EXPECT_LE(onViewport.bottom(), view.bottom());
    } else {
        EXPECT_EQ(onViewport.top(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MainWindowIntoView, testing::ValuesIn(kIntoViewRows), RowName());

// A place to click that must neither take the focus nor press a button.
struct PassiveRow
{
    const char *name;
    const char *control; // clicked in its middle; empty for the window's own background
    // The indicators start hidden, and a hidden widget receives no click, so their rows ask for
    // them to be shown first.
    bool showIndicators;
};

const PassiveRow kPassiveRows[] = {
    {"WindowBackground", "", false},
    {"Label", "lblChave", false},
    {"KeyPicture", "imgChave", false},
    {"ShownClosedPadlock", "StatusCriptografado", true},
    {"ShownOpenPadlock", "StatusDescriptografado", true},
};

class MainWindowPassiveClick : public MainWindowTest, public testing::WithParamInterface<PassiveRow>
{
};

TEST_P(MainWindowPassiveClick, LeavesTheFocusWhereItWas)
{
    if (GetParam().showIndicators) {
        control("StatusCriptografado")->show();
        control("StatusDescriptografado")->show();
    }
    QWidget *keyField = control("edtChave");
    keyField->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), keyField);

    // Through the window, as the desktop delivers a click: a passive control may let it through.
    const QWidget *target = *GetParam().control ? control(GetParam().control) : nullptr;
    // Between the "Sobre" button and the cipher area's indicator nothing is drawn.
    const QPoint at = target ? target->mapTo(window.get(), target->rect().center()) : QPoint(300, 95);
    // Makes sure the fixed point still lies on the bare canvas. If a layout change put a control
    // there, the row would otherwise go on passing or failing for the wrong reason.
    if (!target) {
        ASSERT_EQ(window->childAt(at)->objectName(), QStringLiteral("canvas"));
    }
    // Sent to the native window handle, so Qt itself finds the widget under the point; sending it
    // to the widget directly would skip that step.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();

    EXPECT_EQ(QApplication::focusWidget(), keyField)
        << "focus on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : std::string("nothing"));
    // A click let through by a passive control must not end up on a button either.
    EXPECT_EQ(clicked(), "");
}

INSTANTIATE_TEST_SUITE_P(Table, MainWindowPassiveClick, testing::ValuesIn(kPassiveRows), RowName());

// A window state that the window must not stay in.
struct RefusedStateRow
{
    const char *name;
    Qt::WindowState state;
};

const RefusedStateRow kRefusedStates[] = {
    {"Maximised", Qt::WindowMaximized},
    {"FullScreen", Qt::WindowFullScreen},
};

class MainWindowRefusedState : public MainWindowTest, public testing::WithParamInterface<RefusedStateRow>
{
};

TEST_P(MainWindowRefusedState, IsLeftAtOnceForTheGeometryBefore)
{
    // Moves and resizes the window away from its starting geometry, so that going back to the
    // initial size instead of the latest one would be caught.
    window->setGeometry(QRect(window->geometry().topLeft() + QPoint(7, 5), QSize(500, 300)));
    QCoreApplication::processEvents();
    // Read back after the events have run, since the window system may have adjusted the geometry
    // that was asked for.
    const QRect before = window->geometry();

    // As a window manager that ignores the missing maximise box puts it.
    window->setWindowState(GetParam().state);
    // Proves that the state was really entered. Without it the test would pass on a platform that
    // ignored the request.
    ASSERT_TRUE(window->windowState() & GetParam().state);
    // Up to 50 turns of at most 10 ms each, about half a second in all, ending as soon as the
    // state is gone.
    for (int i = 0; i < 50 && (window->windowState() & GetParam().state); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // One more turn for events still queued when the state changed, so that the geometry is
    // compared once it has settled.
    QCoreApplication::processEvents();

    EXPECT_FALSE(window->windowState() & GetParam().state);
    EXPECT_EQ(window->geometry(), before);
}

INSTANTIATE_TEST_SUITE_P(Table, MainWindowRefusedState, testing::ValuesIn(kRefusedStates), RowName());

} // namespace
