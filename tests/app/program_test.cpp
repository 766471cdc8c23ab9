// The program as a user starts it, in a process of its own.
#include "tests/support/row_name.h"
#include "ui/version.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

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

// The program's ending for each kind of command line, run as a shell runs it without any display:
// neither DISPLAY nor WAYLAND_DISPLAY, and no platform chosen.
struct EndingRow
{
    const char *name;
    QStringList arguments;
    QStringList environment; // added to the displayless one
    int exitCode;
    std::string out;
    std::string error; // what standard error holds, whole
};

const std::string kNoDisplay =
    "velumo: cannot open a display: no X display or Wayland compositor could be reached\n";

const EndingRow kEndingRows[] = {
    {"VersionNeedsNoDisplay", {"--version"}, {}, 0, "velumo " VELUMO_VERSION_TEXT "\n", ""},
    {"HelpNeedsNoDisplay", {"--help"}, {}, 0, "", ""},
    {"UnknownOptionIsAUsageError",
     {"--bogus"},
     {},
     2,
     "",
     "velumo: Unknown option 'bogus'. Veja 'velumo --help'.\n"},
    {"TwoFilesForOneSideIsAUsageError",
     {"a.vlm", "b.VLM"},
     {},
     2,
     "",
     "velumo: Dois arquivos para o lado do texto cifrado: 'a.vlm' e 'b.VLM'. Veja 'velumo --help'.\n"},
    {"UsageErrorInTheLocalesEncoding",
     {"--encipher", "2", "--decipher", "3"},
     {"LC_ALL=C"},
     2,
     "",
     "velumo: --encipher e --decipher n?o v?o juntos. Veja 'velumo --help'.\n"},
    {"WindowWithoutADisplay", {}, {}, 1, "", kNoDisplay},
    {"WindowWithFilesWithoutADisplay", {"a.txt"}, {}, 1, "", kNoDisplay},
    {"WindowOnAnXDisplayThatIsNotThere", {}, {"DISPLAY=:9876"}, 1, "", kNoDisplay},
    {"WindowWithoutACompositor",
     {},
     {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=velumo-none", "XDG_RUNTIME_DIR=/tmp"},
     1,
     "",
     kNoDisplay},
};

class ProgramEnding : public testing::TestWithParam<EndingRow>
{
};

TEST_P(ProgramEnding, ExitsWithItsCodeAndMessage)
{
    const EndingRow &row = GetParam();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("LANGUAGE"), QString());
    for (const QString &variable : row.environment)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VELUMO_EXECUTABLE), row.arguments);
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end";
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << "the program ended by a signal (an abort?)";
    EXPECT_EQ(program.exitCode(), row.exitCode);
    const std::string out = program.readAllStandardOutput().toStdString();
    if (row.name == std::string("HelpNeedsNoDisplay"))
        EXPECT_EQ(out.rfind("Usage: velumo [--plain FILE]", 0), 0U) << out;
    else
        EXPECT_EQ(out, row.out);
    EXPECT_EQ(program.readAllStandardError().toStdString(), row.error);
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramEnding, testing::ValuesIn(kEndingRows), RowName());

// Qt's parts of a usage error and of the help follow the desktop's language, as its dialogs do;
// the program's own parts stay as they are. The locale itself need not be installed: the language
// is read from LANG, the encoding then is plain ASCII.
TEST(ProgramUsage, QtsTextsFollowTheDesktopsLanguage)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("pt_BR.UTF-8"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VELUMO_EXECUTABLE), {QStringLiteral("--bogus")});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 2);
    const std::string error = program.readAllStandardError().toStdString();
    EXPECT_NE(error.find("desconhecida 'bogus'"), std::string::npos) << error;
    EXPECT_NE(error.find("Veja 'velumo --help'."), std::string::npos) << error;
}

} // namespace
