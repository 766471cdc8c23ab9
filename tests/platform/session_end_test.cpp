#include "platform/session_end.h"
#include "tests/support/row_name.h"
#include "tests/support/wait.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

struct SignalRow
{
    const char *name;
    int signal;
};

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

INSTANTIATE_TEST_SUITE_P(Table, EndingSignal, testing::ValuesIn(kSignalRows), RowName());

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

// The probe's run: what it wrote, how it ended.
struct ProbeEnd
{
    std::string written;
    bool ended = false; // by itself within the test's bound
    int exitCode = -1;
};

// Starts the probe, waits for its first line, sends it the signals `sent` 100 ms apart and waits up to
// `bound` for its end; a probe still running then is killed.
// With `refused`, the system refuses the probe every change of that signal's action.
ProbeEnd runProbe(const char *mode, int graceSeconds, const std::vector<int> &sent,
                  std::chrono::seconds bound, int refused = 0)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    const std::string grace = std::to_string(graceSeconds);
    const std::string refusedSignal = std::to_string(refused);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execl(VELUMO_BLOCKED_LOOP_PROBE, VELUMO_BLOCKED_LOOP_PROBE, mode, grace.c_str(),
              refused ? refusedSignal.c_str() : nullptr, nullptr);
        _exit(127);
    }
    close(out[1]);
    ProbeEnd end;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        end.written += c;
    end.written += '\n';
    for (const int signal : sent) {
        kill(child, signal);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            close(out[0]);
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    end.ended = true;
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ssize_t got;
    char buffer[256];
    while ((got = read(out[0], buffer, sizeof buffer)) > 0)
        end.written.append(buffer, static_cast<std::size_t>(got));
    close(out[0]);
    return end;
}

struct EndRow
{
    const char *name;
    const char *mode;
    int graceSeconds;
    std::vector<int> sent;
    const char *written; // everything the probe wrote
    int refused = 0; // the signal whose action the system does not let the probe change
};

// The test waits 20 s at most: well past a grace of 1 s, far short of one of 60 s, so that with a
// grace of 60 s only the second signal can end the probe in time.
const EndRow kEndRows[] = {
    {"FreeLoopEndsInOrder", "free", 60, {SIGTERM}, "running\nended in order\n"},
    {"BlockedLoopEndsWhenTheGraceIsOver", "block", 1, {SIGTERM}, "blocking\n"},
    {"BlockedLoopEndsOnHangUpToo", "block", 1, {SIGHUP}, "blocking\n"},
    {"SecondSignalEndsABlockedLoopAtOnce", "block", 60, {SIGTERM, SIGINT}, "blocking\n"},
    {"SecondSignalOfTheSameKind", "block", 60, {SIGINT, SIGINT}, "blocking\n"},
    // No alarm can count the grace: the first signal ends the process at once, rather than never
    // (a blocked loop) or by the alarm's default action.
    {"WithoutTheAlarmTheFirstSignalEndsABlockedLoop", "block", 60, {SIGTERM}, "blocking\n", SIGALRM},
    // A signal the watch cannot take keeps its earlier action; the others end in order.
    {"ARefusedSignalLeavesTheOthersInOrder", "free", 60, {SIGTERM}, "running\nended in order\n", SIGHUP},
};

class SessionEndBound : public testing::TestWithParam<EndRow>
{
};

TEST_P(SessionEndBound, EndsWithExitCodeZero)
{
    const EndRow &row = GetParam();
    const ProbeEnd end =
        runProbe(row.mode, row.graceSeconds, row.sent, std::chrono::seconds(20), row.refused);
    EXPECT_TRUE(end.ended) << "still running; it wrote: " << end.written;
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(end.written, row.written);
}

INSTANTIATE_TEST_SUITE_P(Table, SessionEndBound, testing::ValuesIn(kEndRows), RowName());

} // namespace
