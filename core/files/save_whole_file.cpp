#include "core/files/save_whole_file.h"

#include "core/files/file_attributes.h"
#include "core/files/file_error.h"
#include "core/files/file_handle.h"
#include "core/files/file_names.h"
#include "core/files/save_copies.h"
#include "core/files/save_road.h"
#include "core/part_sizes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Step = FileError::Step;

[[noreturn]] void failCreate(const std::string &path, int errorNumber)
{
    throw FileError(Step::Create, path, errorNumber);
}

// How long a save waits for another saver of the same file to finish.
constexpr std::chrono::milliseconds kLockWait {2000};
constexpr std::chrono::milliseconds kLockRetry {20};

FileHandle openIn(const SavePlace &place, int access)
{
    return FileHandle(::openat(place.folder, place.target.c_str(),
                               access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

// Syncs the folder's entries, so that a name given or taken there is on disk. A failure loses
// nothing that is not already safe: the file's own bytes are synced, and only a crash of the whole
// system before the folder is written back could undo the rename.
void syncFolder(const SavePlace &place)
{
    const FileHandle folder(::openat(place.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder)
        ::fsync(folder.get());
}

// Hands `content` to the file piece by piece, each in writes of at most kSavePart bytes, writing
// every byte; a failure where the system takes fewer (a full disk, a file size limit) or the
// producer stops (then without an error number). `written` counts the bytes the file took.
Failure writeAll(int fd, const ByteProducer &content, std::uint64_t &written)
{
    Failure failed;
    written = 0;
    const bool whole = content([&](std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t put = ::write(fd, bytes.data(), std::min(bytes.size(), kSavePart));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                failed = put < 0 ? Failure::ofErrno() : Failure::withoutNumber();
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(put));
            written += static_cast<std::uint64_t>(put);
        }
        return true;
    });
    if (!whole && !failed)
        failed = Failure::withoutNumber();
    return failed;
}

// Writes the whole content into a file that nobody sees yet and syncs it; a failure is the save's
// "Stream write error", and the file is given up by its owner.
void writeUnseen(int fd, const std::string &path, const ByteProducer &content)
{
    std::uint64_t written = 0;
    if (const Failure failed = writeAll(fd, content, written))
        failed.raise(Step::Write, path);
    if (::fsync(fd) != 0)
        Failure::ofErrno().raise(Step::Write, path);
}

// The bytes of the open file `fd`, from its start, a part at a time: a copy already written hands
// its text on, so that the save never asks its producer twice.
ByteProducer bytesOfFile(int fd)
{
    return [fd](const ByteSink &sink) {
        std::vector<char> part(kSavePart);
        for (off_t at = 0;;) {
            const ssize_t got = ::pread(fd, part.data(), part.size(), at);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return false;
            if (got == 0)
                return true;
            at += got;
            if (!sink(std::string_view(part.data(), static_cast<std::size_t>(got))))
                return false;
        }
    };
}

// Sets the mode bits `old` gives, set-id bits included, unless the file has them already. Set
// last: the system clears set-id bits when someone other than root writes a file or sets its
// owner. Where the system does not let this user set a bit (a set-gid bit of a group the user is
// not in, any bit of a file the user does not own), the file keeps the bits it has; the copy road
// looks at the mode afterwards and takes the other road when it differs.
void setModeLast(int fd, const struct stat &old)
{
    struct stat now
    {
    };
    if (::fstat(fd, &now) == 0 && (now.st_mode & 07777) != (old.st_mode & 07777))
        ::fchmod(fd, old.st_mode & 07777);
}

// The file cannot be replaced: an immutable or append-only file. Refused before anything is made
// or written. A file we cannot read, or a file system without these flags, passes: the system
// then refuses the open or the rename itself.
void refuseUnchangeable(const std::string &path, const SavePlace &place)
{
    const FileHandle file = openIn(place, O_RDONLY);
    int flags = 0;
    if (file && ::ioctl(file.get(), FS_IOC_GETFLAGS, &flags) == 0
        && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)))
        failCreate(path, EPERM);
}

// A file something is mounted on (a bind mount of a file) keeps its place: a rename over it fails.
// Where neither test can tell, the rename's EBUSY still leads in place.
bool isMountPoint(const SavePlace &place, const struct stat &old)
{
    struct stat folder
    {
    };
    if (::fstat(place.folder, &folder) == 0 && folder.st_dev != old.st_dev)
        return true;
#ifdef STATX_ATTR_MOUNT_ROOT
    struct statx info
    {
    };
    if (::statx(place.folder, place.target.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &info) == 0
        && (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        && (info.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return true;
#endif
    return false;
}

// The copy takes the file's owner, group and mode (a trial: the mode is set once more at the end)
// and its ACL and extended attributes. False when it cannot take them all.
bool takeWhatTheFileCarries(int copy, int source, const struct stat &old)
{
    struct stat made
    {
    };
    return ::fstat(copy, &made) == 0
        && ((made.st_uid == old.st_uid && made.st_gid == old.st_gid)
            || ::fchown(copy, old.st_uid, old.st_gid) == 0)
        && ::fchmod(copy, old.st_mode & 07777) == 0 && !CopyAclAndAttributes(source, copy)
        && ::fstat(copy, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid
        && (made.st_mode & 07777) == (old.st_mode & 07777);
}

// Reserves room for `size` bytes from the file's start without changing it. A file system that
// cannot reserve passes: its write may then stop at a full disk, and the old content is put back.
Failure reserve(int fd, std::uint64_t size)
{
    if (size == 0 || size == kUnknownSize)
        return {};
    for (;;) {
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0)
            return {};
        if (errno == EOPNOTSUPP || errno == ENOSYS)
            return {};
        if (errno != EINTR)
            return Failure::ofErrno();
    }
}

// Takes the file for this save alone: an exclusive lock of its open file description, which every
// other saver of the same file asks for too, in this process or another. A saver that finds it held
// waits up to kLockWait. A file system without such locks (ENOLCK, EINVAL) is written unlocked.
Failure lockForThisSave(int fd)
{
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
        struct flock lock
        {
        };
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return {};
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            return {};
        if (std::chrono::steady_clock::now() >= deadline)
            return Failure::of(EAGAIN);
        std::this_thread::sleep_for(kLockRetry);
    }
}

// Writes the file itself: its other names, owner, group, mode, ACL and attributes stay.
void writeInPlace(const std::string &path, const SavePlace &place, std::uint64_t size,
                  const ByteProducer &content)
{
    const FileHandle file = openIn(place, O_WRONLY);
    if (!file)
        failCreate(path, errno);
    if (const Failure held = lockForThisSave(file.get()))
        held.raise(Step::Write, path);
    struct stat old
    {
    };
    if (::fstat(file.get(), &old) != 0)
        failCreate(path, errno);
    RefuseUnlessRegular(Step::Create, path, old);
    // Taken by the system at the first change, the reservation included, and given back once the
    // bytes are in. Where this user may not set it, the file loses it, as the system does to any
    // file such a user writes.
    const std::string capability = FileCapabilityOf(file.get());
    const auto keepCapability = [&] {
        static_cast<void>(PutFileCapabilityBack(file.get(), capability));
    };
    if (const Failure failed = reserve(file.get(), size)) {
        keepCapability();
        failed.raise(Step::Write, path);
    }
    const FileHandle source = openIn(place, O_RDONLY);
    if (!source) {
        const Failure unread = Failure::ofErrno(); // so no copy of the old content can be kept
        keepCapability();
        unread.raise(Step::Write, path);
    }
    OldContent kept(place, source.get());
    if (kept.made() && !kept.lacksOnlyRoom()) {
        keepCapability();
        kept.made().raise(Step::Write, path);
    }
    // From here the file changes. It is written over from its start and cut to the new length at
    // the end, so that the room reserved stays its own.
    std::uint64_t written = 0;
    const auto giveUp = [&] {
        // Without a kept copy the new text up to the failure stays. A copy that cannot be put back
        // stays beside the file for the user, and the failure already reported says the rest.
        if (kept.made())
            static_cast<void>(FailureOf(::ftruncate(file.get(), static_cast<off_t>(written))));
        else
            static_cast<void>(kept.putBack(file.get(), old.st_size));
        keepCapability();
        setModeLast(file.get(), old);
    };
    Failure failed;
    try {
        failed = writeAll(file.get(), content, written);
    } catch (...) {
        giveUp();
        throw;
    }
    if (!failed)
        failed = FailureOf(::ftruncate(file.get(), static_cast<off_t>(written)));
    if (!failed)
        failed = FailureOf(::fsync(file.get()));
    if (failed) {
        giveUp();
        failed.raise(Step::Write, path);
    }
    keepCapability();
    setModeLast(file.get(), old);
    // The bytes are synced; a mode or capability set since reaches the disk with the system's own
    // write-back, and a crash before that costs the bits, not the text.
    ::fsync(file.get());
    kept.remove();
}

// Puts the complete, synced copy in the file's place, or, where the file turns out to need it,
// writes the copy's bytes into the file itself.
void replaceByCopy(const std::string &path, const SavePlace &place, const struct stat &old, int source,
                   NewFile &copy, const ByteProducer &content)
{
    writeUnseen(copy.fd(), path, content);
    // The write took a file capability from the copy: it is given once more, after the bytes. Where
    // that or the set-id bits cannot be given, only the file itself keeps them.
    const bool capabilityKept = !PutFileCapabilityBack(copy.fd(), FileCapabilityOf(source));
    setModeLast(copy.fd(), old);
    struct stat made
    {
    };
    if (::fstat(copy.fd(), &made) != 0)
        Failure::ofErrno().raise(Step::Write, path);
    if (capabilityKept && (made.st_mode & 07777) == (old.st_mode & 07777)) {
        const Failure failed = copy.replaceTarget();
        if (!failed) {
            syncFolder(place);
            return;
        }
        if (failed.is(EPERM))
            failCreate(path, EPERM); // a file that may not be replaced, seen only now
        if (!RenameFailureLeadsInPlace(failed.errorNumber()))
            failed.raise(Step::Write, path);
    }
    writeInPlace(path, place, static_cast<std::uint64_t>(made.st_size), bytesOfFile(copy.fd()));
}

// A file that does not exist yet: written as a copy, named only when it is complete.
void writeNewFile(const std::string &path, const SavePlace &place, const ByteProducer &content)
{
    NewFile copy(place, 0666);
    if (const Failure failed = copy.made())
        failed.raise(Step::Create, path);
    writeUnseen(copy.fd(), path, content);
    // Named at once, unless a file of that name appeared meanwhile: then it is replaced.
    Failure failed = copy.nameAs(place.target);
    if (!failed)
        copy.keepName();
    else if (failed.is(EEXIST))
        failed = copy.replaceTarget();
    if (failed)
        failed.raise(Step::Write, path);
    syncFolder(place);
}

} // namespace

void WriteWholeFile(const std::string &path, std::uint64_t size, const ByteProducer &content)
{
    const ResolvedName resolved = ResolveName(path, Step::Create);
    const SavePlace place(resolved.folder.get(), resolved.name);
    struct stat old
    {
    };
    SaveFacts facts;
    facts.exists = ::fstatat(place.folder, place.target.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!facts.exists && errno != ENOENT)
        failCreate(path, errno);
    if (facts.exists) {
        RefuseUnlessRegular(Step::Create, path, old);
        // A file without any write permission is read-only, and stays so even for a user the system
        // would let through.
        if (!(old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
            failCreate(path, EACCES);
        refuseUnchangeable(path, place);
    }
    RemoveUnfinishedCopies(place, facts.exists ? old.st_uid : ::geteuid());

    FileHandle source;
    std::optional<NewFile> copy;
    if (facts.exists) {
        facts.links = old.st_nlink;
        facts.mountPoint = facts.links == 1 && isMountPoint(place, old);
        facts.hiddenNameFits = !NameFor(place.target, RandomPart(), kUnfinishedEnding, place.nameMax).empty();
        if (facts.links == 1 && !facts.mountPoint && facts.hiddenNameFits) {
            copy.emplace(place, 0600);
            facts.folderTakesNewFile = !copy->made();
            // What the file carries cannot be read where the file cannot: then only the file keeps it.
            source = openIn(place, O_RDONLY);
            facts.copyTakesAll =
                facts.folderTakesNewFile && source && takeWhatTheFileCarries(copy->fd(), source.get(), old);
        }
    }
    switch (ChooseSaveRoad(facts)) {
    case SaveRoad::NewFile:
        writeNewFile(path, place, content);
        return;
    case SaveRoad::CopyAndRename:
        replaceByCopy(path, place, old, source.get(), *copy, content);
        return;
    case SaveRoad::InPlace:
        copy.reset();
        source = FileHandle(-1);
        writeInPlace(path, place, size, content);
        return;
    }
}
