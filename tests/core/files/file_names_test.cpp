// Names resolved one part at a time: the link rule on every link a name meets, on a save and on a
// load alike.
#include "core/files/file_error.h"
#include "core/files/file_names.h"
#include "core/files/read_whole_file.h"
#include "tests/core/files/file_fixture.h"
#include "tests/support/row_name.h"
#include "tests/support/run_as.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

// A link owned by `owner`, made as root.
void linkOwnedBy(const std::string &content, const std::string &link, uid_t owner)
{
    ASSERT_EQ(::symlink(content.c_str(), link.c_str()), 0) << link;
    ASSERT_EQ(::lchown(link.c_str(), owner, static_cast<gid_t>(owner)), 0) << link;
}

// A folder such as /tmp, sticky and writable by everyone, owned by `owner`.
std::string sharedFolder(const std::string &path, uid_t owner)
{
    ::mkdir(path.c_str(), 0755);
    ::chown(path.c_str(), owner, static_cast<gid_t>(owner));
    ::chmod(path.c_str(), 01777);
    return path;
}

// Root's own folder P (0700) holding keep.txt, which the rows reach through links.
std::string privateFile(const std::string &folder)
{
    ::mkdir((folder + "/P").c_str(), 0700);
    writeBytes(folder + "/P/keep.txt", "old");
    return folder + "/P/keep.txt";
}

struct LinkRuleRow
{
    const char *name;
    // Prepares the folder and returns the name the saver or the loader is given.
    std::string (*prepare)(const std::string &folder);
    bool followed;
};

const LinkRuleRow kLinkRuleRows[] = {
    // Another user's link to root's private folder, planted in a shared folder.
    {"AnotherUsersFolderLinkInASharedFolder",
     [](const std::string &d) {
         privateFile(d);
         linkOwnedBy(d + "/P", sharedFolder(d + "/S", 0) + "/proj", kNobody);
         return d + "/S/proj/keep.txt";
     },
     false},
    {"AnotherUsersLastPartLinkInASharedFolder",
     [](const std::string &d) {
         linkOwnedBy(privateFile(d), sharedFolder(d + "/S", 0) + "/report.txt", kNobody);
         return d + "/S/report.txt";
     },
     false},
    // Root's own link leads into a second shared folder, where another user's link waits.
    {"AnotherUsersLinkReachedThroughAnOrdinaryLink",
     [](const std::string &d) {
         privateFile(d);
         linkOwnedBy(d + "/P", sharedFolder(d + "/T", 0) + "/proj", kNobody);
         linkOwnedBy(d + "/T", d + "/via", 0);
         return d + "/via/proj/keep.txt";
     },
     false},
    // A link inside a link's content, relative to the folder the first one leads to.
    {"AnotherUsersLinkNamedByALinksContent",
     [](const std::string &d) {
         privateFile(d);
         linkOwnedBy(d + "/P", sharedFolder(d + "/S", 0) + "/proj", kNobody);
         linkOwnedBy("S/proj/keep.txt", d + "/entry", 0);
         return d + "/entry";
     },
     false},
    {"TheFollowersOwnLinkInASharedFolder",
     [](const std::string &d) {
         privateFile(d);
         linkOwnedBy(d + "/P", sharedFolder(d + "/S", kNobody) + "/proj", 0);
         return d + "/S/proj/keep.txt";
     },
     true},
    {"TheSharedFoldersOwnersLink",
     [](const std::string &d) {
         privateFile(d);
         linkOwnedBy(d + "/P", sharedFolder(d + "/S", kNobody) + "/proj", kNobody);
         return d + "/S/proj/keep.txt";
     },
     true},
    // Only a folder that is sticky and writable by everyone is shared.
    {"AnotherUsersLinkInAnOrdinaryFolder",
     [](const std::string &d) {
         privateFile(d);
         linkOwnedBy(d + "/P", d + "/proj", kNobody);
         return d + "/proj/keep.txt";
     },
     true},
    {"ARelativeFolderLinkWithDotDot",
     [](const std::string &d) {
         privateFile(d);
         ::mkdir((d + "/sub").c_str(), 0755);
         linkOwnedBy("../P", d + "/sub/up", 0);
         return d + "/sub/up/../P/keep.txt";
     },
     true},
};

class LinkRule : public FileTest, public testing::WithParamInterface<LinkRuleRow>
{
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root can give a link another owner";
        ::chmod(dir.path().c_str(), 0755);
        name = GetParam().prepare(dir.path());
        ASSERT_FALSE(HasFatalFailure());
    }

    std::string name;
};

TEST_P(LinkRule, OnASave)
{
    const std::string said = save(name, bytesOf("new"));

    EXPECT_EQ(said, GetParam().followed ? "" : "create " + std::to_string(EACCES) + " " + name);
    EXPECT_EQ(readBytes(path("P/keep.txt")), GetParam().followed ? "new" : "old");
    EXPECT_EQ(entriesOf(path("P")), std::vector<std::string> {"keep.txt"});
}

TEST_P(LinkRule, OnALoad)
{
    std::string said;
    try {
        said = std::string(ReadWholeFile(name).view());
    } catch (const FileError &failure) {
        said = describe(failure);
    }

    EXPECT_EQ(said, GetParam().followed ? "old" : "open " + std::to_string(EACCES) + " " + name);
}

INSTANTIATE_TEST_SUITE_P(Table, LinkRule, testing::ValuesIn(kLinkRuleRows), RowName());

// ---- what a name resolves to ----

struct ResolveRow
{
    const char *name;
    const char *path; // under the test's folder, which holds a/file, a/link -> file, a/up -> ..
    const char *last; // the last part it resolves to, or nothing where it fails
    int errorNumber; // the failure's error number
};

const ResolveRow kResolveRows[] = {
    {"AFile", "a/file", "file", 0},
    {"AFileNotMadeYet", "a/new", "new", 0},
    {"ALinkToAFile", "a/link", "file", 0},
    {"AFolderThroughALinkToItsParent", "a/up/a/file", "file", 0},
    {"EmptyPartsSayNothing", "a//file", "file", 0},
    {"ANameEndingInAFolder", "a/", ".", 0},
    {"AFileTakenForAFolder", "a/file/x", nullptr, ENOTDIR},
    {"AFileWithATrailingSlash", "a/file/", nullptr, ENOTDIR},
    {"AMissingFolder", "b/file", nullptr, ENOENT},
    {"ALinkToItself", "a/loop", nullptr, ELOOP},
    {"APartLongerThanTheSystemTakes", "a/@256", nullptr, ENAMETOOLONG},
};

class Resolve : public FileTest, public testing::WithParamInterface<ResolveRow>
{
};

TEST_P(Resolve, FindsTheLastPartOrSaysWhy)
{
    const ResolveRow &row = GetParam();
    ASSERT_EQ(::mkdir(path("a").c_str(), 0755), 0);
    writeBytes(path("a/file"), "x");
    ASSERT_EQ(::symlink("file", path("a/link").c_str()), 0);
    ASSERT_EQ(::symlink("..", path("a/up").c_str()), 0);
    ASSERT_EQ(::symlink("loop", path("a/loop").c_str()), 0);
    std::string name = row.path;
    if (name.ends_with("@256"))
        name = "a/" + std::string(256, 'n');

    try {
        const ResolvedName resolved = ResolveName(path(name), FileError::Step::Create);
        ASSERT_NE(row.last, nullptr) << "resolved to " << resolved.name;
        EXPECT_EQ(resolved.name, row.last);
        struct stat folder
        {
        };
        ASSERT_EQ(::fstat(resolved.folder.get(), &folder), 0);
        EXPECT_EQ(folder.st_ino, statOf(path("a")).st_ino) << "the folder is the one the file lies in";
    } catch (const FileError &failure) {
        EXPECT_EQ(row.last, nullptr) << describe(failure);
        EXPECT_EQ(failure.errorNumber(), row.errorNumber) << describe(failure);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Resolve, testing::ValuesIn(kResolveRows), RowName());

} // namespace
