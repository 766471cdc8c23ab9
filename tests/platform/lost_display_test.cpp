/*
 * Checks how the loss of the display connection is recognised and what a watch on it does to the
 * process. The first table feeds message types and texts straight to IsLostDisplayMessage. The
 * second needs a process that may end, so runChild forks: the child installs a LostDisplayWatch
 * and logs one warning, and the parent collects its stderr, its last words and its exit code
 * through two pipes. Exit code 0 then means that the watch ended the child, kCameBack that the
 * warning returned.
 */
#include "platform/lost_display.h"
#include "tests/support/row_name.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

struct MessageRow
{
    const char *name;
    QtMsgType type;
    const char *message;
    bool lost;
};

// The words count only at the start of a message and not at debug level: SameWordsAsDebug repeats
// the first row's text and QuotedLater puts it after "note: ", and both expect false.
const MessageRow kMessageRows[] = {
    {"XcbServerGone", QtWarningMsg, "The X11 connection broke (error 1). Did the X11 server die?", true},
    {"XcbWithReason", QtWarningMsg, "The X11 connection broke: I/O error (code 1)", true},
    {"WaylandCompositorGone", QtWarningMsg, "The Wayland connection broke. Did the Wayland compositor die?",
     true},
    {"WaylandProtocolError", QtWarningMsg, "The Wayland connection experienced a fatal error: Protocol error",
     true},
    {"WaylandAsFatal", QtFatalMsg, "The Wayland connection broke. Did the Wayland compositor die?", true},
    {"SameWordsAsDebug", QtDebugMsg, "The X11 connection broke (error 1). Did the X11 server die?", false},
    {"OtherWarning", QtWarningMsg, "QXcbConnection: XCB error: 3 (BadWindow)", false},
    {"QuotedLater", QtWarningMsg, "note: The X11 connection broke", false},
};

class LostDisplayMessage : public testing::TestWithParam<MessageRow>
{
};

TEST_P(LostDisplayMessage, IsRecognisedByQtsOwnWords)
{
    const MessageRow &row = GetParam();
    EXPECT_EQ(IsLostDisplayMessage(row.type, QString::fromLatin1(row.message)), row.lost);
}

INSTANTIATE_TEST_SUITE_P(Table, LostDisplayMessage, testing::ValuesIn(kMessageRows), RowName());

// A message given in a child process with a watch in place, as Qt gives it before it ends the
// process itself: what the child printed, what its last words wrote, and how it ended.
struct ChildEnd
{
    int exitCode = -1;
    std::string printed;
    std::string lastWords;
};

// Exit code of a child that came back from the message, as Qt's own exit would follow.
constexpr int kCameBack = 7;

template<typename Body>
ChildEnd runChild(Body body)
{
    int errPipe[2];
    int wordsPipe[2];
    if (pipe(errPipe) != 0 || pipe(wordsPipe) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(errPipe[1], STDERR_FILENO);
        close(errPipe[0]);
        close(wordsPipe[0]);
        body(wordsPipe[1]);
        // Leaves without running static destructors or exit handlers, which belong to the test
        // program this child is a copy of.
        std::_Exit(kCameBack);
    }
    // The parent must drop its own write ends, or the reads below would never see the end of the
    // pipes and would block for good.
    close(errPipe[1]);
    close(wordsPipe[1]);
    const auto readAll = [](int fd) {
        std::string text;
        char buffer[256];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        close(fd);
        return text;
    };
    ChildEnd end;
    end.printed = readAll(errPipe[0]);
    end.lastWords = readAll(wordsPipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal gives -1, which no row expects.
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

struct WatchRow
{
    const char *name;
    const char *message;
    bool connectionGone;
    bool fromOtherThread;
    int exitCode;
    bool printed;
    // Empty where the last words must not be written.
    const char *lastWords;
};

const WatchRow kWatchRows[] = {
    {"X11GoneEndsWithZeroSilently", "The X11 connection broke (error 1). Did the X11 server die?", true,
     false, 0, false, "last"},
    {"WaylandGoneEndsWithZeroSilently", "The Wayland connection broke. Did the Wayland compositor die?", true,
     false, 0, false, "last"},
    {"FromAnotherThreadEndsWithoutLastWords", "The Wayland connection broke. Did the Wayland compositor die?",
     true, true, 0, false, ""},
    {"ConnectionStillThereIsLeftToQt", "The X11 connection broke (error 1). Did the X11 server die?", false,
     false, kCameBack, true, ""},
    {"OtherWarningGoesOn", "something else", true, false, kCameBack, true, ""},
};

class LostDisplayWatching : public testing::TestWithParam<WatchRow>
{
};

TEST_P(LostDisplayWatching, EndsTheProcessOnlyForAConnectionReallyGone)
{
    const WatchRow &row = GetParam();
    const ChildEnd end = runChild([&row](int words) {
        // Set in the child alone; it makes Qt log to stderr, here the pipe, even though that is no
        // terminal.
        qputenv("QT_FORCE_STDERR_LOGGING", "1");
        const LostDisplayWatch watch(
            [words] { [[maybe_unused]] const auto written = write(words, "last", 4); },
            [&row] { return row.connectionGone; });
        const auto warn = [&row] {
            qWarning("%s", row.message);
        };
        // Joined at once, so that the message is handled while the watch still lives; it goes at
        // the end of this body.
        if (row.fromOtherThread)
            std::thread(warn).join();
        else
            warn();
    });
    EXPECT_EQ(end.exitCode, row.exitCode);
    EXPECT_EQ(!end.printed.empty(), row.printed) << end.printed;
    EXPECT_EQ(end.lastWords, row.lastWords);
}

INSTANTIATE_TEST_SUITE_P(Table, LostDisplayWatching, testing::ValuesIn(kWatchRows), RowName());

} // namespace
