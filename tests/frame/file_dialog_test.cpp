// The program's file dialog in a process of its own: listing a folder it reads no listed file, so
// that a file whose read blocks can neither freeze nor hold up the dialog; and it leaves nothing of
// Qt's dialog settings behind, however the process ends.
#include "tests/support/row_name.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

// ---- a folder listed ----

struct ListingRow
{
    const char *name;
    // The folder the dialog lists, made in `scratch` (empty for a folder the system has).
    QString (*folder)(const QTemporaryDir &scratch);
    const char *until; // the entry the dialog must list before it closes, or every entry
    bool needsRoot;
};

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

const ListingRow kListingRows[] = {
    // Files whose names settle no type: only their content would.
    {"FilesOfEveryKindAreNotOpened",
     [](const QTemporaryDir &scratch) {
         QString folder = scratch.filePath(QStringLiteral("listed"));
         QDir().mkpath(folder + QStringLiteral("/inner"));
         writeFile(folder + QStringLiteral("/notes"), "plain words\n");
         writeFile(folder + QStringLiteral("/picture"), "\x89PNG\r\n\x1a\n");
         writeFile(folder + QStringLiteral("/cipher.vlm"), "cde");
         writeFile(folder + QStringLiteral("/text.txt"), "abc");
         return folder;
     },
     nullptr, false},
    // As root the kernel's log opens, and its read waits for the next message.
    {"ProcWithTheKernelLogAsRoot", [](const QTemporaryDir &) { return QStringLiteral("/proc"); }, "kmsg",
     true},
};

// The kernel's log reads at once while it holds messages no one read: those are taken first, so
// that a read of it waits.
void drainKernelLog()
{
    const int fd = ::open("/proc/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    char piece[8192];
    while (::read(fd, piece, sizeof piece) > 0) {}
    ::close(fd);
}

// The names of the entries of the watched folder that were opened or read.
std::vector<std::string> touchedEntries(int watch)
{
    std::vector<std::string> names;
    alignas(inotify_event) char events[1 << 16];
    for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            if (event->len > 0 && !(event->mask & IN_ISDIR))
                names.emplace_back(event->name);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return names;
}

class DialogListing : public testing::TestWithParam<ListingRow>
{
};

TEST_P(DialogListing, ListsAndClosesWithoutOpeningAFile)
{
    const ListingRow &row = GetParam();
    if (row.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only root may read the kernel's log";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString folder = row.folder(scratch);
    if (row.needsRoot)
        drainKernelLog();
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS), 0);

    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments {QStringLiteral("--list"), folder};
    if (row.until)
        arguments << QStringLiteral("--until") << QString::fromLatin1(row.until);
    probe.start(QStringLiteral(VELUMO_DIALOG_PROBE), arguments);
    ASSERT_TRUE(probe.waitForStarted(30000)) << probe.errorString().toStdString();
    // A dialog that reads a listed file whose read blocks never lists it, nor closes.
    const bool finished = probe.waitForFinished(60000);
    if (!finished)
        probe.kill();
    const QByteArray said = probe.readAllStandardOutput();
    EXPECT_TRUE(finished) << "the dialog process hangs; it said: " << said.toStdString();
    EXPECT_EQ(said, "listed\nclosed\n");
    if (!row.needsRoot) {
        EXPECT_EQ(touchedEntries(watch), std::vector<std::string> {});
    }
    ::close(watch);
    probe.waitForFinished(30000);
}

INSTANTIATE_TEST_SUITE_P(Table, DialogListing, testing::ValuesIn(kListingRows), RowName());

// ---- a dialog's process killed while it is open ----

// Every entry of a folder, hidden ones included.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

struct DialogProcessRow
{
    const char *name;
    bool killed; // killed while the dialog is open, else the dialog is confirmed
};

const DialogProcessRow kDialogProcessRows[] = {
    {"KilledWhileTheDialogIsOpen", true},
    {"DialogConfirmed", false},
};

class DialogProcess : public testing::TestWithParam<DialogProcessRow>
{
};

// Nothing of Qt's dialog settings, and no folder for them, is left in the temporary folder or in
// the user's folders, however the program ends.
TEST_P(DialogProcess, LeavesNothingBehind)
{
    const DialogProcessRow &row = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QStringList watched = {QStringLiteral("tmp"), QStringLiteral("home"), QStringLiteral("config"),
                                 QStringLiteral("cache")};
    for (const QString &name : watched + QStringList {QStringLiteral("runtime"), QStringLiteral("work")})
        ASSERT_TRUE(QDir(root.path()).mkdir(name));
    // Qt takes a runtime folder only when no one else may enter it.
    ::chmod(QFile::encodeName(root.filePath(QStringLiteral("runtime"))).constData(), 0700);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), root.filePath(QStringLiteral("tmp")));
    environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setWorkingDirectory(root.filePath(QStringLiteral("work")));
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(VELUMO_DIALOG_PROBE),
                row.killed ? QStringList {}
                           : QStringList {QStringLiteral("--confirm"), QStringLiteral("chosen.txt")});
    ASSERT_TRUE(probe.waitForStarted(30000)) << probe.errorString().toStdString();
    if (row.killed) {
        QByteArray said;
        while (!said.contains("open\n") && probe.waitForReadyRead(30000))
            said += probe.readAllStandardOutput();
        ASSERT_EQ(said, "open\n") << "the dialog did not open";
        probe.kill(); // SIGKILL: nothing of the program runs after it
    }
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitStatus(), row.killed ? QProcess::CrashExit : QProcess::NormalExit);
    if (!row.killed) {
        EXPECT_EQ(probe.exitCode(), 0) << "the dialog was not confirmed";
    }
    for (const QString &name : watched)
        EXPECT_EQ(entriesOf(root.filePath(name)).join(QLatin1Char(' ')).toStdString(), "")
            << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, DialogProcess, testing::ValuesIn(kDialogProcessRows), RowName());

} // namespace
