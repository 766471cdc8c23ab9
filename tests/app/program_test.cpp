// The program as a user starts it, in a process of its own.
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A set of signals of a process from its /proc status: "SigIgn:" those it ignores, "SigCgt:" those
// it handles; 0 when it cannot be read.
unsigned long long signalSet(qint64 pid, const std::string &field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stoull(line.substr(field.size()), nullptr, 16);
    }
    return 0;
}

// Waits until the running program has `signal` in the set `field` names.
bool waitForSignalIn(QProcess &program, const std::string &field, int signal)
{
    const unsigned long long bit = 1ULL << (signal - 1);
    for (int wait = 0; wait < 3000 && program.state() == QProcess::Running; ++wait) {
        if ((signalSet(program.processId(), field) & bit) != 0)
            return true;
        QThread::msleep(10);
    }
    return false;
}

// A save past the file size limit then fails as a short write that the save reports, instead of
// the signal ending the program (the save itself is tested with the file functions).
TEST(Program, IgnoresTheFileSizeLimitSignalFromItsStart)
{
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(VELUMO_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();
    EXPECT_TRUE(waitForSignalIn(program, "SigIgn:", SIGXFSZ));
    EXPECT_EQ(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished(30000);
}

// A session's end (here SIGTERM, once the program handles it) ends the program in order, with exit
// code 0.
TEST(Program, EndsWithExitCodeZero)
{
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(VELUMO_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();
    ASSERT_TRUE(waitForSignalIn(program, "SigCgt:", SIGTERM)) << "the program never handled SIGTERM";
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
