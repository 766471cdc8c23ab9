/*
 * Checks that a window with a NormalStateKeeper does not stay maximised or full screen: each row
 * puts a shown window into one state, runs the event loop until the state is gone, and expects the
 * earlier geometry back.
 */
#include "platform/window_manager.h"
#include "tests/support/row_name.h"

#include <string>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

struct RefusedStateRow
{
    const char *name;
    Qt::WindowState state;
};

const RefusedStateRow kRefusedStates[] = {
    {"Maximised", Qt::WindowMaximized},
    {"FullScreen", Qt::WindowFullScreen},
};

class RefusedState : public testing::TestWithParam<RefusedStateRow>
{
};

TEST_P(RefusedState, IsLeftAtOnceForTheGeometryBefore)
{
    QWidget window;
    new NormalStateKeeper(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.setGeometry(QRect(window.geometry().topLeft() + QPoint(7, 5), QSize(500, 300)));
    QCoreApplication::processEvents();
    const QRect before = window.geometry();

    // As a window manager that ignores the missing maximise box puts it.
    window.setWindowState(GetParam().state);
    // The state must be taken up first, or the checks below would pass without the keeper doing
    // anything.
    ASSERT_TRUE(window.windowState() & GetParam().state);
    // Gives up after 50 rounds of about 10 ms at most, so a state that stays fails the test
    // instead of hanging it.
    for (int i = 0; i < 50 && (window.windowState() & GetParam().state); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();

    EXPECT_FALSE(window.windowState() & GetParam().state);
    EXPECT_EQ(window.geometry(), before);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedState, testing::ValuesIn(kRefusedStates), RowName());

} // namespace
