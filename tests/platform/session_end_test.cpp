#include "platform/session_end.h"
#include "tests/support/wait.h"

#include <csignal>
#include <string>

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

struct SignalRow
{
    const char *name;
    int signal;
};

void PrintTo(const SignalRow &row, std::ostream *os)
{
    *os << row.name;
}

const SignalRow kSignalRows[] = {
    {"Shutdown", SIGTERM},
    {"LogOff", SIGHUP},
    {"CtrlC", SIGINT},
};

class EndingSignal : public testing::TestWithParam<SignalRow>
{
};

TEST_P(EndingSignal, IsReportedFromTheEventLoopAndNotBefore)
{
    SessionEndWatch watch;
    QSignalSpy ended(&watch, &SessionEndWatch::endRequested);
    std::raise(GetParam().signal);
    // The handler only writes to the pipe; the report waits for the loop.
    EXPECT_EQ(ended.count(), 0);
    EXPECT_EVENTUALLY(ended.count() == 1);
}

INSTANTIATE_TEST_SUITE_P(Table, EndingSignal, testing::ValuesIn(kSignalRows),
                         [](const auto &info) { return std::string(info.param.name); });

extern "C" void ignoreSignal(int) {}

TEST(SessionEnd, SignalsKeepTheirEarlierActionsWhenTheWatchGoes)
{
    struct sigaction own = {};
    own.sa_handler = ignoreSignal;
    sigemptyset(&own.sa_mask);
    struct sigaction before[3];
    const int ending[] = {SIGTERM, SIGHUP, SIGINT};
    for (int i = 0; i < 3; ++i)
        sigaction(ending[i], &own, &before[i]);
    {
        const SessionEndWatch watch;
        struct sigaction during = {};
        sigaction(SIGTERM, nullptr, &during);
        EXPECT_NE(during.sa_handler, &ignoreSignal);
    }
    for (int i = 0; i < 3; ++i) {
        struct sigaction after = {};
        sigaction(ending[i], &before[i], &after);
        EXPECT_EQ(after.sa_handler, &ignoreSignal) << "signal " << ending[i];
    }
}

} // namespace
