// Two programs saving the same file at once: the second waits for the first, or gives up and
// changes nothing; the two texts never mix.
#include "core/files/save_whole_file.h"
#include "tests/core/files/file_fixture.h"
#include "tests/support/row_name.h"

#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

// A saver in a process of its own, that says how its save ended on a pipe.
class SaverProcess
{
public:
    // Saves `content` to `target`. With `stopHalfWay`, the saver stops itself (SIGSTOP) once it
    // has handed the first piece, after saying "w".
    SaverProcess(const std::string &target, std::vector<std::string> pieces, bool stopHalfWay)
    {
        int channel[2];
        if (::pipe(channel) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(channel[0]);
            std::string said;
            try {
                bool first = true;
                WriteWholeFile(target, sizeOf(piecesOf(pieces)), [&](const ByteSink &sink) {
                    for (const std::string &piece : pieces) {
                        if (!sink(piece))
                            return false;
                        if (first && stopHalfWay && ::write(channel[1], "w", 1) == 1)
                            ::raise(SIGSTOP);
                        first = false;
                    }
                    return true;
                });
                said = "saved";
            } catch (const FileError &failure) {
                said = describe(failure);
            }
            const bool sent =
                ::write(channel[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
            ::_exit(sent ? 0 : 1);
        }
        ::close(channel[1]);
        m_channel = channel[0];
    }
    SaverProcess(const SaverProcess &) = delete;
    SaverProcess &operator=(const SaverProcess &) = delete;
    ~SaverProcess()
    {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_channel >= 0)
            ::close(m_channel);
    }

    pid_t pid() const { return m_pid; }

    // Waits until the saver has stopped itself half way.
    bool waitUntilStopped()
    {
        char said = 0;
        int status = 0;
        return ::read(m_channel, &said, 1) == 1 && said == 'w'
            && ::waitpid(m_pid, &status, WUNTRACED) == m_pid && WIFSTOPPED(status);
    }

    // The saver has ended, and is left for outcome() to reap.
    bool hasEnded() const
    {
        siginfo_t info {};
        return ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0
            && info.si_pid == m_pid;
    }

    // The end of its save: "saved", or the failure.
    std::string outcome()
    {
        std::string said;
        char piece[256];
        for (ssize_t got; (got = ::read(m_channel, piece, sizeof piece)) > 0;)
            said.append(piece, static_cast<std::size_t>(got));
        ::waitpid(m_pid, nullptr, 0);
        m_reaped = true;
        return said;
    }

private:
    pid_t m_pid = -1;
    int m_channel = -1;
    bool m_reaped = false;
};

struct TimingRow
{
    const char *name;
    std::chrono::milliseconds stoppedFor; // how long the first saver stays stopped half way
    bool secondSaves; // the second saver gets the file within its wait
};

const TimingRow kTimingRows[] = {
    {"FirstResumesAtOnce", std::chrono::milliseconds(0), true},
    {"FirstResumesWellWithinTheWait", std::chrono::milliseconds(400), true},
    // The wait is 2 s at most: the first saver is held long past it.
    {"FirstStaysStoppedPastTheWait", std::chrono::milliseconds(4500), false},
};

class TwoSavers : public FileTest, public testing::WithParamInterface<TimingRow>
{
};

TEST_P(TwoSavers, NeverMixTheirTexts)
{
    const TimingRow &row = GetParam();
    // A second name, so that both savers write the file itself.
    const std::string target = path("shared.vlm");
    const std::string old(3 << 20, 'o');
    writeBytes(target, old);
    ASSERT_EQ(::link(target.c_str(), path("other name").c_str()), 0);
    const std::vector<std::string> before = entriesOf(dir.path());
    const std::vector<std::string> first = {std::string(4 << 20, 'A'), std::string(4 << 20, 'A')};
    const std::string second(5 << 20, 'B');

    SaverProcess holder(target, first, true);
    ASSERT_TRUE(holder.waitUntilStopped());
    SaverProcess waiter(target, {second}, false);
    std::this_thread::sleep_for(row.stoppedFor);
    const bool endedWhileFirstStopped = waiter.hasEnded();
    ::kill(holder.pid(), SIGCONT);
    const std::string waiterSaid = waiter.outcome();

    EXPECT_EQ(holder.outcome(), "saved");
    if (row.secondSaves) {
        EXPECT_EQ(waiterSaid, "saved");
        EXPECT_FALSE(endedWhileFirstStopped) << "the second saver wrote while the first was half way";
        EXPECT_EQ(readBytes(target) == second, true) << "the second text, whole";
    } else {
        EXPECT_EQ(waiterSaid, "write " + std::to_string(EAGAIN) + " " + target);
        EXPECT_TRUE(endedWhileFirstStopped) << "the second saver gave up while the first was stopped";
        EXPECT_EQ(readBytes(target) == first[0] + first[1], true) << "the first text, whole";
    }
    EXPECT_EQ(readBytes(path("other name")) == readBytes(target), true);
    EXPECT_EQ(entriesOf(dir.path()), before) << "no copy is left";
}

INSTANTIATE_TEST_SUITE_P(Table, TwoSavers, testing::ValuesIn(kTimingRows), RowName());

} // namespace
