#include "core/files/save_whole_file.h"

#include "core/files/file_attributes.h"
#include "core/files/file_error.h"
#include "core/files/file_handle.h"
#include "core/files/file_names.h"

#include <array>
#include <cerrno>
#include <cstdio> // renameat2
#include <fcntl.h>
#include <linux/fs.h>
#include <random>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

[[noreturn]] void failCreate(const std::string &path, int errorNumber)
{
    throw FileError(FileError::Step::Create, path, errorNumber);
}

[[noreturn]] void failWrite(const std::string &path, int errorNumber)
{
    throw FileError(FileError::Step::Write, path, errorNumber);
}

std::string base36(unsigned value)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[value % 36]);
        value /= 36;
    } while (value != 0);
    return digits;
}

// The start of the names this save gives files beside `target`: the target's own name, or a
// short stand-in where a longer name would not fit.
std::string stemOf(const std::string &target)
{
    std::string stem = LastPartOf(target);
    return stem.size() > 200 ? std::string("velumo") : stem;
}

// A hidden name of its own beside `target`, for a copy while it is put in place.
std::string hiddenNameBeside(const std::string &target)
{
    static std::random_device random;
    return Inside(FolderOf(target), "." + stemOf(target) + '.' + base36(random()));
}

// Errors after which the file can still be written in place: the folder will not take a new file
// (no permission, no free inode, no room for another name) or the rename cannot replace the file.
bool leavesInPlace(int errorNumber)
{
    return errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS || errorNumber == ENOSPC
        || errorNumber == EDQUOT || errorNumber == EMLINK || errorNumber == EBUSY || errorNumber == EXDEV;
}

// Syncs a folder's entries, so that a name given or taken there is on disk. A failure here loses
// nothing that is not already safe: the file's own bytes are synced.
void syncFolder(const std::string &folder)
{
    const FileHandle handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle)
        ::fsync(handle.get());
}

// A file being made in a folder, for the copy that replaces a file or the copy of a file's old
// content. It has no name until it is complete (O_TMPFILE), so that a kill leaves nothing; where
// the file system cannot make such a file, it has a hidden name of its own, removed when the file
// is given up.
class NewFile
{
public:
    // In the folder of `beside`, with `mode` less the umask; invalid, with errno set, when the
    // folder does not take it.
    NewFile(const std::string &beside, mode_t mode)
        : m_beside(beside)
    {
        const std::string folder = FolderOf(beside);
        m_fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        // EISDIR from a kernel that does not know the flag, EOPNOTSUPP from a file system without it.
        if (m_fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            return;
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_name = hiddenNameBeside(beside);
            m_fd = ::open(m_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (m_fd >= 0 || errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            m_name.clear();
    }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;
    ~NewFile() { discard(); }

    explicit operator bool() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Gives the file up: nothing of it is left in the folder.
    void discard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (!m_name.empty())
            ::unlink(m_name.c_str());
        m_name.clear();
    }

    // Names the complete file `name`, where no file of that name exists: 0, or the errno (EEXIST
    // when the name is taken). A file that already has a hidden name keeps it instead, when `name`
    // is taken.
    int nameAs(const std::string &name)
    {
        if (!m_name.empty()) {
            if (::renameat2(AT_FDCWD, m_name.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) != 0)
                return errno;
            m_name = name;
            return 0;
        }
        // Through /proc for any user; without /proc, the system allows it to a privileged one.
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0
            || (errno == ENOENT && ::linkat(m_fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)) {
            m_name = name;
            return 0;
        }
        return errno;
    }

    // Names the complete file after a hidden name of its own beside `beside`, unless it has one: 0
    // or the errno.
    int nameHidden()
    {
        if (!m_name.empty())
            return 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const int failed = nameAs(hiddenNameBeside(m_beside));
            if (failed != EEXIST)
                return failed;
        }
        return EEXIST;
    }

    // Closes the complete file and puts it in the place of `target` under that name: 0, or the
    // errno of the step that failed (the file is then given up).
    int replace(const std::string &target)
    {
        int failed = nameHidden();
        if (failed == 0 && ::close(std::exchange(m_fd, -1)) != 0)
            failed = errno;
        if (failed == 0 && ::rename(m_name.c_str(), target.c_str()) != 0)
            failed = errno;
        if (failed != 0) {
            discard();
            return failed;
        }
        m_name.clear(); // the name is the target's now
        return 0;
    }

    // Closes the complete file under the name it was given: 0 or the errno of the close.
    int close()
    {
        m_name.clear();
        return ::close(std::exchange(m_fd, -1)) == 0 ? 0 : errno;
    }

private:
    std::string m_beside;
    std::string m_name; // the file's name in the folder, empty while it has none
    int m_fd = -1;
};

// Hands `content` to the file piece by piece, writing every byte of each; false when the system
// takes fewer (a full disk, a file size limit) or the producer stops. `errorNumber` then holds the
// failed write's errno, 0 when it gave none. `written` counts the bytes the file took.
bool writeAll(int fd, const ByteProducer &content, int &errorNumber, std::uint64_t &written)
{
    errorNumber = 0;
    written = 0;
    return content([&](std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t put = ::write(fd, bytes.data(), bytes.size());
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                errorNumber = put < 0 ? errno : 0;
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(put));
            written += static_cast<std::uint64_t>(put);
        }
        return true;
    });
}

// Writes the whole content into a copy that nobody sees yet and syncs it; a failure is the save's
// "Stream write error", and the copy is given up by its owner.
void writeCopy(int fd, const std::string &path, const ByteProducer &content)
{
    int errorNumber = 0;
    std::uint64_t written = 0;
    if (!writeAll(fd, content, errorNumber, written))
        failWrite(path, errorNumber);
    if (::fsync(fd) != 0)
        failWrite(path, errno);
}

// Copies the whole content of `from` into `to`, both from their start: 0 or the errno.
int copyContent(int from, int to)
{
    if (::lseek(from, 0, SEEK_SET) != 0 || ::lseek(to, 0, SEEK_SET) != 0)
        return errno;
    // The system copies within one file system without passing the bytes through here, and may
    // share their blocks.
    for (bool direct = true;;) {
        ssize_t got = 0;
        if (direct) {
            got = ::copy_file_range(from, nullptr, to, nullptr, std::size_t(1) << 30, 0);
            if (got < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                direct = false;
                continue;
            }
        } else {
            std::array<char, 1 << 16> piece {};
            got = ::read(from, piece.data(), piece.size());
            for (ssize_t done = 0; got > 0 && done < got;) {
                const ssize_t put = ::write(to, piece.data() + done, static_cast<std::size_t>(got - done));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0)
                    return put < 0 ? errno : ENOSPC;
                done += put;
            }
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
    }
}

// Sets the mode bits `old` gives, set-id bits included, unless the file has them already. Set
// last: the system clears set-id bits when someone other than root writes a file or sets its
// owner. Where the system does not let this user set a bit (a set-gid bit of a group the user is
// not in, any bit of a file the user does not own), the file keeps the bits it has.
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
void refuseUnchangeable(const std::string &path, const std::string &target)
{
    const FileHandle file = OpenWithoutWaiting(target, O_RDONLY);
    int flags = 0;
    if (file && ::ioctl(file.get(), FS_IOC_GETFLAGS, &flags) == 0
        && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)))
        failCreate(path, EPERM);
}

// A file something is mounted on (a bind mount of a file) keeps its place: a rename over it fails.
bool isMountPoint(const std::string &target, const struct stat &old)
{
    struct stat folder
    {
    };
    if (::stat(FolderOf(target).c_str(), &folder) == 0 && folder.st_dev != old.st_dev)
        return true;
#ifdef STATX_ATTR_MOUNT_ROOT
    struct statx info
    {
    };
    if (::statx(AT_FDCWD, target.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &info) == 0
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
        && ::fchmod(copy, old.st_mode & 07777) == 0 && CopyAclAndAttributes(source, copy)
        && ::fstat(copy, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid
        && (made.st_mode & 07777) == (old.st_mode & 07777);
}

// Replaces the file by a copy that carries all it carried. False, with nothing left behind, when
// the folder, the file's owner or what the file carries does not allow a copy, or the copy cannot
// take the file's place; the file is then written in place.
bool replaceByCopy(const std::string &path, const std::string &target, const struct stat &old,
                   const ByteProducer &content)
{
    const FileHandle source = OpenWithoutWaiting(target, O_RDONLY);
    if (!source)
        return false; // what the file carries cannot be read, so only the file itself keeps it
    NewFile copy(target, 0600);
    if (!copy) {
        if (leavesInPlace(errno))
            return false;
        failCreate(path, errno);
    }
    if (!takeWhatTheFileCarries(copy.fd(), source.get(), old))
        return false;
    writeCopy(copy.fd(), path, content);
    // The write took a file capability from the copy: it is given once more, after the bytes.
    if (!PutFileCapabilityBack(copy.fd(), FileCapabilityOf(source.get())))
        return false;
    setModeLast(copy.fd(), old);
    struct stat made
    {
    };
    if (::fstat(copy.fd(), &made) != 0 || (made.st_mode & 07777) != (old.st_mode & 07777))
        return false;
    const int failed = copy.replace(target);
    if (failed == EPERM)
        failCreate(path, EPERM); // a file that may not be replaced, seen only now
    if (failed != 0 && leavesInPlace(failed))
        return false;
    if (failed != 0)
        failWrite(path, failed);
    syncFolder(FolderOf(target));
    return true;
}

// The file's old content, kept beside it while it is written in place. Nothing is kept where the
// folder does not take the copy, or the file cannot be read.
class OldContent
{
public:
    OldContent(const std::string &target)
        : m_copy(target, 0600)
    {
        const FileHandle source = OpenWithoutWaiting(target, O_RDONLY);
        if (!source || !m_copy || copyContent(source.get(), m_copy.fd()) != 0 || ::fsync(m_copy.fd()) != 0) {
            m_copy.discard();
            return;
        }
        // Named for a person who finds it after a kill: it is the file's old content.
        const std::string folder = FolderOf(target);
        const std::string name = Inside(folder, "." + stemOf(target) + ".velumo-old-content");
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string tried = attempt == 0 ? name : name + '.' + std::to_string(attempt);
            const int failed = m_copy.nameAs(tried);
            if (failed == 0) {
                m_name = tried;
                break;
            }
            if (failed != EEXIST)
                break;
        }
        if (m_name.empty()) {
            m_copy.discard();
            return;
        }
        syncFolder(folder);
    }

    bool isKept() const { return !m_name.empty(); }

    // Puts the old content back into `file`, which held `old` before: true when it is all there
    // and synced. The copy then goes; otherwise it stays for the user.
    bool putBack(int file, const struct stat &old)
    {
        if (!isKept())
            return false;
        const FileHandle copy(::open(m_name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!copy || copyContent(copy.get(), file) != 0 || ::ftruncate(file, old.st_size) != 0
            || ::fsync(file) != 0)
            return false;
        remove();
        return true;
    }

    // The new content is safe: the copy goes.
    void remove()
    {
        if (!isKept())
            return;
        m_copy.close();
        ::unlink(m_name.c_str());
        syncFolder(FolderOf(m_name));
        m_name.clear();
    }

private:
    NewFile m_copy;
    std::string m_name;
};

// Reserves room for `size` bytes from the file's start without changing it: 0, or the errno when
// there is none. A file system that cannot reserve passes: its write may then stop at a full disk.
int reserve(int fd, std::uint64_t size)
{
    if (size == 0)
        return 0;
    for (;;) {
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0)
            return 0;
        if (errno == EOPNOTSUPP || errno == ENOSYS)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

// Writes the file itself: its other names, owner, group, mode, ACL and attributes stay.
void writeInPlace(const std::string &path, const std::string &target, std::uint64_t size,
                  const ByteProducer &content)
{
    const FileHandle file = OpenWithoutWaiting(target, O_WRONLY);
    if (!file)
        failCreate(path, errno);
    struct stat old
    {
    };
    if (::fstat(file.get(), &old) != 0)
        failCreate(path, errno);
    RefuseUnlessRegular(FileError::Step::Create, path, old);
    // Taken by the system at the first change, the reservation included, and given back once the
    // bytes are in.
    const std::string capability = FileCapabilityOf(file.get());
    if (const int failed = reserve(file.get(), size); failed != 0) {
        PutFileCapabilityBack(file.get(), capability);
        failWrite(path, failed);
    }
    OldContent kept(target);
    // From here the file changes. It is written over from its start and cut to the new length at
    // the end, so that the room reserved stays its own.
    int errorNumber = 0;
    std::uint64_t written = 0;
    const auto giveUp = [&] {
        if (!kept.putBack(file.get(), old) && !kept.isKept())
            ::ftruncate(file.get(), static_cast<off_t>(written)); // the new text up to the failure
        PutFileCapabilityBack(file.get(), capability);
        setModeLast(file.get(), old);
    };
    bool done = false;
    try {
        done = writeAll(file.get(), content, errorNumber, written);
    } catch (...) {
        giveUp();
        throw;
    }
    if (done && ::ftruncate(file.get(), static_cast<off_t>(written)) != 0) {
        done = false;
        errorNumber = errno;
    }
    if (done && ::fsync(file.get()) != 0) {
        done = false;
        errorNumber = errno;
    }
    if (!done) {
        giveUp();
        failWrite(path, errorNumber);
    }
    PutFileCapabilityBack(file.get(), capability);
    setModeLast(file.get(), old);
    ::fsync(file.get());
    kept.remove();
}

// A file that does not exist yet: written as a copy, named only when it is complete.
void writeNewFile(const std::string &path, const std::string &target, const ByteProducer &content)
{
    NewFile copy(target, 0666);
    if (!copy)
        failCreate(path, errno);
    writeCopy(copy.fd(), path, content);
    // Named at once, unless a file of that name appeared meanwhile: then it is replaced.
    int failed = copy.nameAs(target);
    failed = failed == 0 ? copy.close() : failed == EEXIST ? copy.replace(target) : failed;
    if (failed != 0)
        failWrite(path, failed);
    syncFolder(FolderOf(target));
}

} // namespace

void WriteWholeFile(const std::string &path, std::uint64_t size, const ByteProducer &content)
{
    const std::string target = FollowLinks(path);
    struct stat old
    {
    };
    if (::stat(target.c_str(), &old) != 0) {
        if (errno != ENOENT)
            failCreate(path, errno);
        writeNewFile(path, target, content);
        return;
    }
    RefuseUnlessRegular(FileError::Step::Create, path, old);
    // A file without any write permission is read-only, and stays so even for a user the system
    // would let through.
    if (!(old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        failCreate(path, EACCES);
    refuseUnchangeable(path, target);
    if (old.st_nlink == 1 && !isMountPoint(target, old) && replaceByCopy(path, target, old, content))
        return;
    writeInPlace(path, target, size, content);
}
