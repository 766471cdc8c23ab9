#pragma once

#include <chrono>
#include <functional>

#include <QObject>

#include <gtest/gtest.h>

// Waiting inside a GoogleTest body. Qt Test's QTRY_* and QVERIFY report to Qt Test's own logger,
// which GoogleTest never reads: a failing wait there returns early and the test passes. These wait
// and then report through GoogleTest.

// Processes events until `condition` holds or `timeout` has passed; whether it held at the end.
bool WaitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Waits for the condition, then checks it as EXPECT_TRUE / ASSERT_TRUE do, naming it on failure.
#define EXPECT_EVENTUALLY(condition)                                                                         \
    EXPECT_TRUE(WaitUntil([&] { return static_cast<bool>(condition); })) << "never held: " #condition
#define ASSERT_EVENTUALLY(condition)                                                                         \
    ASSERT_TRUE(WaitUntil([&] { return static_cast<bool>(condition); })) << "never held: " #condition

// Ends the event loop with exit code 1 should nothing else end it within ten seconds, so that a test
// of how the program ends fails instead of hanging; `fired` tells whether it had to.
class LoopSafety
{
public:
    LoopSafety();
    bool fired = false;

private:
    QObject m_context;
};
