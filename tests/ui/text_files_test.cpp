// Opening and saving text files through the main window's file buttons: what reaches the areas and
// the files, and the messages a failure shows. The file work beneath is tested in tests/core/files.
#include "core/exception.h"
#include "frame/file_dialog.h"
#include "tests/support/file_action_fixture.h"
#include "tests/support/row_name.h"
#include "tests/support/run_as.h"
#include "ui/text_files.h"
#include "ui/uvelumo.h"
#include "widgets/key_field.h"
#include "widgets/status_indicator.h"
#include "widgets/text_area/text_area.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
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

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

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

// Windows-1252 bytes of an ASCII-or-Latin-1 path, as the failure messages show it.
std::string shownPath(const QString &path)
{
    return path.toLatin1().toStdString();
}

using Side = TfrmVelumo::Side;
const Side &kPlainSide = TfrmVelumo::kPlainSide;
const Side &kCipherSide = TfrmVelumo::kCipherSide;

// ---- loading ----

struct LoadRow
{
    const char *name;
    std::string file;
    std::string plain; // the plain-text area after the open; the cipher-text area takes `file`
};

// Every byte value once, in order: 9 LF 11 12 CR 14 holds a lone LF and a lone CR.
std::string everyByteNormalised()
{
    std::string bytes = everyByte();
    bytes.replace(10, 4, "\r\n\x0B\x0C\r\n");
    return bytes;
}

std::string repeated(const std::string &period, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += period;
    return text;
}

// The line-break rule itself is tested on its own; here, what the window adds: the plain side's
// open applies it to every kind of break at once, the cipher side's keeps every byte, and no byte
// is lost on the way.
const LoadRow kLoadRows[] = {
    // Lone LF, lone CR, LF CR, CR CR LF and CR LF, one after the other, then a lone CR last.
    {"EveryKindOfBreak", "\nab\rc\n\rd\r\r\ne\r\nf\r", "\r\nab\r\nc\r\n\r\nd\r\n\r\ne\r\nf\r\n"},
    // Breaks of one kind only, so that a shortcut for texts already in CR LF cannot hide them.
    {"LoneCrsOnly", "a\rb\r", "a\r\nb\r\n"},
    {"CrLfUnchanged", "a\r\nb", "a\r\nb"},
    // A 16-bit text with its byte-order mark: every byte is kept, its 0 bytes too.
    {"ByteOrderMarkAndZeroBytesKept",
     std::string("\xFF\xFE"
                 "A\0B\0",
                 6),
     std::string("\xFF\xFE"
                 "A\0B\0",
                 6)},
    {"ZeroBytesKeptBreaksAroundThemNormalised", std::string("x\ny\0z\n", 6), std::string("x\r\ny\0z\r\n", 8)},
    {"EveryByteValue", everyByte(), everyByteNormalised()},
    // Two megabytes, long enough to be made in parts: with seven bytes a period, the places where
    // one part ends fall at every place of the period, between the CR and LF of a pair among them.
    {"BreaksOfEveryKindAcrossTwoMegabytes", repeated("a\r\nb\rc\n", (2 << 20) / 7),
     repeated("a\r\nb\r\nc\r\n", (2 << 20) / 7)},
    {"EmptyFileEmptiesTheArea", "", ""},
};

class LoadText : public FileActionTest, public testing::WithParamInterface<std::tuple<LoadRow, Side>>
{
};

TEST_P(LoadText, PlainSideNormalisesLineBreaksCipherSideKeepsEveryByte)
{
    const auto &[row, side] = GetParam();
    writeBytes(path("in.txt"), row.file);
    area(side.area)->setText("old text");
    pressChoosing(side.openButton, path("in.txt"));
    EXPECT_EQ(area(side.area)->text(), side.lineBreaks == LineBreaks::Keep ? row.file : row.plain);
    EXPECT_TRUE(shown(side.indicator));
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(readBytes(path("in.txt")), row.file) << "the file is only read";
}

INSTANTIATE_TEST_SUITE_P(Table, LoadText,
                         testing::Combine(testing::ValuesIn(kLoadRows),
                                          testing::Values(kPlainSide, kCipherSide)),
                         RowName());

// ---- saving ----

// The area's bytes lie in two pieces around its editing gap; the file gets both, in order,
// wherever the gap stands.
struct GapRow
{
    const char *name;
    std::string text;
    std::optional<TextArea::Pos> typedAt; // where a typed "x" leaves the gap, or nothing
};

const GapRow kGapRows[] = {
    {"EmptyArea", "", std::nullopt},
    {"GapAtTheStart", std::string("ab\0c\r\nd\re", 9), std::nullopt},
    {"GapAfterTheFirstByte", std::string("ab\0c\r\nd\re", 9), 0},
    {"GapInTheMiddle", std::string("ab\0c\r\nd\re", 9), 3},
    {"GapAtTheEnd", std::string("ab\0c\r\nd\re", 9), 9},
};

class SaveAroundTheGap : public testing::TestWithParam<GapRow>
{
};

TEST_P(SaveAroundTheGap, WritesBothPiecesInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TextArea area;
    area.setText(GetParam().text);
    if (GetParam().typedAt) {
        area.edits().select(*GetParam().typedAt, *GetParam().typedAt);
        area.edits().replaceSelection("x");
    }
    const QString file = dir.filePath(QStringLiteral("out"));
    SaveTextFile(area, file);
    EXPECT_EQ(readBytes(file), area.text());
}

INSTANTIATE_TEST_SUITE_P(Table, SaveAroundTheGap, testing::ValuesIn(kGapRows), RowName());

struct SaveRow
{
    const char *name;
    std::string area;
    std::optional<std::string> existing; // the file's content before the save, if it exists
};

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

INSTANTIATE_TEST_SUITE_P(Table, SaveText,
                         testing::Combine(testing::ValuesIn(kSaveRows),
                                          testing::Values(kPlainSide, kCipherSide)),
                         RowName());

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
    std::string saved; // the .vlm file, which the open gives back exactly
};

// Key 2: plain 8 and 11 encipher to LF and CR, which are cipher bytes and no line breaks.
const RoundTripRow kRoundTripRows[] = {
    {"PlainLettersComeBack", "abc", "cde"},
    {"LoneCrComesBack",
     "A\x0B"
     "B",
     "C\rD"},
    {"LfCrComesBack", "\x08\x0B", "\n\r"},
    {"CrLfComesBack", "\x0B\x08", "\r\n"},
    {"CrCrLfAndAFinalCrComeBack",
     "\x0B\x0B\x08"
     "a\x0B",
     "\r\r\nc\r"},
};

class CipherRoundTrip : public FileActionTest, public testing::WithParamInterface<RoundTripRow>
{
};

TEST_P(CipherRoundTrip, EncipherSaveOpenDecipher)
{
    const RoundTripRow &row = GetParam();
    area("MemDescriptografar")->setText(row.plain);
    control<KeyField>("edtChave")->setText(QStringLiteral("2"));
    press("btnCriptografar");
    pressChoosing("btnSalvarArquivoC", path("texto.vlm"));
    EXPECT_EQ(readBytes(path("texto.vlm")), row.saved);

    press("btnLimparCriptografar");
    press("btnLimparDescriptografar");
    pressChoosing("btnAbrirArquivoC", path("texto.vlm"));
    EXPECT_EQ(area("MemCriptografar")->text(), row.saved);
    press("btnDescriptografar");
    EXPECT_EQ(area("MemDescriptografar")->text(), row.plain);
    EXPECT_TRUE(shown("StatusCriptografado"));
    EXPECT_TRUE(shown("StatusDescriptografado"));
    EXPECT_TRUE(failures.empty()) << failures.front();
}

INSTANTIATE_TEST_SUITE_P(Table, CipherRoundTrip, testing::ValuesIn(kRoundTripRows), RowName());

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
    for (const Run &run : runs()) {
        EXPECT_EQ(run.dialog, &dialog) << "only the pressed button's dialog runs";
        proposed.push_back(run.proposed.toStdString());
    }
    const std::string good = path("good.txt").toStdString();
    EXPECT_EQ(proposed,
              (std::vector<std::string> {row.firstName, row.firstName, good, good, bad.toStdString()}));
    EXPECT_EQ(dialog.FileName, bad);
    EXPECT_EQ(failures.size(), 1u);
    const auto otherRow = std::find_if(std::begin(kDialogRows), std::end(kDialogRows),
                                       [&](const DialogRow &r) { return r.dialog == row.sameSideOther; });
    ASSERT_NE(otherRow, std::end(kDialogRows));
    EXPECT_EQ(other.FileName.toStdString(), otherRow->firstName)
        << "the open and the save dialog of a side keep their own names";
}

INSTANTIATE_TEST_SUITE_P(Table, DialogMemory, testing::ValuesIn(kDialogRows), RowName());

// ---- indicators ----

struct IndicatorRow
{
    const char *name;
    Side side;
    bool save;
    enum { Cancel, Good, Missing } answer;
    bool shownAfter; // the side's indicator, which starts hidden
};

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
    const char *otherIndicator = TfrmVelumo::otherSide(row.side).indicator;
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

INSTANTIATE_TEST_SUITE_P(Table, FileIndicator, testing::ValuesIn(kIndicatorRows), RowName());

// ---- failures ----

struct FailureRow
{
    const char *name;
    bool save;
    // Prepares the folder and returns the name the user picks.
    QString (*prepare)(const QString &folder);
    const char *opening; // "Cannot open file" or "Cannot create file"
    const char *reason; // the system's text as shown, with the error box's full stop
    bool asNobody; // done as nobody when the test runs as root, whom permissions do not stop
};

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
};

// What the user is shown after an action, in one text, so that a child process can report it.
std::string seen(const std::vector<std::string> &failures, const std::vector<std::string> &notices,
                 const std::string &areaText, bool indicatorShown)
{
    std::string text;
    for (const std::string &failure : failures)
        text += "error box: " + failure + "\n";
    for (const std::string &notice : notices)
        text += "message box: " + notice + "\n";
    return text + "area: " + areaText + "\nindicator " + (indicatorShown ? "shown" : "hidden");
}

TEST_P(FileFailure, ShowsTheExactMessageAndChangesNothing)
{
    // Not a structured binding: the child's work captures them.
    const FailureRow &row = std::get<0>(GetParam());
    const Side &side = std::get<1>(GetParam());
    const uid_t user = row.asNobody && ::geteuid() == 0 ? kNobody : ::geteuid();
    // The user must reach the folder, which is made for its owner alone.
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString chosen = row.prepare(dir.path());
    area(side.area)->setText("kept");
    const QStringList before = entriesOf(dir.path());
    const std::string contentBefore = readBytes(chosen);

    // As another user, the press is made in a child, which tells what it saw.
    const std::optional<std::string> said = RunAs(user, [&] {
        // A child has no thread but this one, and Qt's painting waits on threads of its own: the
        // window paints nothing there (what is checked needs no painting).
        window->setUpdatesEnabled(false);
        pressChoosing(row.save ? side.saveButton : side.openButton, chosen);
        return seen(failures, notices, area(side.area)->text(), shown(side.indicator));
    });

    EXPECT_EQ(said,
              seen({std::string(row.opening) + " \"" + shownPath(chosen) + "\". " + row.reason}, {}, "kept",
                   false));
    EXPECT_EQ(entriesOf(dir.path()), before);
    EXPECT_EQ(readBytes(chosen), contentBefore);
}

INSTANTIATE_TEST_SUITE_P(Table, FileFailure,
                         testing::Combine(testing::ValuesIn(kFailureRows),
                                          testing::Values(kPlainSide, kCipherSide)),
                         RowName());

TEST_F(FileFunctionTest, RelativeNameIsShownResolvedAgainstTheCurrentFolder)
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

// An area's capacity is the load's: a plain text that its mended breaks take past it is refused,
// on the plain side only, and the area keeps its text.
TEST_F(FileFunctionTest, TextOverTheAreasCapacityIsRefusedAndTheAreaKept)
{
    writeBytes(path("lines.txt"), "a\nb\nc\nd\n"); // 8 bytes, 12 once every LF has its CR
    for (const LineBreaks lineBreaks : {LineBreaks::Normalise, LineBreaks::Keep}) {
        TextArea area(10);
        area.setText("kept");
        std::string message;
        try {
            LoadTextFile(area, path("lines.txt"), lineBreaks);
        } catch (const Exception &failure) {
            message = failure.message();
        }
        const bool plain = lineBreaks == LineBreaks::Normalise;
        EXPECT_EQ(message, plain ? "Text exceeds memo capacity" : "");
        EXPECT_EQ(area.text(), plain ? "kept" : "a\nb\nc\nd\n");
    }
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

// ---- files that report less than they hold, and files that are no regular files ----

struct ProcRow
{
    const char *name;
    const char *file;
    const char *firstLine; // how the first line begins
    const char *held; // a line it holds, near its end
};

// Both report the size 0; the process's memory map is longer than a first read takes.
const ProcRow kProcRows[] = {
    {"ProcessStatus", "/proc/self/status", "Name:\t", "\nvoluntary_ctxt_switches:\t"},
    {"ProcessMemoryMap", "/proc/self/smaps", "", "\nVmFlags:"},
};

class ProcFile : public FileActionTest, public testing::WithParamInterface<ProcRow>
{
};

TEST_P(ProcFile, IsReadToItsEnd)
{
    const ProcRow &row = GetParam();
    ASSERT_EQ(QFileInfo(QString::fromLatin1(row.file)).size(), 0);
    pressChoosing("btnAbrirArquivoC", QString::fromLatin1(row.file));
    EXPECT_TRUE(failures.empty()) << failures.front();
    const std::string text = area("MemCriptografar")->text();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.rfind(row.firstLine, 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find(row.held), std::string::npos);
    EXPECT_EQ(text.back(), '\n') << "ends with a whole line";
}

INSTANTIATE_TEST_SUITE_P(Table, ProcFile, testing::ValuesIn(kProcRows), RowName());

struct NodeRow
{
    const char *name;
    // Makes the node in the folder, or names one of the system's, and returns its path; empty
    // when this system cannot have one.
    QString (*make)(const QString &folder);
};

QString namedPipe(const QString &folder)
{
    const QString pipe = folder + "/pipe";
    return ::mkfifo(QFile::encodeName(pipe).constData(), 0666) == 0 ? pipe : QString();
}

// A node of the null device: writing to it loses nothing of the system's.
QString characterDevice(const QString &folder)
{
    const QString node = folder + "/null";
    return ::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? node
                                                                                            : QString();
}

QString unixSocket(const QString &folder)
{
    const QString socketPath = folder + "/socket";
    const QByteArray name = QFile::encodeName(socketPath);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(name.size()) >= sizeof address.sun_path)
        return {};
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound ? socketPath : QString();
}

QString firstBlockDevice(const QString &)
{
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/dev", error)) {
        if (entry.is_block_file(error) && !entry.is_symlink(error))
            return QString::fromStdString(entry.path().string());
    }
    return {};
}

// Nodes the tests make in their own folder: opened and saved to.
const NodeRow kFolderNodes[] = {
    {"NamedPipeWithoutWriter", namedPipe},
    {"CharacterDevice", characterDevice},
    {"Socket", unixSocket},
};

// The system's own nodes: only opened.
const NodeRow kSystemNodes[] = {
    {"NullDevice",
     [](const QString &) {
         return QStringLiteral("/dev/null");
     }},
    {"ZeroDevice",
     [](const QString &) {
         return QStringLiteral("/dev/zero");
     }},
    {"BlockDevice", firstBlockDevice},
};

// What is done with the node.
struct Action
{
    const char *name;
    bool save;
};

const Action kOpen {"Open", false};
const Action kSave {"Save", true};

class NonRegularFile : public FileActionTest,
                       public testing::WithParamInterface<std::tuple<NodeRow, Side, Action>>
{
};

TEST_P(NonRegularFile, IsRefusedAtOnceAndLeftAsItWas)
{
    const auto &[row, side, action] = GetParam();
    const QString node = row.make(dir.path());
    if (node.isEmpty())
        GTEST_SKIP() << "this system cannot have the node here";
    struct stat before
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(node).constData(), &before), 0);
    const QStringList entries = entriesOf(dir.path());
    area(side.area)->setText("kept");

    // An action that waits on the node would hang the test; the alarm's signal ends it instead.
    ::alarm(20);
    pressChoosing(action.save ? side.saveButton : side.openButton, node);
    ::alarm(0);

    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.front(),
              std::string(action.save ? "Cannot create file \"" : "Cannot open file \"") + shownPath(node)
                  + "\". Not a regular file.");
    EXPECT_EQ(area(side.area)->text(), "kept");
    EXPECT_FALSE(shown(side.indicator));
    struct stat after
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(node).constData(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(entriesOf(dir.path()), entries);
}

INSTANTIATE_TEST_SUITE_P(FolderOpen, NonRegularFile,
                         testing::Combine(testing::ValuesIn(kFolderNodes),
                                          testing::Values(kPlainSide, kCipherSide), testing::Values(kOpen)),
                         RowName());
INSTANTIATE_TEST_SUITE_P(FolderSave, NonRegularFile,
                         testing::Combine(testing::ValuesIn(kFolderNodes),
                                          testing::Values(kPlainSide, kCipherSide), testing::Values(kSave)),
                         RowName());
INSTANTIATE_TEST_SUITE_P(SystemOpen, NonRegularFile,
                         testing::Combine(testing::ValuesIn(kSystemNodes),
                                          testing::Values(kPlainSide, kCipherSide), testing::Values(kOpen)),
                         RowName());

// ---- a save that cannot write every byte ----

// What the file layer leaves of the file is tested there; here, the message.
TEST_F(FileFunctionTest, SaveThatFallsShortSaysStreamWriteError)
{
    TextArea area;
    area.setText(std::string(1 << 16, 'x'));
    const QString target = path("cipher.vlm");
    // In a child, whose file size limit makes the write fall short. The program ignores the signal
    // the limit raises, as here, so that write(2) returns with EFBIG instead.
    const std::optional<std::string> said = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit {64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            SaveTextFile(area, target);
        } catch (const Exception &failure) {
            return failure.message();
        }
        return std::string("saved");
    });
    EXPECT_EQ(said, "Stream write error");
    EXPECT_EQ(entriesOf(dir.path()), QStringList {}) << "no file is made";
}

// ---- Qt's own dialog behind Execute ----

struct RealDialogRow
{
    const char *name;
    FileDialog TfrmVelumo::*dialog;
    const char *typed;
    const char *chosen; // the file name FileName ends with
};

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
    // The real dialog runs: no answer while this lives.
    const FileDialog::ScopedTestAnswer noAnswer({});
    // Qt's dialog would keep its folder history here; this program keeps nothing between runs.
    const QString userSettings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/QtProject.conf");
    const bool settingsExisted = QFile::exists(userSettings);
    const std::string settingsBefore = readBytes(userSettings);
    FileDialog &dialog = window.get()->*row.dialog;
    dialog.FileName = path("start");
    writeBytes(path("semext"), "no dot in my name");

    QStringList filters;
    QPoint at;
    QSize outer;
    // Should the dialog not run, the answer is dropped with the test's body instead of coming later.
    QObject answering;
    QTimer::singleShot(0, &answering, [&] {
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

INSTANTIATE_TEST_SUITE_P(Table, RealDialog, testing::ValuesIn(kRealDialogRows), RowName());

} // namespace
