// The program as a user starts it, in a process of its own.
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The set of signals a process ignores, from the "SigIgn:" line of its /proc status; 0 when it
// cannot be read.
unsigned long long ignoredSignals(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigIgn:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16);
    }
    return 0;
}

// A save past the file size limit then fails as a short write that the save reports, instead of
// the signal ending the program (the save itself is tested with the file functions).
TEST(Program, IgnoresTheFileSizeLimitSignalFromItsStart)
{
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(VELUMO_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();
    const unsigned long long bit = 1ULL << (SIGXFSZ - 1);
    bool ignored = false;
    for (int wait = 0; wait < 3000 && !ignored && program.state() == QProcess::Running; ++wait) {
        ignored = (ignoredSignals(program.processId()) & bit) != 0;
        if (!ignored)
            QThread::msleep(10);
    }
    EXPECT_TRUE(ignored);
    EXPECT_EQ(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished(30000);
}

} // namespace
