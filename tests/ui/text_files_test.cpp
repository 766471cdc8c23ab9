// Opening and saving text files through the main window's file buttons, and the file functions
// beneath them.
#include "core/exception.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/file_dialog.h"
#include "ui/status_indicator.h"
#include "ui/text_area.h"
#include "ui/text_files.h"
#include "ui/uvelumo.h"

#include <csignal>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

std::string readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void writeBytes(const QString &path, const std::string &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Windows-1252 bytes of an ASCII-or-Latin-1 path, as the failure messages show it.
std::string shownPath(const QString &path)
{
    return path.toLatin1().toStdString();
}

// One side of the window: its two file buttons, its area, its indicator and its dialogs.
struct Side
{
    const char *name;
    const char *openButton;
    const char *saveButton;
    const char *area;
    const char *indicator;
    FileDialog TfrmVelumo::*openDialog;
    FileDialog TfrmVelumo::*saveDialog;
};

const Side kPlainSide {"Plain",
                       "btnLoadFileD",
                       "btnSaveFileD",
                       "MemDescriptografar",
                       "StatusDescriptografado",
                       &TfrmVelumo::OpenDialog1,
                       &TfrmVelumo::SaveDialog1};
const Side kCipherSide {"Cipher",
                        "btnAbrirArquivoC",
                        "btnSalvarArquivoC",
                        "MemCriptografar",
                        "StatusCriptografado",
                        &TfrmVelumo::OpenDialog2,
                        &TfrmVelumo::SaveDialog2};

void PrintTo(const Side &side, std::ostream *os)
{
    *os << side.name;
}

class FileActionTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Every dialog run is answered from `answers` (cancel once they run out) and recorded.
        FileDialog::setTestAnswer([this](const FileDialog &dialog) -> std::optional<QString> {
            runs.push_back({&dialog, dialog.FileName});
            if (answers.empty())
                return std::nullopt;
            std::optional<QString> answer = answers.front();
            answers.pop_front();
            return answer;
        });
        MainWindowFixture::SetUp();
    }

    void TearDown() override
    {
        MainWindowFixture::TearDown();
        FileDialog::setTestAnswer({});
    }

    QString path(const QString &name) const { return dir.filePath(name); }
    TextArea *area(const char *name) const { return window->findChild<TextArea *>(QLatin1String(name)); }
    bool shown(const char *indicator) const
    {
        return window->findChild<StatusIndicator *>(QLatin1String(indicator))->isVisible();
    }
    // Presses a file button with the dialog answering `chosen` (nothing: cancelled).
    void pressChoosing(const char *button, std::optional<QString> chosen)
    {
        answers.push_back(std::move(chosen));
        press(button);
    }

    struct Run
    {
        const FileDialog *dialog;
        QString proposed;
    };

    QTemporaryDir dir;
    std::deque<std::optional<QString>> answers;
    std::vector<Run> runs;
};

// ---- loading ----

struct LoadRow
{
    const char *name;
    std::string file;
    std::string area;
};

void PrintTo(const LoadRow &row, std::ostream *os)
{
    *os << row.name;
}

const LoadRow kLoadRows[] = {
    {"LfGainsCr", "a\nb", "a\r\nb"},
    {"LoneCrGainsLf", "a\rb", "a\r\nb"},
    {"LfCrIsTwoBreaks", "a\n\rb", "a\r\n\r\nb"},
    {"CrCrLfIsTwoBreaks", "a\r\r\nb", "a\r\n\r\nb"},
    {"CrLastGainsLf", "a\r", "a\r\n"},
    {"LfFirstGainsCr", "\nx", "\r\nx"},
    {"CrLfUnchanged", "a\r\nb", "a\r\nb"},
    {"NoBreaksUnchangedHighBytesIncluded", "\x01\x7F\x80\xE7\xFF", "\x01\x7F\x80\xE7\xFF"},
    // A 16-bit text with its byte-order mark: every byte is kept, its 0 bytes too.
    {"ByteOrderMarkAndZerosKept",
     std::string("\xFF\xFE"
                 "A\0B\0",
                 6),
     std::string("\xFF\xFE"
                 "A\0B\0",
                 6)},
    {"BreaksAroundZeroNormalised", std::string("x\ny\0z\n", 6), std::string("x\r\ny\0z\r\n", 8)},
    {"EmptyFileEmptiesTheArea", "", ""},
};

class LoadText : public FileActionTest, public testing::WithParamInterface<std::tuple<LoadRow, Side>>
{
};

TEST_P(LoadText, NormalisesLineBreaksAndShowsTheIndicator)
{
    const auto &[row, side] = GetParam();
    writeBytes(path("in.txt"), row.file);
    area(side.area)->setText("old text");
    pressChoosing(side.openButton, path("in.txt"));
    EXPECT_EQ(area(side.area)->text(), row.area);
    EXPECT_TRUE(shown(side.indicator));
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(readBytes(path("in.txt")), row.file) << "the file is only read";
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoadText, testing::Combine(testing::ValuesIn(kLoadRows), testing::Values(kPlainSide, kCipherSide)),
    [](const testing::TestParamInfo<std::tuple<LoadRow, Side>> &info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// ---- saving ----

struct SaveRow
{
    const char *name;
    std::string area;
    std::optional<std::string> existing; // the file's content before the save, if it exists
};

void PrintTo(const SaveRow &row, std::ostream *os)
{
    *os << row.name;
}

const SaveRow kSaveRows[] = {
    {"ThreeBytesExactly", "abc", std::nullopt},
    {"EmptyAreaEmptiesAnExistingFile", "", std::string("old content\r\n")},
    {"EmptyAreaCreatesAnEmptyFile", "", std::nullopt},
    {"ReplacesALongerFileWithoutAQuestion", "ab", std::string(5000, 'x')},
    // No final line break added, lone CR and LF kept, nothing converted.
    {"ControlAndHighBytesVerbatim", "a\rb\nc\r\n\x01\xE7\xFF", std::nullopt},
};

class SaveText : public FileActionTest, public testing::WithParamInterface<std::tuple<SaveRow, Side>>
{
};

TEST_P(SaveText, WritesTheAreaBytesAndTouchesNoIndicator)
{
    const auto &[row, side] = GetParam();
    if (row.existing)
        writeBytes(path("out"), *row.existing);
    area(side.area)->setText(row.area);
    pressChoosing(side.saveButton, path("out"));
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(readBytes(path("out")), row.area);
    EXPECT_EQ(area(side.area)->text(), row.area);
    EXPECT_FALSE(shown("StatusDescriptografado"));
    EXPECT_FALSE(shown("StatusCriptografado"));
    EXPECT_EQ(entriesOf(dir.path()), QStringList {QStringLiteral("out")}) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveText, testing::Combine(testing::ValuesIn(kSaveRows), testing::Values(kPlainSide, kCipherSide)),
    [](const testing::TestParamInfo<std::tuple<SaveRow, Side>> &info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

TEST_F(FileActionTest, FileWithLfBreaksIsSavedAgainWithCrLf)
{
    writeBytes(path("unix.txt"), "one\ntwo\n");
    pressChoosing("btnLoadFileD", path("unix.txt"));
    pressChoosing("btnSaveFileD", path("unix.txt"));
    EXPECT_EQ(readBytes(path("unix.txt")), "one\r\ntwo\r\n");
}

// ---- cipher text saved and opened again ----

struct RoundTripRow
{
    const char *name;
    std::string plain;
    std::string saved; // the .vlm file
    std::string opened; // the cipher area after opening it
    std::string back; // the plain area after deciphering
};

void PrintTo(const RoundTripRow &row, std::ostream *os)
{
    *os << row.name;
}

// Key 2: plain 8 and 11 encipher to LF and CR, which the load turns into line breaks.
const RoundTripRow kRoundTripRows[] = {
    {"PlainLettersComeBack", "abc", "cde", "cde", "abc"},
    {"LoneCrGainsLfAndDeciphersToAnExtraByte",
     "A\x0B"
     "B",
     "C\rD", "C\r\nD",
     "A\x0B\x08"
     "B"},
    {"LfCrBecomesTwoBreaks", "\x08\x0B", "\n\r", "\r\n\r\n", "\x0B\x08\x0B\x08"},
    {"CrLfComesBackUnchanged", "\x0B\x08", "\r\n", "\r\n", "\x0B\x08"},
};

class CipherRoundTrip : public FileActionTest, public testing::WithParamInterface<RoundTripRow>
{
};

TEST_P(CipherRoundTrip, EncipherSaveOpenDecipher)
{
    const RoundTripRow &row = GetParam();
    area("MemDescriptografar")->setText(row.plain);
    window->edtChave->setText(QStringLiteral("2"));
    press("btnCriptografar");
    pressChoosing("btnSalvarArquivoC", path("texto.vlm"));
    EXPECT_EQ(readBytes(path("texto.vlm")), row.saved);

    press("btnLimparCriptografar");
    press("btnLimparDescriptografar");
    pressChoosing("btnAbrirArquivoC", path("texto.vlm"));
    EXPECT_EQ(area("MemCriptografar")->text(), row.opened);
    press("btnDescriptografar");
    EXPECT_EQ(area("MemDescriptografar")->text(), row.back);
    EXPECT_TRUE(shown("StatusCriptografado"));
    EXPECT_TRUE(shown("StatusDescriptografado"));
    EXPECT_TRUE(failures.empty()) << failures.front();
}

INSTANTIATE_TEST_SUITE_P(Table, CipherRoundTrip, testing::ValuesIn(kRoundTripRows),
                         [](const testing::TestParamInfo<RoundTripRow> &info) { return info.param.name; });

// ---- the dialogs ----

struct DialogRow
{
    const char *name;
    const char *button;
    FileDialog TfrmVelumo::*dialog;
    FileDialog TfrmVelumo::*sameSideOther; // the other dialog of the side, which shares nothing
    bool open;
    const char *firstName;
    const char *filter;
    const char *qtFilter; // as Qt's dialog lists it
    const char *suffix; // added to a name typed without one
};

void PrintTo(const DialogRow &row, std::ostream *os)
{
    *os << row.name;
}

const DialogRow kDialogRows[] = {
    {"OpenDialog1", "btnLoadFileD", &TfrmVelumo::OpenDialog1, &TfrmVelumo::SaveDialog1, true, "",
     "Todos os Arquivos|*.*", "Todos os Arquivos (*)", ""},
    {"OpenDialog2", "btnAbrirArquivoC", &TfrmVelumo::OpenDialog2, &TfrmVelumo::SaveDialog2, true, "",
     "Arquivos VLM|*.vlm", "Arquivos VLM (*.vlm)", "vlm"},
    {"SaveDialog1", "btnSaveFileD", &TfrmVelumo::SaveDialog1, &TfrmVelumo::OpenDialog1, false, ".txt",
     "Text File|*.txt", "Text File (*.txt)", "txt"},
    {"SaveDialog2", "btnSalvarArquivoC", &TfrmVelumo::SaveDialog2, &TfrmVelumo::OpenDialog2, false, "",
     "Arquivos VLM|*.vlm", "Arquivos VLM (*.vlm)", "vlm"},
};

class DialogMemory : public FileActionTest, public testing::WithParamInterface<DialogRow>
{
};

TEST_P(DialogMemory, ProposesTheLastConfirmedNameAlsoAfterCancelAndFailure)
{
    const DialogRow &row = GetParam();
    const FileDialog &dialog = window.get()->*row.dialog;
    const FileDialog &other = window.get()->*row.sameSideOther;
    EXPECT_EQ(dialog.Filter.toStdString(), row.filter);
    EXPECT_EQ(dialog.qtNameFilter().toStdString(), row.qtFilter);
    EXPECT_EQ(dialog.qtDefaultSuffix().toStdString(), row.suffix);
    EXPECT_EQ(dialog.kind(), row.open ? FileDialog::Kind::Open : FileDialog::Kind::Save);

    writeBytes(path("good.txt"), "text");
    // A name that fails: missing for an open dialog, in a missing folder for a save dialog.
    const QString bad = row.open ? path("missing.txt") : path("no-folder/out.txt");

    pressChoosing(row.button, std::nullopt);
    pressChoosing(row.button, path("good.txt"));
    pressChoosing(row.button, std::nullopt);
    pressChoosing(row.button, bad);
    pressChoosing(row.button, std::nullopt);

    std::vector<std::string> proposed;
    for (const Run &run : runs) {
        EXPECT_EQ(run.dialog, &dialog) << "only the pressed button's dialog runs";
        proposed.push_back(run.proposed.toStdString());
    }
    const std::string good = path("good.txt").toStdString();
    EXPECT_EQ(proposed,
              (std::vector<std::string> {row.firstName, row.firstName, good, good, bad.toStdString()}));
    EXPECT_EQ(dialog.FileName, bad);
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(other.FileName.toStdString(), row.name == std::string("OpenDialog1") ? ".txt" : "")
        << "the open and the save dialog of a side keep their own names";
}

INSTANTIATE_TEST_SUITE_P(Table, DialogMemory, testing::ValuesIn(kDialogRows),
                         [](const testing::TestParamInfo<DialogRow> &info) { return info.param.name; });

// ---- indicators ----

struct IndicatorRow
{
    const char *name;
    Side side;
    bool save;
    enum { Cancel, Good, Missing } answer;
    bool shownAfter; // the side's indicator, which starts hidden
};

void PrintTo(const IndicatorRow &row, std::ostream *os)
{
    *os << row.name;
}

const IndicatorRow kIndicatorRows[] = {
    {"PlainOpenCancelledShows", kPlainSide, false, IndicatorRow::Cancel, true},
    {"PlainOpenLoadedShows", kPlainSide, false, IndicatorRow::Good, true},
    {"PlainOpenFailedDoesNotShow", kPlainSide, false, IndicatorRow::Missing, false},
    {"CipherOpenCancelledShows", kCipherSide, false, IndicatorRow::Cancel, true},
    {"CipherOpenLoadedShows", kCipherSide, false, IndicatorRow::Good, true},
    {"CipherOpenFailedDoesNotShow", kCipherSide, false, IndicatorRow::Missing, false},
    {"PlainSaveCancelledShowsNothing", kPlainSide, true, IndicatorRow::Cancel, false},
    {"PlainSaveShowsNothing", kPlainSide, true, IndicatorRow::Good, false},
    {"CipherSaveCancelledShowsNothing", kCipherSide, true, IndicatorRow::Cancel, false},
    {"CipherSaveShowsNothing", kCipherSide, true, IndicatorRow::Good, false},
};

class FileIndicator : public FileActionTest, public testing::WithParamInterface<IndicatorRow>
{
};

TEST_P(FileIndicator, ShownOnlyByAnOpenThatDidNotFail)
{
    const IndicatorRow &row = GetParam();
    const char *otherIndicator = row.side.indicator == std::string("StatusCriptografado")
        ? "StatusDescriptografado"
        : "StatusCriptografado";
    // The other side's indicator is shown, so that a save that flips indicators would show.
    window->findChild<StatusIndicator *>(QLatin1String(otherIndicator))->show();
    writeBytes(path("good.txt"), "text");
    area(row.side.area)->setText("kept");

    std::optional<QString> chosen;
    if (row.answer == IndicatorRow::Good)
        chosen = path("good.txt");
    else if (row.answer == IndicatorRow::Missing)
        chosen = path("missing.txt");
    pressChoosing(row.save ? row.side.saveButton : row.side.openButton, chosen);

    EXPECT_EQ(shown(row.side.indicator), row.shownAfter);
    EXPECT_TRUE(shown(otherIndicator));
    if (row.answer == IndicatorRow::Cancel) {
        EXPECT_EQ(area(row.side.area)->text(), "kept");
        EXPECT_EQ(readBytes(path("good.txt")), "text");
        EXPECT_EQ(entriesOf(dir.path()), QStringList {QStringLiteral("good.txt")});
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FileIndicator, testing::ValuesIn(kIndicatorRows),
                         [](const testing::TestParamInfo<IndicatorRow> &info) { return info.param.name; });

// ---- failures ----

struct FailureRow
{
    const char *name;
    bool save;
    // Prepares the folder and returns the name the user picks.
    QString (*prepare)(const QString &folder);
    const char *opening; // "Cannot open file" or "Cannot create file"
    const char *reason; // the system's text as shown, with the error box's full stop
    bool needsPermissions; // meaningless for a user whom permissions do not stop (root)
};

void PrintTo(const FailureRow &row, std::ostream *os)
{
    *os << row.name;
}

const FailureRow kFailureRows[] = {
    {"OpenMissingFile", false, [](const QString &d) { return d + "/missing.txt"; }, "Cannot open file",
     "No such file or directory.", false},
    {"OpenFolder", false,
     [](const QString &d) {
         QDir(d).mkdir("folder");
         return d + "/folder";
     },
     "Cannot open file", "Is a directory.", false},
    {"OpenInMissingFolder", false, [](const QString &d) { return d + "/no-folder/a.txt"; },
     "Cannot open file", "No such file or directory.", false},
    {"OpenMissingWithAccentedName", false,
     [](const QString &d) { return d + QString::fromUtf8("/Área.txt"); }, "Cannot open file",
     "No such file or directory.", false},
    {"OpenUnreadableFile", false,
     [](const QString &d) {
         writeBytes(d + "/secret.txt", "secret");
         ::chmod(QFile::encodeName(d + "/secret.txt").constData(), 0);
         return d + "/secret.txt";
     },
     "Cannot open file", "Permission denied.", true},
    {"SaveInMissingFolder", true, [](const QString &d) { return d + "/no-folder/out.txt"; },
     "Cannot create file", "No such file or directory.", false},
    {"SaveOverReadOnlyFile", true,
     [](const QString &d) {
         writeBytes(d + "/read-only.txt", "keep me");
         ::chmod(QFile::encodeName(d + "/read-only.txt").constData(), 0444);
         return d + "/read-only.txt";
     },
     "Cannot create file", "Permission denied.", false},
    {"SaveOverFolder", true,
     [](const QString &d) {
         QDir(d).mkdir("folder");
         return d + "/folder";
     },
     "Cannot create file", "Is a directory.", false},
    {"SaveInUnwritableFolder", true,
     [](const QString &d) {
         QDir(d).mkdir("locked");
         ::chmod(QFile::encodeName(d + "/locked").constData(), 0555);
         return d + "/locked/out.txt";
     },
     "Cannot create file", "Permission denied.", true},
};

class FileFailure : public FileActionTest, public testing::WithParamInterface<std::tuple<FailureRow, Side>>
{
protected:
    void TearDown() override
    {
        // Give the folder back its permissions so that it can be removed.
        for (const QString &name : entriesOf(dir.path()))
            ::chmod(QFile::encodeName(path(name)).constData(), 0755);
        FileActionTest::TearDown();
    }
};

TEST_P(FileFailure, ShowsTheExactMessageAndChangesNothing)
{
    const auto &[row, side] = GetParam();
    const QString chosen = row.prepare(dir.path());
    if (row.needsPermissions && ::access(QFile::encodeName(chosen).constData(), R_OK) == 0)
        GTEST_SKIP() << "this user reads and writes regardless of permissions (root)";
    if (row.needsPermissions && row.save
        && ::access(QFile::encodeName(QFileInfo(chosen).path()).constData(), W_OK) == 0)
        GTEST_SKIP() << "this user writes into any folder regardless of permissions (root)";

    area(side.area)->setText("kept");
    const QStringList before = entriesOf(dir.path());
    const std::string contentBefore = readBytes(chosen);
    pressChoosing(row.save ? side.saveButton : side.openButton, chosen);

    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.front(), std::string(row.opening) + " \"" + shownPath(chosen) + "\". " + row.reason);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(area(side.area)->text(), "kept");
    EXPECT_FALSE(shown(side.indicator));
    EXPECT_EQ(entriesOf(dir.path()), before);
    EXPECT_EQ(readBytes(chosen), contentBefore);
}

INSTANTIATE_TEST_SUITE_P(Table, FileFailure,
                         testing::Combine(testing::ValuesIn(kFailureRows),
                                          testing::Values(kPlainSide, kCipherSide)),
                         [](const testing::TestParamInfo<std::tuple<FailureRow, Side>> &info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                 + std::get<1>(info.param).name;
                         });

TEST_F(FileActionTest, RelativeNameIsShownResolvedAgainstTheCurrentFolder)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    TextArea standalone;
    std::string message;
    try {
        LoadTextFile(standalone, QStringLiteral("missing.txt"));
    } catch (const Exception &failure) {
        message = failure.message();
    }
    QDir::setCurrent(previous);
    EXPECT_EQ(message,
              "Cannot open file \"" + shownPath(path("missing.txt")) + "\". No such file or directory");
}

TEST_F(FileActionTest, FileOfTwoGibibytesIsRefusedBeforeItIsRead)
{
    const QByteArray name = QFile::encodeName(path("huge.txt"));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Sparse: no disk space is used.
    ASSERT_EQ(::ftruncate(fd, off_t(1) << 31), 0);
    ::close(fd);
    area("MemDescriptografar")->setText("kept");

    pressChoosing("btnLoadFileD", path("huge.txt"));

    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.front(), "Cannot open file \"" + shownPath(path("huge.txt")) + "\". File too large.");
    EXPECT_EQ(area("MemDescriptografar")->text(), "kept");
    EXPECT_FALSE(shown("StatusDescriptografado"));
}

// ---- a save that cannot write every byte ----

class ShortWrite : public FileActionTest, public testing::WithParamInterface<bool>
{
};

// The child's exit codes.
enum ChildResult { kStreamWriteError = 0, kNoFailure = 1, kOtherMessage = 2, kOtherException = 3 };

TEST_P(ShortWrite, FailsWithStreamWriteErrorAndLeavesTheOldFile)
{
    const bool existing = GetParam();
    const QString target = path("cipher.vlm");
    if (existing)
        writeBytes(target, "previous content\r\n");
    const QStringList before = entriesOf(dir.path());

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file size limit makes the write fall short; the signal it would raise is ignored so
        // that write(2) returns with EFBIG instead.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit {64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int result = kNoFailure;
        try {
            WriteWholeFile(target, std::string(1 << 16, 'x'));
        } catch (const Exception &failure) {
            result = failure.message() == "Stream write error" ? kStreamWriteError : kOtherMessage;
        } catch (...) {
            result = kOtherException;
        }
        ::_exit(result);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), kStreamWriteError);
    EXPECT_EQ(entriesOf(dir.path()), before) << "no temporary file is left";
    if (existing) {
        EXPECT_EQ(readBytes(target), "previous content\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ShortWrite, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool> &info) {
                             return info.param ? "OverAnExistingFile" : "NewFile";
                         });

// ---- what a save keeps of the target ----

struct ModeRow
{
    const char *name;
    int before; // the target's mode, or -1 when it does not exist yet
};

void PrintTo(const ModeRow &row, std::ostream *os)
{
    *os << row.name;
}

const ModeRow kModeRows[] = {
    {"GroupReadable", 0640},
    {"OwnerOnly", 0600},
    {"EveryoneReadsGroupWrites", 0664},
    {"NewFileFollowsTheUmask", -1},
};

class SavePermissions : public FileActionTest, public testing::WithParamInterface<ModeRow>
{
};

TEST_P(SavePermissions, AreKept)
{
    const ModeRow &row = GetParam();
    const QString target = path("kept.txt");
    if (row.before >= 0) {
        writeBytes(target, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), static_cast<mode_t>(row.before)), 0);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    WriteWholeFile(target, "new");
    EXPECT_EQ(readBytes(target), "new");
    const mode_t expected = row.before >= 0 ? static_cast<mode_t>(row.before) : (0666 & ~mask);
    EXPECT_EQ(modeOf(target), expected) << std::oct << modeOf(target) << " instead of " << expected;
}

INSTANTIATE_TEST_SUITE_P(Table, SavePermissions, testing::ValuesIn(kModeRows),
                         [](const testing::TestParamInfo<ModeRow> &info) { return info.param.name; });

TEST_F(FileActionTest, SaveThroughASymbolicLinkWritesItsTargetAndKeepsTheLink)
{
    writeBytes(path("real.txt"), "old");
    ASSERT_TRUE(QFile::link(path("real.txt"), path("link.txt")));
    WriteWholeFile(path("link.txt"), "new");
    EXPECT_TRUE(QFileInfo(path("link.txt")).isSymLink());
    EXPECT_EQ(readBytes(path("real.txt")), "new");
}

// ---- Qt's own dialog behind Execute ----

struct RealDialogRow
{
    const char *name;
    FileDialog TfrmVelumo::*dialog;
    const char *typed;
    const char *chosen; // the file name FileName ends with
};

void PrintTo(const RealDialogRow &row, std::ostream *os)
{
    *os << row.name;
}

const RealDialogRow kRealDialogRows[] = {
    {"AllFilesAddsNoExtension", &TfrmVelumo::OpenDialog1, "semext", "semext"},
    {"VlmOpenAddsVlm", &TfrmVelumo::OpenDialog2, "texto", "texto.vlm"},
    {"TxtSaveAddsTxt", &TfrmVelumo::SaveDialog1, "notas", "notas.txt"},
    {"VlmSaveAddsVlm", &TfrmVelumo::SaveDialog2, "texto", "texto.vlm"},
    {"TypedExtensionKept", &TfrmVelumo::SaveDialog2, "texto.txt", "texto.txt"},
};

class RealDialog : public FileActionTest, public testing::WithParamInterface<RealDialogRow>
{
};

TEST_P(RealDialog, CompletesTheTypedNameAndIsPlacedByTheRule)
{
    const RealDialogRow &row = GetParam();
    FileDialog::setTestAnswer({});
    // Qt's dialog would keep its folder history here; this program keeps nothing between runs.
    const QString userSettings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/QtProject.conf");
    const bool settingsExisted = QFile::exists(userSettings);
    const std::string settingsBefore = readBytes(userSettings);
    FileDialog &dialog = window.get()->*row.dialog;
    dialog.FileName = path("start");
    writeBytes(path("semext"), "no dot in my name");

    QString listed;
    QStringList filters;
    QPoint at;
    QSize outer;
    QTimer::singleShot(0, [&] {
        auto *shownDialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!shownDialog)
            return;
        filters = shownDialog->nameFilters();
        at = shownDialog->frameGeometry().topLeft();
        outer = shownDialog->frameGeometry().size();
        auto *name = shownDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name) {
            shownDialog->reject();
            return;
        }
        name->setText(QString::fromLatin1(row.typed));
        QTest::keyClick(name, Qt::Key_Return);
    });
    const bool confirmed = dialog.Execute(window.get());

    ASSERT_TRUE(confirmed) << "the dialog did not show or was not confirmed";
    EXPECT_EQ(dialog.FileName, path(QString::fromLatin1(row.chosen)));
    EXPECT_EQ(filters, QStringList {dialog.qtNameFilter()});
    EXPECT_EQ(QFile::exists(userSettings), settingsExisted);
    EXPECT_EQ(readBytes(userSettings), settingsBefore);
    const QRect monitor = window->screen()->geometry();
    EXPECT_EQ(at.x(), monitor.left() + (monitor.width() - outer.width()) / 2);
    EXPECT_EQ(at.y(), monitor.top() + (monitor.height() - outer.height()) / 3);
}

INSTANTIATE_TEST_SUITE_P(Table, RealDialog, testing::ValuesIn(kRealDialogRows),
                         [](const testing::TestParamInfo<RealDialogRow> &info) { return info.param.name; });

} // namespace
