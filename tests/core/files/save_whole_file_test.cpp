// Saving a whole file: what it writes, what it keeps of the file, and what a failure leaves.
#include "core/files/file_error.h"
#include "core/files/save_whole_file.h"
#include "tests/core/files/file_fixture.h"
#include "tests/support/row_name.h"
#include "tests/support/run_as.h"

#include <cerrno>
#include <csignal>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

// ---- what a save writes ----

struct PiecesRow
{
    const char *name;
    std::vector<std::string> pieces;
    std::optional<std::string> existing; // the file's content before the save, if it exists
};

const PiecesRow kPiecesRows[] = {
    {"NothingMakesAnEmptyFile", {}, std::nullopt},
    {"EmptyPiecesEmptyAnExistingFile", {"", ""}, std::string("old content\r\n")},
    {"OnePiece", {std::string("ab\0c\r\nd\re", 9)}, std::nullopt},
    // The two pieces around a text's editing gap, and more: each follows the one before it.
    {"PiecesInOrder", {"first ", std::string("\0", 1), "", "last\r\n"}, std::string(5000, 'x')},
};

class SavePieces : public FileTest, public testing::WithParamInterface<PiecesRow>
{
};

TEST_P(SavePieces, WritesEveryPieceInOrderAndLeavesNoCopy)
{
    const PiecesRow &row = GetParam();
    if (row.existing)
        writeBytes(path("out"), *row.existing);
    std::string expected;
    for (const std::string &piece : row.pieces)
        expected += piece;
    EXPECT_EQ(save(path("out"), piecesOf(row.pieces)), "");
    EXPECT_EQ(readBytes(path("out")), expected);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string> {"out"}) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Table, SavePieces, testing::ValuesIn(kPiecesRows), RowName());

// ---- a save that fails before it writes ----

struct FailureRow
{
    const char *name;
    // Prepares the folder and returns the name to save to.
    std::string (*prepare)(const std::string &folder);
    std::string (*expected)(const std::string &chosen);
    bool asNobody; // saved as nobody when the test runs as root, whom permissions do not stop
};

const FailureRow kFailureRows[] = {
    {"InMissingFolder", [](const std::string &d) { return d + "/no-folder/out"; },
     [](const std::string &f) { return "create " + std::to_string(ENOENT) + " " + f; }, false},
    {"OverFolder",
     [](const std::string &d) {
         ::mkdir((d + "/folder").c_str(), 0755);
         return d + "/folder";
     },
     [](const std::string &f) { return "create " + std::to_string(EISDIR) + " " + f; }, false},
    // Refused by the save itself: root would be let through.
    {"OverReadOnlyFile",
     [](const std::string &d) {
         writeBytes(d + "/read-only", "keep me");
         ::chmod((d + "/read-only").c_str(), 0444);
         return d + "/read-only";
     },
     [](const std::string &f) { return "create " + std::to_string(EACCES) + " " + f; }, false},
    {"OverNamedPipe",
     [](const std::string &d) {
         ::mkfifo((d + "/pipe").c_str(), 0666);
         return d + "/pipe";
     },
     [](const std::string &f) { return "create not regular " + f; }, false},
    {"InUnwritableFolder",
     [](const std::string &d) {
         ::mkdir((d + "/locked").c_str(), 0555);
         return d + "/locked/out";
     },
     [](const std::string &f) { return "create " + std::to_string(EACCES) + " " + f; }, true},
};

class SaveFailure : public FileTest, public testing::WithParamInterface<FailureRow>
{
};

TEST_P(SaveFailure, SaysWhatFailedAndChangesNothing)
{
    const FailureRow &row = GetParam();
    // The saver must reach the folder.
    ::chmod(dir.path().c_str(), 0755);
    const std::string chosen = row.prepare(dir.path());
    const std::vector<std::string> before = entriesOf(dir.path());
    const std::string contentBefore = readBytes(chosen);
    const uid_t saver = row.asNobody && ::geteuid() == 0 ? kNobody : ::geteuid();
    ::alarm(20); // a save that waits on the pipe would hang the test
    EXPECT_EQ(RunAs(saver, [&] { return save(chosen, bytesOf("new")); }), row.expected(chosen));
    ::alarm(0);
    EXPECT_EQ(entriesOf(dir.path()), before);
    EXPECT_EQ(readBytes(chosen), contentBefore);
}

INSTANTIATE_TEST_SUITE_P(Table, SaveFailure, testing::ValuesIn(kFailureRows), RowName());

// ---- a save whose bytes do not all reach the file ----

struct ShortWriteRow
{
    const char *name;
    std::optional<std::string> existing; // the file's content before the save, if it exists
    bool hardLinked; // the file has a second name, so the save writes into it
    std::optional<std::string> after; // what the file holds after the failed save
};

// The child's file size limit, in bytes.
constexpr rlim_t kSizeLimit = 64;

const ShortWriteRow kShortWriteRows[] = {
    {"NewFileIsNotMade", std::nullopt, false, std::nullopt},
    {"ExistingFileKeepsItsContent", std::string("previous content\r\n"), false,
     std::string("previous content\r\n")},
    // Written in place: the old content is put back from the copy kept beside it.
    {"HardLinkedFileGetsItsContentBack", std::string("previous content\r\n"), true,
     std::string("previous content\r\n")},
};

class ShortWrite : public FileTest, public testing::WithParamInterface<ShortWriteRow>
{
};

TEST_P(ShortWrite, FailsAsAWriteWithTheSystemsReason)
{
    const ShortWriteRow &row = GetParam();
    const std::string target = path("cipher.vlm");
    if (row.existing)
        writeBytes(target, *row.existing);
    if (row.hardLinked) {
        ASSERT_EQ(::link(target.c_str(), path("other").c_str()), 0);
    }
    const std::vector<std::string> before = entriesOf(dir.path());

    // In a child, whose file size limit makes the write fall short. The program ignores the signal
    // the limit raises, as here, so that write(2) returns with EFBIG instead.
    const std::optional<std::string> said = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit {kSizeLimit, kSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return save(target, piecesOf({std::string(1 << 15, 'x'), std::string(1 << 15, 'x')}));
    });
    EXPECT_EQ(said, "write " + std::to_string(EFBIG) + " " + target);
    EXPECT_EQ(entriesOf(dir.path()), before) << "no temporary file is left";
    EXPECT_EQ(readBytes(target), row.after ? *row.after : "<unreadable>");
    if (row.hardLinked) {
        EXPECT_EQ(readBytes(path("other")), *row.after);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ShortWrite, testing::ValuesIn(kShortWriteRows), RowName());

// ---- a producer that stops or fails ----

struct StopRow
{
    const char *name;
    std::optional<std::string> existing;
    bool hardLinked;
    std::optional<std::string> after;
};

const StopRow kStopRows[] = {
    {"NewFileIsNotMade", std::nullopt, false, std::nullopt},
    {"ExistingFileKeepsItsContent", std::string("previous"), false, std::string("previous")},
    {"HardLinkedFileGetsItsContentBack", std::string("previous"), true, std::string("previous")},
};

class ProducerStop : public FileTest, public testing::WithParamInterface<StopRow>
{
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        if (GetParam().existing)
            writeBytes(path("out"), *GetParam().existing);
        if (GetParam().hardLinked) {
            ASSERT_EQ(::link(path("out").c_str(), path("other").c_str()), 0);
        }
        entriesBefore = entriesOf(dir.path());
    }
    void expectLeftAsTheRowSays()
    {
        EXPECT_EQ(entriesOf(dir.path()), entriesBefore) << "no temporary file is left";
        EXPECT_EQ(readBytes(path("out")), GetParam().after ? *GetParam().after : "<unreadable>");
    }

    std::vector<std::string> entriesBefore;
};

TEST_P(ProducerStop, IsAWriteFailure)
{
    const std::string failure = save(path("out"), [](const ByteSink &sink) {
        sink("written ");
        return false;
    });
    EXPECT_EQ(failure, "write 0 " + path("out"));
    expectLeftAsTheRowSays();
}

TEST_P(ProducerStop, ExceptionPassesThrough)
{
    EXPECT_THROW(WriteWholeFile(path("out"), 8,
                                [](const ByteSink &sink) -> bool {
                                    sink("written ");
                                    throw std::bad_alloc();
                                }),
                 std::bad_alloc);
    expectLeftAsTheRowSays();
}

INSTANTIATE_TEST_SUITE_P(Table, ProducerStop, testing::ValuesIn(kStopRows), RowName());

// ---- what a save keeps of the target ----

struct ModeRow
{
    const char *name;
    int before; // the target's mode, or -1 when it does not exist yet
};

const ModeRow kModeRows[] = {
    {"GroupReadable", 0640},
    {"OwnerOnly", 0600},
    {"EveryoneReadsGroupWrites", 0664},
    {"SetIdAndStickyBits", 07755},
    {"NewFileFollowsTheUmask", -1},
};

class SavePermissions : public FileTest, public testing::WithParamInterface<ModeRow>
{
};

TEST_P(SavePermissions, AreKept)
{
    const ModeRow &row = GetParam();
    const std::string target = path("kept.txt");
    if (row.before >= 0) {
        writeBytes(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(row.before)), 0);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(save(target, bytesOf("new")), "");
    EXPECT_EQ(readBytes(target), "new");
    const mode_t expected = row.before >= 0 ? static_cast<mode_t>(row.before) : (0666 & ~mask);
    EXPECT_EQ(modeOf(target), expected) << std::oct << modeOf(target) << " instead of " << expected;
}

INSTANTIATE_TEST_SUITE_P(Table, SavePermissions, testing::ValuesIn(kModeRows), RowName());

struct LinkRow
{
    const char *name;
    const char *content; // what the link "sub/link" holds ("@" stands for the test's folder)
    const char *written; // the file, under the test's folder, that the save writes
    bool exists; // the file the link leads to is there before the save
};

const LinkRow kLinkRows[] = {
    {"AbsoluteLink", "@/real.txt", "real.txt", true},
    // Taken from the link's own folder, not from the current one.
    {"RelativeLinkIntoAnotherFolder", "../real.txt", "real.txt", true},
    {"LinkToAFileNotYetMade", "new.txt", "sub/new.txt", false},
    {"LinkToALink", "second", "real.txt", true},
};

class SaveThroughLink : public FileTest, public testing::WithParamInterface<LinkRow>
{
};

TEST_P(SaveThroughLink, WritesTheFileItLeadsToAndKeepsTheLink)
{
    const LinkRow &row = GetParam();
    ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
    if (row.exists)
        writeBytes(path("real.txt"), "old");
    ASSERT_EQ(::symlink("../real.txt", path("sub/second").c_str()), 0);
    std::string content = row.content;
    if (content.front() == '@')
        content = dir.path() + content.substr(1);
    ASSERT_EQ(::symlink(content.c_str(), path("sub/link").c_str()), 0);

    EXPECT_EQ(save(path("sub/link"), bytesOf("new")), "");
    struct stat link
    {
    };
    ASSERT_EQ(::lstat(path("sub/link").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(readBytes(path(row.written)), "new");
    EXPECT_EQ(entriesOf(path("sub")).size() + entriesOf(dir.path()).size(), 4u)
        << "the save made no other file";
}

INSTANTIATE_TEST_SUITE_P(Table, SaveThroughLink, testing::ValuesIn(kLinkRows), RowName());

struct NameRow
{
    const char *name;
    // Prepares the folder for a save by `saver` and returns the name the user picks.
    std::string (*prepare)(const std::string &folder, uid_t saver);
    bool asNobody; // when the test runs as root, the save runs as nobody
    bool needsRoot; // only root can make the file's owner another user
    bool inPlace; // the file itself is written (its other names see the text), or a copy replaces it
};

// A user's group: this process's own, or for another user the group of the same number (root's,
// nobody's).
gid_t groupOf(uid_t user)
{
    return user == ::geteuid() ? ::getegid() : static_cast<gid_t>(user);
}

std::string oldFile(const std::string &file, uid_t owner, mode_t mode)
{
    writeBytes(file, "old text");
    if (::chown(file.c_str(), owner, groupOf(owner)) != 0)
        return {};
    ::chmod(file.c_str(), mode);
    return file;
}

std::string subfolder(const std::string &folder, const char *name, mode_t mode)
{
    std::string made = folder + "/" + name;
    ::mkdir(made.c_str(), 0755);
    ::chmod(made.c_str(), mode);
    return made;
}

const NameRow kNameRows[] = {
    {"OwnFileIsReplacedByACopy",
     [](const std::string &d, uid_t saver) { return oldFile(d + "/own.txt", saver, 0640); }, false, false,
     false},
    {"OtherUsersFileKeepsItsOwnerAndGroup",
     [](const std::string &d, uid_t) { return oldFile(d + "/theirs.txt", kNobody, 0604); }, false, true,
     false},
    {"HardLinkedFileIsWrittenInPlaceUnderEveryName",
     [](const std::string &d, uid_t saver) {
         std::string file = oldFile(d + "/linked.txt", saver, 0644);
         ::link(file.c_str(), (d + "/second name").c_str());
         return file;
     },
     false, false, true},
    // The folder is the saver's own but it may not write it.
    {"FileInAFolderWeCannotWriteIsWrittenInPlace",
     [](const std::string &d, uid_t saver) {
         const std::string locked = subfolder(d, "locked", 0755);
         std::string file = oldFile(locked + "/file.txt", saver, 0644);
         ::chown(locked.c_str(), saver, groupOf(saver));
         ::chmod(locked.c_str(), 0555);
         return file;
     },
     true, false, true},
    // Anyone may write the file and its folder, but only root can give a copy root's ownership.
    {"FileWhoseOwnerACopyCannotTakeIsWrittenInPlace",
     [](const std::string &d, uid_t) {
         return oldFile(subfolder(d, "shared", 0777) + "/roots.txt", 0, 0666);
     },
     true, true, true},
};

class SaveKeepsTheFile : public FileTest, public testing::WithParamInterface<NameRow>
{
};

TEST_P(SaveKeepsTheFile, NamesOwnerGroupAndMode)
{
    const NameRow &row = GetParam();
    const bool root = ::geteuid() == 0;
    if (row.needsRoot && !root)
        GTEST_SKIP() << "only root can give a file another owner";
    const uid_t saver = row.asNobody && root ? kNobody : ::geteuid();
    // The saver must reach the folder.
    ::chmod(dir.path().c_str(), 0755);
    const std::string target = row.prepare(dir.path(), saver);
    ASSERT_FALSE(target.empty());
    const std::string folder = target.substr(0, target.rfind('/'));
    const struct stat before = statOf(target);
    std::vector<std::string> names; // every name of the file
    for (const std::string &entry : entriesOf(folder)) {
        if (statOf(folder + "/" + entry).st_ino == before.st_ino)
            names.push_back(folder + "/" + entry);
    }
    ASSERT_EQ(static_cast<nlink_t>(names.size()), before.st_nlink);
    const std::vector<std::string> entries = entriesOf(folder);

    EXPECT_EQ(RunAs(saver, [&] { return save(target, bytesOf("new text")); }), "");

    const struct stat after = statOf(target);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode) << std::oct << after.st_mode << " instead of " << before.st_mode;
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    EXPECT_EQ(after.st_ino == before.st_ino, row.inPlace);
    for (const std::string &name : names)
        EXPECT_EQ(readBytes(name), row.inPlace || name == target ? "new text" : "old text") << name;
    EXPECT_EQ(entriesOf(folder), entries) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Table, SaveKeepsTheFile, testing::ValuesIn(kNameRows), RowName());

} // namespace
