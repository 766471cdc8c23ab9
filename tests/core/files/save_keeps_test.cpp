// Saving over a file that carries more than its bytes, where room, names or the file system stand
// in the way, and a save killed half way: nothing the file carried is lost, nothing is left behind.
#include "core/files/save_whole_file.h"
#include "tests/core/files/file_fixture.h"
#include "tests/support/row_name.h"
#include "tests/support/run_as.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <map>
#include <regex>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

// ---- what a copy that replaces the file takes ----

struct CarriedRow
{
    const char *name;
    mode_t mode;
    const char *acl; // an access ACL for the file, or none
    const char *attribute; // an attribute "name=value", or none
    bool capability; // the file has a file capability
    bool hardLinked; // the file has a second name
    bool asNobody; // the file and its folder are nobody's, who saves it
    bool inPlace; // the file itself is written, or a copy replaces it
};

const CarriedRow kCarriedRows[] = {
    // The ACL's mask lets the group write although its own entry only reads: the mode's group
    // bits are the mask, and a copy without the ACL would give the group write.
    {"AnAcl", 0644, "u::rw-,u:nobody:rw-,g::r--,m::rw-,o::r--", nullptr, false, false, false, false},
    {"AUserAttribute", 0640, nullptr, "user.origin=kept", false, false, false, false},
    {"BothAnAclAndAnAttribute", 0660, "u::rw-,u:nobody:r--,g::rw-,m::rw-,o::---", "user.origin=kept", false,
     false, false, false},
    {"SetGidBitsWithAnAcl", 02775, "u::rwx,g::r-x,g:nogroup:rwx,m::rwx,o::r-x", nullptr, false, false, false,
     false},
    {"AnOrdinaryUsersAclAndAttribute", 0640, "u::rw-,u:root:r--,g::r--,m::r--,o::---", "user.origin=kept",
     false, false, true, false},
    // The system takes a file capability from a file as soon as it is written.
    {"AFileCapability", 0755, nullptr, nullptr, true, false, false, false},
    {"AFileCapabilityWrittenInPlace", 0755, nullptr, nullptr, true, true, false, true},
    // Only root may set a security attribute: the copy could not carry it, so the file itself is
    // written.
    {"AnAttributeTheSaverCannotSetIsKeptInPlace", 0644, nullptr, "security.velumo=kept", false, false, true,
     true},
};

// Gives the file a capability (raw packets, allowed and in effect), as setcap would.
bool setCapability(const std::string &file)
{
    vfs_cap_data capability {};
    capability.magic_etc = VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE;
    capability.data[0].permitted = 1U << CAP_NET_RAW;
    return ::setxattr(file.c_str(), "security.capability", &capability, XATTR_CAPS_SZ_2, 0) == 0;
}

class SaveCarries : public FileTest, public testing::WithParamInterface<CarriedRow>
{
};

TEST_P(SaveCarries, ExactlyWhatTheFileHad)
{
    const CarriedRow &row = GetParam();
    if ((row.capability || row.asNobody) && ::geteuid() != 0)
        GTEST_SKIP() << "only root sets a file capability or gives a file to nobody";
    const uid_t saver = row.asNobody ? kNobody : ::geteuid();
    const gid_t group = row.asNobody ? static_cast<gid_t>(kNobody) : ::getegid();
    ::chmod(dir.path().c_str(), 0755);
    const std::string folder = path("own");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chown(folder.c_str(), saver, group), 0);
    const std::string target = folder + "/a.txt";
    writeBytes(target, "old");
    ASSERT_EQ(::chown(target.c_str(), saver, group), 0);
    ASSERT_EQ(::chmod(target.c_str(), row.mode), 0);
    if (row.acl) {
        ASSERT_TRUE(setAcl(target, row.acl)) << std::strerror(errno);
        ASSERT_EQ(::chmod(target.c_str(), row.mode), 0); // the ACL may have cleared a set-id bit
    }
    if (row.attribute) {
        const std::string attribute = row.attribute;
        const std::size_t equals = attribute.find('=');
        const std::string value = attribute.substr(equals + 1);
        ASSERT_EQ(
            ::setxattr(target.c_str(), attribute.substr(0, equals).c_str(), value.data(), value.size(), 0), 0)
            << std::strerror(errno);
    }
    if (row.capability) {
        ASSERT_TRUE(setCapability(target)) << std::strerror(errno);
    }
    if (row.hardLinked) {
        ASSERT_EQ(::link(target.c_str(), (folder + "/second").c_str()), 0);
    }
    const struct stat before = statOf(target);
    const std::string aclBefore = aclOf(target);
    const std::map<std::string, std::string> attributesBefore = attributesOf(target);
    const std::vector<std::string> entriesBefore = entriesOf(folder);

    EXPECT_EQ(RunAs(saver, [&] { return save(target, bytesOf("new")); }), "");

    EXPECT_EQ(readBytes(target), "new");
    EXPECT_EQ(statOf(target).st_ino == before.st_ino, row.inPlace);
    EXPECT_EQ(modeOf(target), before.st_mode & 07777) << std::oct << modeOf(target);
    EXPECT_EQ(statOf(target).st_uid, before.st_uid);
    EXPECT_EQ(aclOf(target), aclBefore);
    EXPECT_EQ(attributesOf(target), attributesBefore);
    EXPECT_EQ(entriesOf(folder), entriesBefore);
}

INSTANTIATE_TEST_SUITE_P(Table, SaveCarries, testing::ValuesIn(kCarriedRows), RowName());

// ---- set-id bits, for root and for an ordinary user ----

struct SetIdRow
{
    const char *name;
    bool asNobody; // the file and its folder are nobody's, who saves it
    bool hardLinked; // written in place
};

const SetIdRow kSetIdRows[] = {
    {"RootsCopy", false, false},
    {"RootWritingInPlace", false, true},
    // The system clears set-id bits when someone other than root writes a file or sets its owner.
    {"OrdinaryUsersCopy", true, false},
    {"OrdinaryUserWritingInPlace", true, true},
};

class SetIdBits : public FileTest, public testing::WithParamInterface<SetIdRow>
{
};

TEST_P(SetIdBits, SurviveTheSave)
{
    const SetIdRow &row = GetParam();
    const bool root = ::geteuid() == 0;
    if (row.asNobody && !root)
        GTEST_SKIP() << "only root can give the file and its folder to nobody";
    const uid_t saver = row.asNobody ? kNobody : ::geteuid();
    ::chmod(dir.path().c_str(), 0755);
    const std::string folder = path("own");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string target = folder + "/tool";
    writeBytes(target, "old");
    ASSERT_EQ(::chown(folder.c_str(), saver, static_cast<gid_t>(row.asNobody ? kNobody : ::getegid())), 0);
    ASSERT_EQ(::chown(target.c_str(), saver, static_cast<gid_t>(row.asNobody ? kNobody : ::getegid())), 0);
    ASSERT_EQ(::chmod(target.c_str(), 06755), 0);
    if (row.hardLinked) {
        ASSERT_EQ(::link(target.c_str(), (folder + "/other").c_str()), 0);
    }
    const ino_t inode = statOf(target).st_ino;

    EXPECT_EQ(RunAs(saver, [&] { return save(target, bytesOf("new")); }), "");

    EXPECT_EQ(readBytes(target), "new");
    EXPECT_EQ(statOf(target).st_ino == inode, row.hardLinked);
    EXPECT_EQ(modeOf(target), 06755u) << std::oct << modeOf(target);
}

INSTANTIATE_TEST_SUITE_P(Table, SetIdBits, testing::ValuesIn(kSetIdRows), RowName());

// ---- where the copy cannot take the file's place ----

// Each row makes a small file system of its own in the test's folder, as root.
class OwnFileSystem : public FileTest
{
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root mounts a file system of its own";
    }
};

TEST_F(OwnFileSystem, TooLittleRoomInPlaceKeepsTheOldContentWhole)
{
    const ScopedMount small("velumo-test", path("small"), "tmpfs", 0, "size=1m");
    ASSERT_TRUE(small.isValid()) << small.why;
    const std::string target = path("small/linked.vlm");
    const std::string old(600 * 1024, 'o');
    writeBytes(target, old);
    ASSERT_EQ(::link(target.c_str(), path("small/second").c_str()), 0);
    const std::vector<std::string> before = entriesOf(path("small"));

    EXPECT_EQ(save(target, bytesOf(std::string(1100 * 1024, 'n'))),
              "write " + std::to_string(ENOSPC) + " " + target);

    EXPECT_EQ(readBytes(target) == old, true) << "the old content stays whole";
    EXPECT_EQ(entriesOf(path("small")), before);
}

TEST_F(OwnFileSystem, NoFreeInodeWritesInPlace)
{
    const ScopedMount small("velumo-test", path("small"), "tmpfs", 0, "size=1m,nr_inodes=4");
    ASSERT_TRUE(small.isValid()) << small.why;
    const std::string target = path("small/file.txt");
    writeBytes(target, "old");
    // The file system's folder and the file take two inodes: the rest are filled.
    for (int made = 0; made < 4; ++made) {
        const int fd =
            ::open(path("small/filler" + std::to_string(made)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            break;
        ::close(fd);
    }
    ASSERT_LT(::open(path("small/one-more").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644), 0)
        << "no inode is left";
    const ino_t inode = statOf(target).st_ino;
    const std::vector<std::string> before = entriesOf(path("small"));

    EXPECT_EQ(save(target, bytesOf("new text")), "");

    EXPECT_EQ(readBytes(target), "new text");
    EXPECT_EQ(statOf(target).st_ino, inode);
    EXPECT_EQ(entriesOf(path("small")), before);
}

TEST_F(OwnFileSystem, BindMountedTargetIsWrittenInPlace)
{
    writeBytes(path("source.txt"), "old");
    writeBytes(path("target.txt"), "covered");
    const ScopedMount bound(path("source.txt"), path("target.txt"), nullptr, MS_BIND);
    ASSERT_TRUE(bound.isValid()) << bound.why;

    EXPECT_EQ(save(path("target.txt"), bytesOf("new text")), "");

    EXPECT_EQ(readBytes(path("target.txt")), "new text");
    EXPECT_EQ(readBytes(path("source.txt")), "new text") << "the file mounted there is the one written";
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string> {"source.txt", "target.txt"}));
}

// ---- files that may not be replaced ----

struct UnchangeableRow
{
    const char *name;
    int flag; // the inode flag chattr sets
};

const UnchangeableRow kUnchangeableRows[] = {
    {"Immutable", FS_IMMUTABLE_FL},
    {"AppendOnly", FS_APPEND_FL},
};

// Sets or clears an inode flag; the errno when the file system does not take it.
int setFlag(const std::string &file, int flag, bool on)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    int failed = fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 ? errno : 0;
    flags = on ? (flags | flag) : (flags & ~flag);
    if (failed == 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0)
        failed = errno;
    if (fd >= 0)
        ::close(fd);
    return failed;
}

class Unchangeable : public FileTest, public testing::WithParamInterface<UnchangeableRow>
{
};

TEST_P(Unchangeable, IsRefusedAndLeftAsItWas)
{
    const UnchangeableRow &row = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root sets the immutable and append-only flags";
    std::string folder = dir.path();
    writeBytes(path("probe"), "");
    std::optional<Ext4Image> image;
    if (setFlag(path("probe"), row.flag, true) != 0) {
        // An overlay or a tmpfs takes no such flag: an ext4 file system of its own does.
        image.emplace(path("image"), path("ext4"));
        if (!image->isValid())
            GTEST_SKIP() << "the test's folder takes no inode flags, and " << image->why;
        folder = path("ext4");
    }
    setFlag(path("probe"), row.flag, false);
    const std::string target = folder + "/kept.txt";
    writeBytes(target, "old content");
    ASSERT_EQ(setFlag(target, row.flag, true), 0);
    const std::vector<std::string> before = entriesOf(folder);

    const std::string said = save(target, bytesOf("new"));
    setFlag(target, row.flag, false); // so that the folder can be removed

    EXPECT_EQ(said, "create " + std::to_string(EPERM) + " " + target);
    EXPECT_EQ(readBytes(target), "old content");
    EXPECT_EQ(entriesOf(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Table, Unchangeable, testing::ValuesIn(kUnchangeableRows), RowName());

// ---- a save killed while it writes ----

struct KillRow
{
    const char *name;
    bool hardLinked; // written in place
};

const KillRow kKillRows[] = {
    {"ReplacingCopyLeavesTheFolderAsItWas", false},
    {"InPlaceWriteLeavesTheOldTextInTheHiddenCopy", true},
};

class KilledSave : public FileTest, public testing::WithParamInterface<KillRow>
{
};

TEST_P(KilledSave, LeavesWhatTheRowSays)
{
    const KillRow &row = GetParam();
    const std::string target = path("cipher.vlm");
    std::string old;
    for (int line = 0; line < 10000; ++line)
        old += "old line " + std::to_string(line) + "\r\n";
    writeBytes(target, old);
    if (row.hardLinked) {
        ASSERT_EQ(::link(target.c_str(), path("second").c_str()), 0);
    }
    const std::vector<std::string> before = entriesOf(dir.path());

    // The child writes a large part of the new text, says so and waits to be killed.
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const std::string part(32 << 20, 'n');
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(told[0]);
        WriteWholeFile(target, 2 * part.size(), [&](const ByteSink &sink) {
            sink(part);
            if (::write(told[1], "w", 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
            return true;
        });
        ::_exit(1);
    }
    ::close(told[1]);
    char said = 0;
    const bool wrote = ::read(told[0], &said, 1) == 1;
    ::close(told[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(wrote) << "the save did not start writing";
    ASSERT_TRUE(WIFSIGNALED(status));

    std::vector<std::string> after = entriesOf(dir.path());
    if (!row.hardLinked) {
        EXPECT_EQ(after, before);
        EXPECT_EQ(readBytes(target) == old, true) << "the file keeps its old content";
        return;
    }
    // The kept copy's name has a random part that nobody could take in advance.
    ASSERT_EQ(after.size(), 3u);
    EXPECT_TRUE(std::regex_match(after[0], std::regex(R"(\.cipher\.vlm\.[0-9a-z]{8}\.velumo-old-content)")))
        << after[0];
    EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()),
              (std::vector<std::string> {"cipher.vlm", "second"}));
    EXPECT_EQ(readBytes(path(after[0])) == old, true) << "the old text is in the copy";
}

INSTANTIATE_TEST_SUITE_P(Table, KilledSave, testing::ValuesIn(kKillRows), RowName());

// ---- a link planted in a shared folder ----

struct PlantedRow
{
    const char *name;
    uid_t linkOwner; // kNobody stands for another user, 0 for root (the saver and the folder's owner)
    bool followed;
};

const PlantedRow kPlantedRows[] = {
    {"AnotherUsersLinkIsRefused", kNobody, false},
    {"TheSaversOwnLinkIsFollowed", 0, true},
};

class PlantedLink : public FileTest, public testing::WithParamInterface<PlantedRow>
{
};

TEST_P(PlantedLink, IsFollowedAsTheKernelWould)
{
    const PlantedRow &row = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a link another owner";
    // A folder such as /tmp: sticky, and everyone may write it.
    const std::string shared = path("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    writeBytes(path("precious"), "old");
    const std::string link = shared + "/report.txt";
    ASSERT_EQ(::symlink(path("precious").c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), row.linkOwner, static_cast<gid_t>(row.linkOwner)), 0);

    const std::string said = save(link, bytesOf("new"));

    EXPECT_EQ(said, row.followed ? "" : "create " + std::to_string(EACCES) + " " + link);
    EXPECT_EQ(readBytes(path("precious")), row.followed ? "new" : "old");
    EXPECT_EQ(entriesOf(shared), std::vector<std::string> {"report.txt"});
}

INSTANTIATE_TEST_SUITE_P(Table, PlantedLink, testing::ValuesIn(kPlantedRows), RowName());

} // namespace
