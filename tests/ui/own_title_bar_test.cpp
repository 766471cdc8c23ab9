/*
 * Checks the program's windows with their own title bar switched on. The main window and the About
 * box are each built twice, without and with the bar, to show that the bar adds its height on top
 * and leaves the client area as it was. Two further tests look at the main window's scroll bars
 * and at closing the About box through the bar. The ScopedOwnTitleBars setting takes effect when a
 * window is made, so it must be in place before the window is.
 */
#include "frame/title_bar.h"
#include "tests/frame/title_bar_lookup.h"
#include "tests/support/modal_flow.h"
#include "tests/support/row_name.h"
#include "tests/support/wait.h"
#include "ui/usobre.h"
#include "ui/uvelumo.h"
#include "ui/version.h"

#include <functional>
#include <memory>

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

struct WindowRow
{
    const char *name;
    std::function<std::unique_ptr<QWidget>()> make;
    QString caption;
    bool minimize;
    bool icon;
    bool sizeable;
    const char *control; // a control whose place in the client area must not move
};

class ProgramWindow : public testing::TestWithParam<WindowRow>
{
};

TEST_P(ProgramWindow, CarriesOurBarAboveAClientAreaOfTheSameSize)
{
    std::unique_ptr<QWidget> plain;
    {
        // This setting ends with the block, before the next one starts. The plain window is shown
        // later, while bars are on, and must still have none.
        const ScopedOwnTitleBars off(false);
        plain = GetParam().make();
    }
    const ScopedOwnTitleBars own(true);
    std::unique_ptr<QWidget> window = GetParam().make();
    ASSERT_EQ(barOf(*plain), nullptr);
    TitleBar *bar = barOf(*window);
    ASSERT_NE(bar, nullptr);
    for (QWidget *shown : {plain.get(), window.get()}) {
        shown->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    }

    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(inBar<QLabel>(*window, "TitleCaption")->text(), GetParam().caption);
    EXPECT_EQ(inBar(*window, "TitleMinimize") != nullptr, GetParam().minimize);
    EXPECT_NE(inBar(*window, "TitleClose"), nullptr);
    // The icon widget is expected in both windows and is merely hidden in the About box, so its
    // visibility is compared; the minimize button is instead absent there.
    EXPECT_EQ(inBar(*window, "TitleIcon")->isVisibleTo(bar), GetParam().icon);
    EXPECT_EQ(bar->resizeEdgesAt(QPoint(0, 0)) != Qt::Edges(), GetParam().sizeable);

    // Only the top margin grows: with a bar 30 high, a plain window of 400 by 300 must become 400
    // by 330, and a control at (10, 20) must move to (10, 50).
    EXPECT_EQ(window->size(), plain->size().grownBy(QMargins(0, bar->height(), 0, 0)));
    const auto *before = plain->findChild<QWidget *>(GetParam().control);
    const auto *after = window->findChild<QWidget *>(GetParam().control);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->mapTo(window.get(), QPoint(0, 0)),
              before->mapTo(plain.get(), QPoint(0, 0)) + QPoint(0, bar->height()));
    EXPECT_EQ(after->size(), before->size());
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ProgramWindow,
    testing::Values(WindowRow {"MainWindow", [] { return std::make_unique<TfrmVelumo>(); },
                               QStringLiteral(VELUMO_MAIN_CAPTION), true, true, true, "MemDescriptografar"},
                    WindowRow {"AboutBox", [] { return std::make_unique<TfrmSobre>(); },
                               QStringLiteral("Sobre"), false, false, false, "OKButton"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MainWindowWithOwnBar, ShowsTheWholeLayoutWithoutScrollBars)
{
    const ScopedOwnTitleBars own(true);
    TfrmVelumo window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(window.viewport()->size(), window.layoutExtent());
    EXPECT_FALSE(window.verticalScrollBar()->isVisible());
    EXPECT_FALSE(window.horizontalScrollBar()->isVisible());

    // Made smaller, its vertical scroll bar starts below the bar.
    window.resize(window.width() - 50, window.height() - 50);
    ASSERT_EVENTUALLY(window.verticalScrollBar()->isVisible());
    EXPECT_GE(window.verticalScrollBar()->mapTo(&window, QPoint(0, 0)).y(), barOf(window)->height());
}

TEST(AboutBoxWithOwnBar, CloseButtonEndsTheModalShowing)
{
    const ScopedOwnTitleBars own(true);
    TfrmVelumo main;
    TfrmSobre about;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    bool closeFound = false;
    // The driver must exist before showModalFor, which does not return until the box has closed.
    // closeFound separates a missing button from one whose click did nothing.
    ModalBoxDriver driver([&](QWidget *box) {
        auto *close = inBar<QToolButton>(*box, "TitleClose");
        closeFound = close != nullptr;
        if (close)
            close->click();
    });

    about.showModalFor(&main);

    EXPECT_TRUE(closeFound);
    EXPECT_FALSE(about.isVisible());
}

} // namespace
