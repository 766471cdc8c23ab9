// The wait every GUI test leans on: should it pass a condition that never held, tests would pass
// with it.
#include "tests/support/wait.h"

#include <chrono>
#include <memory>

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(WaitUntil, HoldsOnceTheEventLoopHasMadeTheConditionTrue)
{
    bool fired = false;
    // Gone with the test, so that a timer that fires later writes to nothing of it.
    const QObject context;
    QTimer::singleShot(20, &context, [&] { fired = true; });
    EXPECT_TRUE(WaitUntil([&] { return fired; }, 5s));
}

TEST(WaitUntil, FailsOnceTheTimeoutHasPassed)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(WaitUntil([] { return false; }, 100ms));
    EXPECT_GE(clock.elapsed(), 100);
}

TEST(WaitUntil, RunsDeletionsPostedWithDeleteLater)
{
    auto *object = new QObject;
    // Shared with the connection, which may outlive the test should the deletion never run.
    const auto destroyed = std::make_shared<bool>(false);
    QObject::connect(object, &QObject::destroyed, [destroyed] { *destroyed = true; });
    object->deleteLater();
    EXPECT_TRUE(WaitUntil([&] { return *destroyed; }, 5s));
}

} // namespace
