// The batch cipher, run as a script runs it: the program in a process of its own, with no display.
#include "tests/support/bytes.h"
#include "tests/support/file_action_fixture.h"
#include "tests/support/row_name.h"
#include "widgets/key_field.h"

#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

std::string readFile(const QString &path)
{
    std::ifstream file(QFile::encodeName(path).toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFile(const QString &path, const std::string &content)
{
    std::ofstream file(QFile::encodeName(path).toStdString(), std::ios::binary | std::ios::trunc);
    file << content;
}

// The environment of a script on a machine with no display at all.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

struct BatchRun
{
    int exitCode = -1;
    std::string out;
    std::string error;
};

BatchRun runBatch(const QStringList &arguments, const std::string &input = {})
{
    QProcess program;
    program.setProcessEnvironment(withoutDisplay());
    program.start(QStringLiteral(VELUMO_EXECUTABLE), arguments);
    EXPECT_TRUE(program.waitForStarted(30000));
    program.write(input.data(), static_cast<qint64>(input.size()));
    program.closeWriteChannel();
    EXPECT_TRUE(program.waitForFinished(60000)) << "the batch did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    return {program.exitCode(), program.readAllStandardOutput().toStdString(),
            program.readAllStandardError().toStdString()};
}

struct FileRow
{
    const char *name;
    std::string content;
};

// 64 blocks of 64 KiB, each ending in a CR: the next starts with its LF, or with another byte
// (the CR is then lone). So a CR ends a part, with and without its LF after it, whatever power of
// two from 64 KiB to 4 MiB the parts are.
std::string breaksAtEveryPartBoundary()
{
    constexpr std::size_t kBlock = 64 * 1024;
    std::string text(64 * kBlock, 'x');
    for (std::size_t block = 0; block < 64; ++block) {
        text[block * kBlock + kBlock - 1] = '\r';
        if (block + 1 < 64)
            text[(block + 1) * kBlock] = block % 2 == 0 ? '\n' : 'y';
    }
    return text;
}

const FileRow kFiles[] = {
    {"Empty", ""},
    {"CrLfBreaks", "one\r\ntwo\r\n"},
    {"LfBreaks", "one\ntwo\n"},
    {"CrBreaks", "one\rtwo\r"},
    {"LfCr", "a\n\rb"},
    {"CrCrLf", "a\r\r\nb"},
    {"CrLast", "ab\r"},
    {"ZeroBytes", bytes({0, 97, 0, 10, 0, 13})},
    {"EveryByteValue", everyByte()},
    {"BreaksAtEveryPartBoundary", breaksAtEveryPartBoundary()},
};

struct KeyRow
{
    const char *name;
    const char *key;
};

const KeyRow kKeys[] = {{"Key2", "2"}, {"Key127", "127"}, {"Key128", "128"}, {"Key255", "255"}};

struct DirectionRow
{
    const char *name;
    const char *option;
    const char *openButton; // the window's road: open here, press the cipher button, save there
    const char *cipherButton;
    const char *saveButton;
};

const DirectionRow kDirections[] = {
    {"Encipher", "--encipher", "btnLoadFileD", "btnCriptografar", "btnSalvarArquivoC"},
    {"Decipher", "--decipher", "btnAbrirArquivoC", "btnDescriptografar", "btnSaveFileD"},
};

class BatchAgainstWindow : public FileActionTest,
                           public testing::WithParamInterface<std::tuple<FileRow, KeyRow, DirectionRow>>
{
};

// The batch gives byte for byte what the window gives for the same file, key and save, from a
// file into a file and from standard input to standard output.
TEST_P(BatchAgainstWindow, GivesTheWindowsBytes)
{
    const auto &[file, key, direction] = GetParam();
    writeFile(path(QStringLiteral("in")), file.content);

    control<KeyField>("edtChave")->setText(QString::fromLatin1(key.key));
    pressChoosing(direction.openButton, path(QStringLiteral("in")));
    press(direction.cipherButton);
    pressChoosing(direction.saveButton, path(QStringLiteral("window")));
    ASSERT_TRUE(failures.empty()) << failures.front();
    const std::string window = readFile(path(QStringLiteral("window")));

    const BatchRun toFile = runBatch({QString::fromLatin1(direction.option), QString::fromLatin1(key.key),
                                      path(QStringLiteral("in")), path(QStringLiteral("batch"))});
    EXPECT_EQ(toFile.exitCode, 0) << toFile.error;
    EXPECT_EQ(toFile.error, "");
    EXPECT_TRUE(readFile(path(QStringLiteral("batch"))) == window) << "file to file differs from the window";

    const BatchRun piped = runBatch(
        {QStringLiteral("%1=%2").arg(QString::fromLatin1(direction.option), QString::fromLatin1(key.key))},
        file.content);
    EXPECT_EQ(piped.exitCode, 0) << piped.error;
    EXPECT_TRUE(piped.out == window) << "standard input to standard output differs from the window";
}

INSTANTIATE_TEST_SUITE_P(Table, BatchAgainstWindow,
                         testing::Combine(testing::ValuesIn(kFiles), testing::ValuesIn(kKeys),
                                          testing::ValuesIn(kDirections)),
                         RowName());

// What the batch says and does when it cannot do its work. OUT is an existing file that must come
// through every failure as it was.
struct FailureRow
{
    const char *name;
    QStringList arguments; // "IN" and "OUT" stand for the files
    std::string error; // standard error, whole; "DIR" stands for the folder's absolute path
};

const FailureRow kFailures[] = {
    {"EmptyKey", {"--encipher=", "IN", "OUT"}, "Por Favor Insira a Chave!!!\n"},
    {"KeyTooLarge", {"--encipher", "256", "IN", "OUT"}, "N\xC3\xBAmero deve ser menor que 256!!!\n"},
    {"KeyTooSmall", {"--decipher", "1", "IN", "OUT"}, "N\xC3\xBAmero deve ser Maior que 1!!!\n"},
    {"NegativeKeyAfterEquals", {"--decipher=-2", "IN", "OUT"}, "N\xC3\xBAmero deve ser Maior que 1!!!\n"},
    {"KeyThatIsNoNumber", {"--encipher", "x", "IN", "OUT"}, "'x' is not a valid integer value.\n"},
    {"KeyWithATrailingSpace", {"--encipher", "12 ", "IN", "OUT"}, "'12 ' is not a valid integer value.\n"},
    {"MissingIn",
     {"--encipher", "2", "DIR/missing", "OUT"},
     "Cannot open file \"DIR/missing\". No such file or directory\n"},
    {"FolderAsIn", {"--decipher", "2", "DIR", "OUT"}, "Cannot open file \"DIR\". Is a directory\n"},
    {"OutInAMissingFolder",
     {"--decipher", "2", "IN", "DIR/none/out"},
     "Cannot create file \"DIR/none/out\". No such file or directory\n"},
    {"FolderAsOut", {"--decipher", "2", "IN", "DIR"}, "Cannot create file \"DIR\". Is a directory\n"},
};

class BatchFailure : public FileFunctionTest, public testing::WithParamInterface<FailureRow>
{
};

TEST_P(BatchFailure, SaysWhyAndLeavesOutAsItWas)
{
    const FailureRow &row = GetParam();
    writeFile(path(QStringLiteral("IN")), "text");
    writeFile(path(QStringLiteral("OUT")), "old content");
    QStringList arguments;
    for (QString argument : row.arguments) {
        if (argument == QLatin1String("IN") || argument == QLatin1String("OUT"))
            argument = path(argument);
        arguments << argument.replace(QLatin1String("DIR"), dir.path());
    }
    const BatchRun run = runBatch(arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(QString::fromStdString(run.error),
              QString::fromStdString(row.error).replace(QLatin1String("DIR"), dir.path()));
    EXPECT_EQ(readFile(path(QStringLiteral("OUT"))), "old content");
    EXPECT_EQ(entriesOf(dir.path()), QStringList({QStringLiteral("IN"), QStringLiteral("OUT")}));
}

INSTANTIATE_TEST_SUITE_P(Table, BatchFailure, testing::ValuesIn(kFailures), RowName());

// OUT goes through the window's safe save: an existing file keeps its mode, and nothing is left
// beside it.
TEST(BatchSave, KeepsOutsModeAndLeavesNothingBeside)
{
    TemporaryFolder folder;
    const QString in = folder.path(QStringLiteral("in.vlm"));
    const QString out = folder.path(QStringLiteral("out.txt"));
    writeFile(in, "cde");
    writeFile(out, "old content");
    ASSERT_EQ(::chmod(QFile::encodeName(out).constData(), 0604), 0);
    const BatchRun run = runBatch({QStringLiteral("--decipher"), QStringLiteral("2"), in, out});
    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(readFile(out), "abc");
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(out).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604U);
    EXPECT_EQ(entriesOf(folder.path()), QStringList({QStringLiteral("in.vlm"), QStringLiteral("out.txt")}));
}

// A locale whose encoding lacks "ú" gets the nearest it has, not UTF-8 bytes.
TEST(BatchMessages, FollowTheLocalesEncoding)
{
    QProcess program;
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VELUMO_EXECUTABLE), {QStringLiteral("--encipher"), QStringLiteral("300")});
    program.closeWriteChannel();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_EQ(program.readAllStandardError().toStdString(), "N?mero deve ser menor que 256!!!\n");
}

// A text longer than a text area holds (2^31 - 1 bytes) goes through whole: here 2^31 + 3 bytes
// of a sparse file, enciphered to standard output and counted there.
TEST(BatchSize, ProcessesATextLongerThanAnAreaHoldsWhole)
{
    TemporaryFolder folder;
    const std::uint64_t size = (std::uint64_t(1) << 31) + 3;
    const QString in = folder.path(QStringLiteral("large"));
    writeFile(in, "");
    ASSERT_EQ(::truncate(QFile::encodeName(in).constData(), static_cast<off_t>(size)), 0);
    QProcess program;
    program.setProcessEnvironment(withoutDisplay());
    program.start(QStringLiteral(VELUMO_EXECUTABLE), {QStringLiteral("--encipher"), QStringLiteral("7"), in});
    ASSERT_TRUE(program.waitForStarted(30000));
    std::uint64_t received = 0;
    bool allShifted = true;
    while (program.state() == QProcess::Running || program.bytesAvailable() > 0) {
        if (program.bytesAvailable() == 0)
            program.waitForReadyRead(1000);
        const QByteArray part = program.readAll();
        received += static_cast<std::uint64_t>(part.size());
        allShifted = allShifted && part.count('\x07') == part.size();
    }
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_EQ(received, size);
    EXPECT_TRUE(allShifted);
}

// SIGINT and SIGTERM while the batch saves leave OUT as it was, with no stray copy beside it, and
// end the program by that signal, which a shell reports as 130 or 143. The batch waits on a pipe
// that the test holds open, so that the signal comes while the save is under way.
struct StopRow
{
    const char *name;
    int signal;
};

class BatchStop : public FileFunctionTest, public testing::WithParamInterface<StopRow>
{
};

bool handles(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0)
            return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) != 0;
    }
    return false;
}

TEST_P(BatchStop, LeavesOutAsItWasAndEndsByTheSignal)
{
    const QString out = path(QStringLiteral("OUT"));
    writeFile(out, "old content");
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    const QByteArray executable = VELUMO_EXECUTABLE;
    const QByteArray outName = QFile::encodeName(out);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[0]);
        ::close(input[1]);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::execl(executable.constData(), "velumo", "--encipher", "2", "-", outName.constData(), nullptr);
        ::_exit(127);
    }
    ::close(input[0]);
    ASSERT_EQ(::write(input[1], "some text\n", 10), 10);
    bool handled = false;
    for (int wait = 0; wait < 3000 && !handled; ++wait) {
        handled = handles(child, GetParam().signal);
        if (!handled)
            QThread::msleep(10);
    }
    EXPECT_TRUE(handled) << "the batch never took the signal over";
    ::kill(child, GetParam().signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(input[1]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);
    EXPECT_EQ(readFile(out), "old content");
    EXPECT_EQ(entriesOf(dir.path()), QStringList({QStringLiteral("OUT")}));
}

INSTANTIATE_TEST_SUITE_P(Table, BatchStop,
                         testing::Values(StopRow {"Sigint", SIGINT}, StopRow {"Sigterm", SIGTERM}),
                         RowName());

} // namespace
