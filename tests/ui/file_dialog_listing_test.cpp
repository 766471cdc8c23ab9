// A real file dialog, in a process of its own, listing a folder: it reads no listed file, so that
// a file whose read blocks can neither freeze nor hold up the dialog.
#include "tests/support/row_name.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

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

} // namespace
