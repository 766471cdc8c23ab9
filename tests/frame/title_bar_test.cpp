#include "frame/file_dialog.h"
#include "frame/message_boxes.h"
#include "frame/title_bar.h"
#include "tests/frame/title_bar_lookup.h"
#include "tests/support/modal_flow.h"
#include "tests/support/row_name.h"
#include "tests/support/wait.h"

#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

// A top-level window that takes or refuses a close as a test sets it.
class ClosableWindow : public QWidget
{
public:
    explicit ClosableWindow(Qt::WindowFlags flags = Qt::Window)
        : QWidget(nullptr, flags)
    {
        // The Edges rows count on this size: {100, 100} has to fall well inside, and -400 has to
        // fall outside the 300 pixels of width.
        resize(300, 200);
    }
    // Read at each close event, so a test may still set it once the window is shown.
    bool refuse = false;
    // Counts refused closes as well as accepted ones, so that one request can be told from two.
    int closeEvents = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++closeEvents;
        // An ignored close event makes Qt leave the window open; an accepted one hides it.
        event->setAccepted(!refuse);
    }
};

// The window's client area: everything below its bar.
QRect clientArea(QWidget &window)
{
    const int top = barOf(window) ? barOf(window)->height() : 0;
    // Only the top edge moves: with a bar 30 high, a window of 300 by 230 gives a client area of
    // 300 by 200.
    return window.rect().adjusted(0, top, 0, 0);
}

// Has to return void for ASSERT_TRUE to compile. A failed assertion leaves this helper only, and
// the calling test runs on.
void showExposed(QWidget &window)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
}

// --- Where the desktop draws the title bars, nothing changes.

TEST(OwnTitleBarOff, LeavesTheWindowAsItWas)
{
    const ScopedOwnTitleBars off(false);
    ClosableWindow window(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Read back from the window rather than taken from the constructor's argument, since Qt may
    // add flags of its own.
    const Qt::WindowFlags flags = window.windowFlags();

    EXPECT_EQ(AddOwnTitleBar(window, TitleBar::Icon::Window), nullptr);
    EXPECT_EQ(window.windowFlags(), flags);
    EXPECT_EQ(window.size(), QSize(300, 200));
    EXPECT_EQ(barOf(window), nullptr);
}

// --- The caption.

struct CaptionRow
{
    // Becomes the last part of the test's name, so it must be unique in its suite and hold only
    // letters, digits and underscores.
    const char *name;
    QString title;
};

class Caption : public testing::TestWithParam<CaptionRow>
{
};

// The title is set once before the bar exists and once after, so both the first reading and the
// following of later changes are covered.
TEST_P(Caption, FollowsTheWindowTitleExactly)
{
    const ScopedOwnTitleBars own(true);
    ClosableWindow window;
    window.setWindowTitle(QStringLiteral("before"));
    AddOwnTitleBar(window, TitleBar::Icon::Window);
    auto *caption = inBar<QLabel>(window, "TitleCaption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("before"));

    window.setWindowTitle(GetParam().title);
    // Checked without any wait: the label must have changed by the time setWindowTitle returns.
    // The empty title shows that the old text is cleared, not kept.
    EXPECT_EQ(caption->text(), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Titles, Caption,
                         testing::Values(CaptionRow {"Plain", QStringLiteral("Velumo 1.0")},
                                         // No program name is filled in where the title is empty.
                                         CaptionRow {"Empty", QString()},
                                         CaptionRow {"Accented", QStringLiteral("N\u00e3o h\u00e1 chave")},
                                         // Shown as text, never as markup.
                                         CaptionRow {"LooksLikeMarkup", QStringLiteral("<b>x</b>")}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- The buttons the window's flags give it.

struct ButtonsRow
{
    const char *name;
    Qt::WindowFlags flags;
    // Whether a minimise button is expected. Close is expected in every row, even beside a
    // maximise flag.
    bool minimize;
};

class Buttons : public testing::TestWithParam<ButtonsRow>
{
};

TEST_P(Buttons, AreMinimiseWhereAskedAndCloseButNeverMaximise)
{
    const ScopedOwnTitleBars own(true);
    ClosableWindow window(GetParam().flags);
    TitleBar *bar = AddOwnTitleBar(window, TitleBar::Icon::Window);
    ASSERT_NE(bar, nullptr);
    // Without this flag the desktop would draw its own title bar above this one.
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);

    // Comparing presence with the row's answer fails both for a missing button and for one too
    // many.
    EXPECT_EQ(inBar<QToolButton>(window, "TitleMinimize") != nullptr, GetParam().minimize);
    ASSERT_NE(inBar<QToolButton>(window, "TitleClose"), nullptr);
    // Nothing else on the bar can be pressed: no maximise, whatever the flags.
    for (QAbstractButton *button : bar->findChildren<QAbstractButton *>()) {
        EXPECT_TRUE(button->objectName() == QLatin1String("TitleMinimize")
                    || button->objectName() == QLatin1String("TitleClose"))
            << button->objectName().toStdString();
        // A click on the bar must not take the keyboard focus away from the control the user was
        // in.
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->objectName().toStdString();
    }
}

// CustomizeWindowHint turns off Qt's default hints, so the rows that carry it get just the buttons
// they list. The two default rows leave the choice to Qt, which gives a plain window a minimise
// button and a plain dialog none.
INSTANTIATE_TEST_SUITE_P(
    Flags, Buttons,
    testing::Values(ButtonsRow {"MainWindow",
                                Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                    | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint,
                                true},
                    // Qt's default for a window asks for a maximise button too.
                    ButtonsRow {"DefaultWindow", Qt::Window, true},
                    ButtonsRow {"CloseOnlyDialog",
                                Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                    | Qt::WindowCloseButtonHint,
                                false},
                    ButtonsRow {"DefaultDialog", Qt::Dialog, false},
                    ButtonsRow {"MaximiseAsked",
                                Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                    | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint,
                                false}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Close, minimise and the double click.

class ShownWindowWithBar : public testing::Test
{
protected:
    // The bar is added before the window is shown because changing the flags of a visible window
    // hides it. A fatal failure here, also one inside showExposed, keeps the test body from
    // running.
    void SetUp() override
    {
        window.setWindowTitle(QStringLiteral("Janela"));
        ASSERT_NE(AddOwnTitleBar(window, TitleBar::Icon::Window), nullptr);
        showExposed(window);
    }

    // Declared before the window, so it is set before the window is made and still holds while the
    // window is destroyed.
    ScopedOwnTitleBars own {true};
    ClosableWindow window {Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint};
};

struct CloseRow
{
    const char *name;
    bool refuse;
};

// The fixture is already a testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class CloseButton : public ShownWindowWithBar, public testing::WithParamInterface<CloseRow>
{
};

TEST_P(CloseButton, AsksTheWindowWhichMayRefuse)
{
    window.refuse = GetParam().refuse;
    inBar<QToolButton>(window, "TitleClose")->click();

    // The close may arrive after click() has returned, so the count is waited for.
    EXPECT_EVENTUALLY(window.closeEvents == 1);
    // What the close event decides, and nothing else.
    WaitUntil([] { return false; }, std::chrono::milliseconds(50));
    // A second close event during the pause would make this 2.
    EXPECT_EQ(window.closeEvents, 1);
    // Refused means still visible and accepted means hidden, so the row's flag is itself the
    // expected answer.
    EXPECT_EQ(window.isVisible(), GetParam().refuse);
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseButton,
                         testing::Values(CloseRow {"AcceptedClosesTheWindow", false},
                                         CloseRow {"RefusedLeavesItOpen", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ShownWindowWithBar, MinimiseButtonMinimisesTheWindow)
{
    inBar<QToolButton>(window, "TitleMinimize")->click();

    // The state is waited for, as the window system may take its time over it.
    EXPECT_EVENTUALLY(window.windowState() & Qt::WindowMinimized);
    // Qt counts a minimised window as visible, so this tells minimising from hiding.
    EXPECT_TRUE(window.isVisible());
}

// Desktops commonly maximise on this gesture. The caption is tried as well as the bar, because a
// label on top of the bar receives the mouse first.
TEST_F(ShownWindowWithBar, DoubleClickOnTheBarChangesNothing)
{
    const QRect before = window.geometry();
    TitleBar *bar = barOf(window);
    QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->rect().center());
    auto *caption = inBar(window, "TitleCaption");
    QTest::mouseDClick(caption, Qt::LeftButton, {}, caption->rect().center());

    // The condition never holds, so the wait runs its full 50 ms and gives a late change time to
    // show.
    WaitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(window.windowState(), Qt::WindowNoState);
    EXPECT_EQ(window.geometry(), before);
    EXPECT_TRUE(window.isVisible());
}

// --- The window menu: a right click on the bar offers what the buttons do, and no more.

struct MenuRow
{
    const char *name;
    Qt::WindowFlags flags;
    QStringList items; // empty: no menu at all
};

class WindowMenu : public testing::TestWithParam<MenuRow>
{
};

TEST_P(WindowMenu, OffersMinimiseWhereAskedAndCloseButNeverMaximise)
{
    const ScopedOwnTitleBars own(true);
    ClosableWindow window(GetParam().flags);
    ASSERT_NE(AddOwnTitleBar(window, TitleBar::Icon::Window), nullptr);
    // Shown first, so that the menu has a window on screen to open over.
    showExposed(window);
    TitleBar *bar = barOf(window);
    QTest::mouseClick(bar, Qt::RightButton, {}, bar->rect().center());

    auto *menu = bar->findChild<QMenu *>("TitleMenu");
    if (GetParam().items.isEmpty()) {
        // Either is right: no menu made at all, or one made and not shown.
        EXPECT_TRUE(menu == nullptr || !menu->isVisible());
        return;
    }
    ASSERT_NE(menu, nullptr);
    EXPECT_EVENTUALLY(menu->isVisible());
    // The whole list is compared, so order counts, and a separator would show up as an extra empty
    // text.
    QStringList items;
    for (QAction *action : menu->actions())
        items << action->text();
    EXPECT_EQ(items, GetParam().items);
    // An open popup holds the mouse, so it is closed before the window goes.
    menu->close();
}

// The texts are what the user sees, in menu order, with closing last;
// WindowMenuCloseAsksTheWindowWhichMayRefuse relies on that order.
INSTANTIATE_TEST_SUITE_P(
    Flags, WindowMenu,
    testing::Values(MenuRow {"MainWindow",
                             Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                 | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint,
                             {QStringLiteral("Minimizar"), QStringLiteral("Fechar")}},
                    MenuRow {"DialogWithAMenu",
                             Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                 | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint,
                             {QStringLiteral("Fechar")}},
                    // Qt adds the window menu to any window with a button on its title bar.
                    MenuRow {"NoMenuAsked", Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ShownWindowWithBar, WindowMenuCloseAsksTheWindowWhichMayRefuse)
{
    window.refuse = true;
    TitleBar *bar = barOf(window);
    QTest::mouseClick(bar, Qt::RightButton, {}, bar->rect().center());
    auto *menu = bar->findChild<QMenu *>("TitleMenu");
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> items = menu->actions();
    ASSERT_FALSE(items.isEmpty());
    items.last()->trigger();

    EXPECT_EVENTUALLY(window.closeEvents == 1);
    EXPECT_TRUE(window.isVisible());
}

TEST(NoticeBoxTitleBar, CloseButtonEndsTheBoxAsOkDoes)
{
    const ScopedOwnTitleBars own(true);
    NoticeBox box("Aviso");
    // Set up before the click, since a spy records only signals sent after it is made.
    QSignalSpy finished(&box, &QDialog::finished);
    showExposed(box);
    ASSERT_NE(inBar<QToolButton>(box, "TitleClose"), nullptr);
    EXPECT_EQ(inBar<QToolButton>(box, "TitleMinimize"), nullptr);
    // The icon's widget exists even here but is hidden; isVisibleTo asks about the icon itself,
    // whatever the state of the bar's parents.
    EXPECT_FALSE(inBar(box, "TitleIcon")->isVisibleTo(barOf(box)));

    inBar<QToolButton>(box, "TitleClose")->click();

    EXPECT_EVENTUALLY(!box.isVisible());
    ASSERT_EQ(finished.count(), 1);
    // The signal carries the result code. A plain QDialog gives Rejected when its window is
    // closed, so Accepted shows that the button counts as OK.
    EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Accepted);
}

TEST(FailureBoxTitleBar, IsOursFixedAndItsCloseEndsTheBox)
{
    const ScopedOwnTitleBars own(true);
    bool found = false;
    // These start at values the checks below refuse, so a reading that was never taken cannot
    // pass.
    bool minimize = true;
    Qt::Edges corner = Qt::LeftEdge;
    QRect buttons;
    int barHeight = 0;
    QSize size;
    // ShowFailure blocks until the box ends, so the box can be looked at only from this callback.
    ModalBoxDriver driver([&](QWidget *box) {
        TitleBar *bar = barOf(*box);
        if (!bar)
            return; // the driver reports the box still open
        found = true;
        minimize = inBar(*box, "TitleMinimize") != nullptr;
        // The last pixel at the bottom right, where a sizeable window would answer with both
        // edges.
        corner = bar->resizeEdgesAt(QPoint(box->width() - 1, box->height() - 1));
        barHeight = bar->height();
        size = box->size();
        // Unites the box's push buttons into one rectangle, in the box's coordinates. The bar's
        // own buttons are QToolButtons and stay out of it.
        for (QPushButton *button : box->findChildren<QPushButton *>())
            buttons |= QRect(button->mapTo(box, QPoint(0, 0)), button->size());
        // Comes last because it ends the box; all readings must be taken by then.
        inBar<QToolButton>(*box, "TitleClose")->click();
    });

    ShowFailure("Falhou");

    ASSERT_TRUE(found);
    EXPECT_FALSE(minimize);
    EXPECT_EQ(corner, Qt::Edges());
    // The box's own buttons stand whole below the bar.
    EXPECT_GE(buttons.top(), barHeight);
    // A box without push buttons would leave the rectangle null, and contains() refuses that.
    EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(buttons));
}

struct DialogRow
{
    const char *name;
    FileDialog::Kind kind;
};

class FileDialogTitleBar : public testing::TestWithParam<DialogRow>
{
};

TEST_P(FileDialogTitleBar, IsOursSizeableAndItsCloseCancels)
{
    const ScopedOwnTitleBars own(true);
    FileDialog dialog(GetParam().kind, QStringLiteral("Todos os Arquivos|*.*"), QStringLiteral("*.*"));
    QString caption;
    QString title;
    bool minimize = true;
    Qt::Edges corner;
    bool laidOutBelowTheBar = false;
    ModalBoxDriver driver([&](QWidget *box) {
        TitleBar *bar = barOf(*box);
        if (!bar)
            return; // the driver reports the box still open
        caption = inBar<QLabel>(*box, "TitleCaption")->text();
        title = box->windowTitle();
        minimize = inBar(*box, "TitleMinimize") != nullptr;
        corner = bar->resizeEdgesAt(QPoint(box->width() - 1, box->height() - 1));
        // The bar's height must be held back from the contents, or the dialog's layout would start
        // beneath the bar.
        laidOutBelowTheBar = box->contentsRect().top() >= bar->height();
        inBar<QToolButton>(*box, "TitleClose")->click();
    });

    // Blocks until the callback has clicked close; false is the answer of a cancelled dialog.
    EXPECT_FALSE(dialog.Execute(nullptr));
    // Without this, an empty caption would match an empty title and the next check would prove
    // nothing.
    EXPECT_FALSE(title.isEmpty());
    EXPECT_EQ(caption, title);
    EXPECT_FALSE(minimize);
    // The counterpart of the failure box, whose same corner gives no edge.
    EXPECT_EQ(corner, Qt::BottomEdge | Qt::RightEdge);
    EXPECT_TRUE(laidOutBelowTheBar);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileDialogTitleBar,
                         testing::Values(DialogRow {"Open", FileDialog::Kind::Open},
                                         DialogRow {"Save", FileDialog::Kind::Save}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- The client area keeps its size: the window grows by the bar.

// A scroll area keeps its viewport below the bar.
class ScrollWindow : public QScrollArea
{
public:
    ScrollWindow()
    {
        // A frame would set the viewport in from the window's edges and spoil the comparison of
        // places.
        setFrameShape(QFrame::NoFrame);
        auto *content = new QWidget;
        content->resize(260, 160);
        setWidget(content);
        // As large as the content, so that no scroll bar appears and narrows the viewport.
        resize(260, 160);
    }
    TitleBar *addBar()
    {
        // A scroll area places its viewport itself, so the bar's height is handed back through
        // this callback and kept free as a viewport margin. setViewportMargins is protected, hence
        // a class of its own.
        return AddOwnTitleBar(*this, TitleBar::Icon::Window,
                              [this](int height) { setViewportMargins(0, height, 0, 0); });
    }
};

struct ClientRow
{
    const char *name;
    // Called twice in a test, once for the window without a bar and once for the one with it, so
    // it must build the same window each time.
    std::function<std::unique_ptr<QWidget>()> make;
    // Gives back the window's bar, or null while the switch is off.
    std::function<TitleBar *(QWidget &)> addBar;
    // What stands in the client area, by objectName, whose place in it must not move.
    const char *control;
};

std::unique_ptr<QWidget> fixedDialog()
{
    auto dialog = std::make_unique<QDialog>();
    auto *button = new QPushButton(QStringLiteral("OK"), dialog.get());
    button->setObjectName("Control");
    // Placed by hand with no layout, so nothing but the adding of the bar can move it down.
    button->setGeometry(12, 8, 80, 24);
    // The fixed height has to grow too: with a bar 30 high, 200 by 100 becomes 200 by 130 and
    // stays fixed.
    dialog->setFixedSize(200, 100);
    return dialog;
}

// No size is set, so the layout decides it, and the bar must not squeeze what the layout asks for.
std::unique_ptr<QWidget> laidOutDialog()
{
    auto dialog = std::make_unique<QDialog>();
    auto *column = new QVBoxLayout(dialog.get());
    column->addWidget(new QLabel(QStringLiteral("Texto"), dialog.get()));
    auto *button = new QPushButton(QStringLiteral("OK"), dialog.get());
    button->setObjectName("Control");
    column->addWidget(button);
    return dialog;
}

class ClientArea : public testing::TestWithParam<ClientRow>
{
};

// Makes the same window twice, with the switch off and then on, and takes the first as the measure
// for the second.
TEST_P(ClientArea, KeepsItsSizeAndItsControlsTheirPlaces)
{
    std::unique_ptr<QWidget> plain;
    {
        // The block ends this setting before the next one begins.
        const ScopedOwnTitleBars off(false);
        plain = GetParam().make();
        EXPECT_EQ(GetParam().addBar(*plain), nullptr);
    }
    const ScopedOwnTitleBars own(true);
    std::unique_ptr<QWidget> withBar = GetParam().make();
    TitleBar *bar = GetParam().addBar(*withBar);
    ASSERT_NE(bar, nullptr);
    showExposed(*plain);
    showExposed(*withBar);

    EXPECT_GT(bar->height(), 0);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, withBar->width(), bar->height()));
    EXPECT_EQ(clientArea(*withBar).size(), plain->size());
    // Both must be fixed or both not: adding a bar may neither free a fixed window nor fix a
    // sizeable one.
    EXPECT_EQ(withBar->minimumSize() == withBar->maximumSize(), plain->minimumSize() == plain->maximumSize());
    const auto *before = plain->findChild<QWidget *>(GetParam().control);
    const auto *after = withBar->findChild<QWidget *>(GetParam().control);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    const QPoint clientOrigin(0, bar->height());
    // With a bar 30 high, the button made at (12, 8) stands at (12, 38) in the window; less the
    // origin (0, 30) it is at (12, 8) again.
    EXPECT_EQ(QRect(after->mapTo(withBar.get(), QPoint(0, 0)) - clientOrigin, after->size()),
              QRect(before->mapTo(plain.get(), QPoint(0, 0)), before->size()));
}

// The cast in the ScrollArea row holds because that row's own make builds a ScrollWindow. The
// viewport's name is the one Qt gives it.
INSTANTIATE_TEST_SUITE_P(
    Windows, ClientArea,
    testing::Values(
        ClientRow {"ControlsAtFixedPlaces", fixedDialog,
                   [](QWidget &w) { return AddOwnTitleBar(w, TitleBar::Icon::None); }, "Control"},
        ClientRow {"LaidOut", laidOutDialog,
                   [](QWidget &w) { return AddOwnTitleBar(w, TitleBar::Icon::Window); }, "Control"},
        ClientRow {"ScrollArea", [] { return std::make_unique<ScrollWindow>(); },
                   [](QWidget &w) { return static_cast<ScrollWindow &>(w).addBar(); },
                   "qt_scrollarea_viewport"},
        ClientRow {"NoticeBox",
                   [] { return std::unique_ptr<QWidget>(std::make_unique<NoticeBox>("Um aviso")); },
                   // The box adds its own bar as it is made.
                   [](QWidget &w) { return barOf(w); }, "OK"}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Resizing at the edges: sizeable windows only.

struct EdgeRow
{
    const char *name;
    QPoint at; // from the window's top-left corner; negative counts from the right or bottom edge
    // The answer for the sizeable window only; the two fixed ones must give no edge in every row.
    Qt::Edges sizeable;
};

class Edges : public testing::TestWithParam<EdgeRow>
{
};

QPoint inWindow(QPoint at, QSize size)
{
    // In a window 300 wide, -1 becomes 299, the last column, and -400 becomes -100, which lies
    // outside.
    return {at.x() < 0 ? size.width() + at.x() : at.x(), at.y() < 0 ? size.height() + at.y() : at.y()};
}

TEST_P(Edges, ResizeASizeableWindowAndNeverAFixedOne)
{
    const ScopedOwnTitleBars own(true);
    ClosableWindow sizeable;
    TitleBar *sizeableBar = AddOwnTitleBar(sizeable, TitleBar::Icon::Window);
    ClosableWindow fixed(Qt::Dialog);
    fixed.setFixedSize(300, 200);
    TitleBar *fixedBar = AddOwnTitleBar(fixed, TitleBar::Icon::None);
    // Fixed by the flag alone, with its size limits left open, so the bar must heed the flag as
    // well as equal limits.
    ClosableWindow fixedByHint(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    TitleBar *hintBar = AddOwnTitleBar(fixedByHint, TitleBar::Icon::None);

    // The size is read after the bar was added, so negative places count from the edges of the
    // grown window.
    EXPECT_EQ(sizeableBar->resizeEdgesAt(inWindow(GetParam().at, sizeable.size())), GetParam().sizeable);
    EXPECT_EQ(fixedBar->resizeEdgesAt(inWindow(GetParam().at, fixed.size())), Qt::Edges());
    EXPECT_EQ(hintBar->resizeEdgesAt(inWindow(GetParam().at, fixedByHint.size())), Qt::Edges());
}

// LeftOfTheWindow guards against a test for small x alone, which would take -100 for the left
// edge. InsideTheBar shows that the top strip ends above y 12, leaving the rest of the bar free.
INSTANTIATE_TEST_SUITE_P(Places, Edges,
                         testing::Values(EdgeRow {"TopLeftCorner", {0, 0}, Qt::TopEdge | Qt::LeftEdge},
                                         EdgeRow {
                                             "BottomRightCorner", {-1, -1}, Qt::BottomEdge | Qt::RightEdge},
                                         EdgeRow {"TopEdgeOfTheBar", {100, 1}, Qt::TopEdge},
                                         EdgeRow {"LeftEdge", {2, 100}, Qt::LeftEdge},
                                         EdgeRow {"RightEdge", {-3, 100}, Qt::RightEdge},
                                         EdgeRow {"BottomEdge", {100, -2}, Qt::BottomEdge},
                                         EdgeRow {"InsideTheBar", {100, 12}, Qt::Edges()},
                                         EdgeRow {"InsideTheClientArea", {100, 100}, Qt::Edges()},
                                         EdgeRow {"LeftOfTheWindow", {-400, 100}, Qt::Edges()}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
