#include "core/files/save_whole_file.h"

#include "core/files/file_error.h"
#include "core/files/file_handle.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void failCreate(const std::string &path, int errorNumber)
{
    throw FileError(FileError::Step::Create, path, errorNumber);
}

[[noreturn]] void failWrite(const std::string &path, int errorNumber)
{
    throw FileError(FileError::Step::Write, path, errorNumber);
}

// The folder part of a name, as the system resolves it: "a/b" -> "a", "b" -> ".", "/b" -> "/".
std::string folderOf(const std::string &name)
{
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

std::string lastPartOf(const std::string &name)
{
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// `name` inside `folder`.
std::string inside(const std::string &folder, std::string_view name)
{
    return folder + (folder.ends_with('/') ? "" : "/") + std::string(name);
}

// What the symbolic link `link` holds; empty when it cannot be read.
std::string linkContent(const std::string &link)
{
    std::string content(256, '\0');
    for (;;) {
        const ssize_t got = ::readlink(link.c_str(), content.data(), content.size());
        if (got < 0)
            return {};
        if (static_cast<std::size_t>(got) < content.size()) {
            content.resize(static_cast<std::size_t>(got));
            return content;
        }
        content.resize(2 * content.size());
    }
}

// The file a name leads to: symbolic links followed, also to a file that does not exist yet, so
// that a save writes the file and the link stays a link. A relative link is taken from its own
// folder.
std::string followLinks(const std::string &path)
{
    std::string file = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info
        {
        };
        if (::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            break;
        const std::string content = linkContent(file);
        if (content.empty())
            break;
        file = content.front() == '/' ? content : inside(folderOf(file), content);
    }
    return file;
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

// A new file beside `target`, under a hidden name of its own, for the copy that replaces it.
// Created with `mode` less the umask. -1 with errno set when the folder does not take it.
int createBeside(const std::string &target, mode_t mode, std::string &name)
{
    std::string stem = lastPartOf(target);
    // The copy's name must fit where the target's name did.
    if (stem.size() > 200)
        stem = "velumo";
    const std::string folder = folderOf(target);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = inside(folder, "." + stem + '.' + base36(random()));
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Hands `content` to the file piece by piece, writing every byte of each; false when the system
// takes fewer (a full disk, a file size limit) or the producer stops. `errorNumber` then holds the
// failed write's errno, 0 when it gave none.
bool writeAll(int fd, const ByteProducer &content, int &errorNumber)
{
    errorNumber = 0;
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
        }
        return true;
    });
}

// The copy under `name`, written and synced, replaces `target`; removed when anything fails, a
// producer's exception included.
void finishCopy(FileHandle &copy, const std::string &name, const std::string &path, const std::string &target,
                const ByteProducer &content)
{
    int errorNumber = 0;
    bool written = false;
    try {
        written = writeAll(copy.get(), content, errorNumber);
    } catch (...) {
        ::unlink(name.c_str());
        throw;
    }
    if (written && ::fsync(copy.get()) != 0) {
        written = false;
        errorNumber = errno;
    }
    if (!copy.close() && written) {
        written = false;
        errorNumber = errno;
    }
    if (written && ::rename(name.c_str(), target.c_str()) != 0) {
        written = false;
        errorNumber = errno;
    }
    if (!written) {
        ::unlink(name.c_str());
        failWrite(path, errorNumber);
    }
}

// The copy of an existing file takes its owner, group and mode (special bits included; owner and
// group first, since a change of owner clears the set-id bits). False, with nothing left behind,
// when the folder or the file's owner does not allow a copy; the file is then written in place.
bool replaceByCopy(const std::string &path, const std::string &target, const struct stat &old,
                   const ByteProducer &content)
{
    std::string name;
    FileHandle copy(createBeside(target, 0600, name));
    if (!copy) {
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            return false;
        failCreate(path, errno);
    }
    struct stat made
    {
    };
    const bool ownerKept = ::fstat(copy.get(), &made) == 0
        && ((made.st_uid == old.st_uid && made.st_gid == old.st_gid)
            || ::fchown(copy.get(), old.st_uid, old.st_gid) == 0)
        && ::fchmod(copy.get(), old.st_mode & 07777) == 0 && ::fstat(copy.get(), &made) == 0
        && made.st_uid == old.st_uid && made.st_gid == old.st_gid
        && (made.st_mode & 07777) == (old.st_mode & 07777);
    if (!ownerKept) {
        ::unlink(name.c_str());
        return false;
    }
    finishCopy(copy, name, path, target, content);
    return true;
}

// Empties the file and writes it: its other names, owner, mode and attributes stay.
void writeInPlace(const std::string &path, const std::string &target, const ByteProducer &content)
{
    const FileHandle file = OpenWithoutWaiting(target, O_WRONLY);
    if (!file)
        failCreate(path, errno);
    struct stat info
    {
    };
    if (::fstat(file.get(), &info) != 0)
        failCreate(path, errno);
    RefuseUnlessRegular(FileError::Step::Create, path, info);
    if (::ftruncate(file.get(), 0) != 0)
        failCreate(path, errno);
    // From here the old content is gone; a failure leaves what was written so far.
    int errorNumber = 0;
    if (!writeAll(file.get(), content, errorNumber))
        failWrite(path, errorNumber);
    if (::fsync(file.get()) != 0)
        failWrite(path, errno);
}

} // namespace

void WriteWholeFile(const std::string &path, const ByteProducer &content)
{
    const std::string target = followLinks(path);
    struct stat old
    {
    };
    if (::stat(target.c_str(), &old) != 0) {
        if (errno != ENOENT)
            failCreate(path, errno);
        std::string name;
        FileHandle copy(createBeside(target, 0666, name));
        if (!copy)
            failCreate(path, errno);
        finishCopy(copy, name, path, target, content);
        return;
    }
    RefuseUnlessRegular(FileError::Step::Create, path, old);
    // A file without any write permission is read-only, and stays so even for a user the system
    // would let through.
    if (!(old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        failCreate(path, EACCES);
    if (old.st_nlink == 1 && replaceByCopy(path, target, old, content))
        return;
    writeInPlace(path, target, content);
}
