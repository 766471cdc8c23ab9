// The copy of the old content a save keeps while it writes a file in place: under a name nobody can
// take in advance, beside the file or in the folder for kept files, and never silently left out.
#include "core/files/file_error.h"
#include "core/files/save_copies.h"
#include "core/files/save_whole_file.h"
#include "tests/core/files/file_fixture.h"
#include "tests/support/row_name.h"
#include "tests/support/run_as.h"

#include <cerrno>
#include <fcntl.h>
#include <regex>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

// ---- the names a save gives its own files ----

struct NameRow
{
    const char *name;
    std::string target;
    bool hidden;
    std::size_t nameMax;
    std::string expected; // "" where no name fits
};

const std::string k255(255, 'l');

const NameRow kNameRows[] = {
    {"AShortName", "notes.txt", true, 255, ".notes.txt.abcd1234.velumo-old-content"},
    {"InTheFolderForKeptFiles", "notes.txt", false, 255, "notes.txt.abcd1234.velumo-old-content"},
    // 29 bytes are the name's own: the dots, the random part and the ending.
    {"ANameThatJustFits", std::string(255 - 29, 'f'), true, 255,
     "." + std::string(255 - 29, 'f') + ".abcd1234.velumo-old-content"},
    {"ANameOneByteTooLongEndsInAHash", std::string(255 - 28, 'f'), true, 255,
     "." + std::string(255 - 29 - 17, 'f') + "~0123456789abcdef.abcd1234.velumo-old-content"},
    {"AFolderWhoseNamesAreTooShortForAny", "notes.txt", true, 30, ""},
};

TEST(NameFor, TheTargetsOwnNameShortenedOnlyWhereItMustBe)
{
    for (const NameRow &row : kNameRows) {
        const std::string name = NameFor(row.target, "abcd1234", kKeptEnding, row.nameMax, row.hidden);
        if (row.expected.empty()) {
            EXPECT_EQ(name, "") << row.name;
            continue;
        }
        EXPECT_EQ(name.size(), row.expected.size()) << row.name;
        EXPECT_LE(name.size(), row.nameMax) << row.name;
        // The hash's digits are the function's own: only where it stands and its length are told.
        EXPECT_EQ(std::regex_replace(name, std::regex("~[0-9a-f]{16}"), "~HASH"),
                  std::regex_replace(row.expected, std::regex("~[0-9a-f]{16}"), "~HASH"))
            << row.name;
    }
}

TEST(NameFor, TwoLongNamesWithTheSameStartGetNamesOfTheirOwn)
{
    const std::string first = NameFor(k255 + "a", "abcd1234", kKeptEnding, 255);
    const std::string second = NameFor(k255 + "b", "abcd1234", kKeptEnding, 255);
    EXPECT_NE(first, second);
    EXPECT_EQ(first, NameFor(k255 + "a", "abcd1234", kKeptEnding, 255)) << "the same on every save";
}

// ---- where the copy is kept ----

// The kept copies of `name` in `folder`, with what they hold, as one line.
std::string keptCopiesIn(const std::string &folder, const std::string &pattern, const std::string &old)
{
    std::string seen;
    for (const std::string &entry : entriesOf(folder)) {
        if (!std::regex_match(entry, std::regex(pattern)))
            continue;
        const struct stat info = statOf(folder + "/" + entry);
        seen += "mode " + std::to_string(info.st_mode & 07777) + " owner " + std::to_string(info.st_uid)
            + (readBytes(folder + "/" + entry) == old ? " old text;" : " other text;");
    }
    return seen.empty() ? "none" : seen;
}

struct KeptRow
{
    const char *name;
    // Prepares the folder for a save by `saver`; returns the folder the file "f" is in.
    std::string (*prepare)(const std::string &folder, uid_t saver);
    bool asNobody;
    const char *fileName; // the saved file's name, "@255" for a name of 255 bytes
    bool inKeptFolder; // the copy is kept in /var/tmp, not beside the file
};

std::string ownFolder(const std::string &d, uid_t saver, mode_t mode)
{
    std::string folder = d + "/own";
    ::mkdir(folder.c_str(), 0755);
    ::chown(folder.c_str(), saver, static_cast<gid_t>(saver));
    ::chmod(folder.c_str(), mode);
    return folder;
}

const KeptRow kKeptRows[] = {
    {"BesideTheFile", [](const std::string &d, uid_t saver) { return ownFolder(d, saver, 0755); }, false, "f",
     false},
    // Another user took every name the kept copy had before, in a shared folder.
    {"AnotherUsersFilesUnderTheOldNames",
     [](const std::string &d, uid_t saver) {
         std::string folder = ownFolder(d, saver, 01777);
         for (int n = 0; n < 100; ++n) {
             const std::string name =
                 folder + "/.f.velumo-old-content" + (n == 0 ? std::string() : "." + std::to_string(n));
             writeBytes(name, "theirs");
             ::chown(name.c_str(), kNobody, static_cast<gid_t>(kNobody));
         }
         ::symlink("f", (folder + "/.f.velumo-old-content.x").c_str());
         ::lchown((folder + "/.f.velumo-old-content.x").c_str(), kNobody, static_cast<gid_t>(kNobody));
         return folder;
     },
     false, "f", false},
    {"ALongName", [](const std::string &d, uid_t saver) { return ownFolder(d, saver, 0755); }, false, "@255",
     false},
    // The file may be written, its folder not: the copy goes to the folder for kept files.
    {"AFolderThatTakesNoNewFile", [](const std::string &d, uid_t saver) { return ownFolder(d, saver, 0555); },
     true, "f", true},
};

class KeptCopy : public FileTest, public testing::WithParamInterface<KeptRow>
{
};

TEST_P(KeptCopy, HoldsTheOldTextWhileTheFileIsWrittenAndGoesAfter)
{
    const KeptRow &row = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give files to another user";
    const uid_t saver = row.asNobody ? kNobody : 0;
    ::chmod(dir.path().c_str(), 0755);
    std::string name = std::string(row.fileName) == "@255" ? std::string(255, 'l') : row.fileName;
    // The folder for kept copies is the whole machine's: a copy of this process's own has a name
    // no other test run makes at the same time.
    if (row.inKeptFolder)
        name += "." + std::to_string(::getpid());
    // A folder whose mode the row sets after the file and its second name are in it.
    const std::string folder = ownFolder(dir.path(), saver, 0755);
    const std::string target = folder + "/" + name;
    const std::string old = "old text\r\n";
    writeBytes(target, old);
    ASSERT_EQ(::chown(target.c_str(), saver, static_cast<gid_t>(saver)), 0);
    ASSERT_EQ(::link(target.c_str(), (folder + "/second").c_str()), 0);
    row.prepare(dir.path(), saver);
    const std::vector<std::string> before = entriesOf(folder);
    const std::string shown = name.size() > 200 ? std::string("l+~[0-9a-f]{16}")
                                                : std::regex_replace(name, std::regex("\\."), "\\.");
    const std::string pattern =
        (row.inKeptFolder ? "" : "\\.") + shown + "\\.[0-9a-z]{8}\\.velumo-old-content";
    // Only the copies this save could make: other tests save beside it at the same time.
    const auto keptCopies = [&] {
        std::vector<std::string> kept;
        for (const std::string &entry : entriesOf(kKeptFolder)) {
            if (std::regex_match(entry, std::regex(pattern)))
                kept.push_back(entry);
        }
        return kept;
    };
    const std::vector<std::string> keptBefore = keptCopies();

    const std::optional<std::string> said = RunAs(saver, [&] {
        std::string midway;
        const std::string failure = save(target, [&](const ByteSink &sink) {
            if (!sink("new "))
                return false;
            midway = keptCopiesIn(row.inKeptFolder ? kKeptFolder : folder, pattern, old);
            return sink("text");
        });
        return failure + "|" + midway;
    });

    const std::string expected = "|mode 384 owner " + std::to_string(saver) + " old text;"; // 384 is 0600
    EXPECT_EQ(said, expected);
    EXPECT_EQ(readBytes(target), "new text");
    EXPECT_EQ(entriesOf(folder), before) << "the copy went, and nothing of another user's was touched";
    EXPECT_EQ(keptCopies(), keptBefore);
    if (std::string(row.name) == "AnotherUsersFilesUnderTheOldNames") {
        EXPECT_EQ(readBytes(folder + "/.f.velumo-old-content.7"), "theirs");
        EXPECT_EQ(statOf(folder + "/.f.velumo-old-content.7").st_uid, kNobody);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, KeptCopy, testing::ValuesIn(kKeptRows), RowName());

// ---- where no copy can be kept ----

// Runs `work` as `user` in a child whose view of the folder for kept files is a file system that
// takes nothing.
std::optional<std::string> WithoutKeptFolder(uid_t user, const std::function<std::string()> &work)
{
    return InChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("velumo-test", kKeptFolder, "tmpfs", MS_RDONLY, nullptr) != 0)
            return "no mount namespace of its own";
        if (user != 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(user)) != 0
                || ::setuid(user) != 0))
            return "cannot become the user";
        return work();
    });
}

struct NoCopyRow
{
    const char *name;
    bool asNobody;
    bool fullFileSystem; // the file lies on a file system with no free inode
    // The save's outcome: fails and leaves the file, or, where room alone is missing, writes it
    // without a copy.
    bool writes;
};

const NoCopyRow kNoCopyRows[] = {
    {"NeitherFolderTakesANewFile", true, false, false},
    {"NoRoomBesideAndNoFolderElsewhere", false, true, true},
};

class NoCopyKept : public FileTest, public testing::WithParamInterface<NoCopyRow>
{
};

TEST_P(NoCopyKept, FailsAndLeavesTheFileUnlessRoomAloneIsMissing)
{
    const NoCopyRow &row = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root mounts a file system of its own";
    const uid_t saver = row.asNobody ? kNobody : 0;
    ::chmod(dir.path().c_str(), 0755);
    std::optional<ScopedMount> small;
    std::string folder = ownFolder(dir.path(), saver, 0755);
    if (row.fullFileSystem) {
        small.emplace("velumo-test", path("small"), "tmpfs", 0, "size=1m,nr_inodes=4");
        ASSERT_TRUE(small->isValid()) << small->why;
        folder = path("small");
    }
    const std::string target = folder + "/f";
    writeBytes(target, "old text");
    ASSERT_EQ(::chown(target.c_str(), saver, static_cast<gid_t>(saver)), 0);
    ASSERT_EQ(::link(target.c_str(), (folder + "/second").c_str()), 0);
    if (row.fullFileSystem) {
        // The file system's folder and the file take two inodes: the rest are filled.
        for (int made = 0; made < 4; ++made) {
            const int fd = ::open((folder + "/filler" + std::to_string(made)).c_str(),
                                  O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0)
                break;
            ::close(fd);
        }
    } else {
        ::chmod(folder.c_str(), 0555);
    }
    const std::vector<std::string> before = entriesOf(folder);

    const std::optional<std::string> said =
        WithoutKeptFolder(saver, [&] { return save(target, bytesOf("new text")); });

    const int refusal = row.asNobody ? EACCES : ENOSPC;
    EXPECT_EQ(said, row.writes ? "" : "write " + std::to_string(refusal) + " " + target);
    EXPECT_EQ(readBytes(target), row.writes ? "new text" : "old text");
    EXPECT_EQ(entriesOf(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Table, NoCopyKept, testing::ValuesIn(kNoCopyRows), RowName());

// With every number of free descriptors from none up, a save in place either writes the whole text
// with a copy of the old one kept meanwhile, or fails and leaves the file and its folder as they
// were.
class DescriptorLimit : public FileTest
{
};

TEST_F(DescriptorLimit, EverySaveInPlaceWritesWholeOrNothing)
{
    const std::string target = path("f");
    const std::string old = "old text";
    writeBytes(target, old);
    ASSERT_EQ(::link(target.c_str(), path("second").c_str()), 0);
    const std::vector<std::string> before = entriesOf(dir.path());
    bool keptCopyFailed = false;
    for (int free = 0; free < 16; ++free) {
        writeBytes(target, old);
        const std::optional<std::string> said = InChild([&] {
            // The undefined-behaviour sanitizer checks a failure's type where it is made, thrown
            // and read, and needs a descriptor to do so the first time: one goes that way while
            // there are some.
            try {
                throw FileError(FileError::Step::Write, target, EMFILE);
            } catch (const FileError &failure) {
                [[maybe_unused]] const std::string shown = describe(failure);
            }
            const int lowest = ::dup(0);
            ::close(lowest);
            rlimit limit {};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            const rlimit narrow {static_cast<rlim_t>(lowest + free), limit.rlim_max};
            ::setrlimit(RLIMIT_NOFILE, &narrow);
            std::string kept = " without a kept copy";
            const std::string failure = save(target, [&](const ByteSink &sink) {
                if (!sink("new "))
                    return false;
                // Looked at with the descriptors this process had.
                ::setrlimit(RLIMIT_NOFILE, &limit);
                if (keptCopiesIn(dir.path(), R"(\.f\.[0-9a-z]{8}\.velumo-old-content)", old) != "none")
                    kept.clear();
                ::setrlimit(RLIMIT_NOFILE, &narrow);
                return sink("text");
            });
            return failure.empty() ? kept : failure;
        });
        ASSERT_TRUE(said) << free;
        const std::string content = readBytes(target);
        EXPECT_TRUE(content == (said->empty() ? "new text" : old))
            << free << " free: " << *said << ", " << content;
        EXPECT_EQ(entriesOf(dir.path()), before) << free;
        if (*said == "write " + std::to_string(EMFILE) + " " + target)
            keptCopyFailed = true;
    }
    EXPECT_TRUE(keptCopyFailed) << "some limit leaves no descriptor for the kept copy";
}

} // namespace
