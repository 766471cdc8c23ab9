#include "ui/text_files.h"

#include "core/exception.h"
#include "core/line_breaks.h"
#include "frame/text_codec.h"
#include "widgets/text_area/text_area.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

namespace {

// The system's text for an error number, without trailing blanks, line breaks and full stops.
std::string SystemErrorText(int errorNumber)
{
    std::string text = std::strerror(errorNumber);
    while (!text.empty()
           && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'
               || text.back() == '.'))
        text.pop_back();
    return text;
}

// Paths are shown as Windows-1252 text; a character the code page cannot hold becomes "?".
std::string shownPath(const QString &path)
{
    return FromQString(QFileInfo(path).absoluteFilePath());
}

enum class Opening { Open, Create };

[[noreturn]] void fail(Opening opening, const QString &path, const std::string &reason)
{
    throw Exception((opening == Opening::Open ? "Cannot open file \"" : "Cannot create file \"")
                    + shownPath(path) + "\". " + reason);
}

[[noreturn]] void failOpen(const QString &path, int errorNumber)
{
    fail(Opening::Open, path, SystemErrorText(errorNumber));
}

[[noreturn]] void failCreate(const QString &path, int errorNumber)
{
    fail(Opening::Create, path, SystemErrorText(errorNumber));
}

[[noreturn]] void failStreamWrite()
{
    throw Exception("Stream write error");
}

// Only regular files are read and written. Opening a named pipe waits for its other end, a device
// may never end or may act on being opened, and a socket cannot be opened at all; a folder keeps
// the system's own reason.
void refuseUnlessRegular(Opening opening, const QString &path, const struct stat &info)
{
    if (S_ISDIR(info.st_mode))
        fail(opening, path, SystemErrorText(EISDIR));
    if (!S_ISREG(info.st_mode))
        fail(opening, path, "Not a regular file");
}

// A file descriptor, closed on every path.
class FileHandle
{
public:
    explicit FileHandle(int fd)
        : m_fd(fd)
    {}
    ~FileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Closes now; false when the close reports an error (a write that did not reach the disk).
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Opens without waiting: should the name have turned into a pipe since it was looked at, the open
// returns at once and fstat refuses it. On a regular file O_NONBLOCK changes nothing.
FileHandle openFile(const QByteArray &name, int access)
{
    return FileHandle(::open(name.constData(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

// One read(2), repeated when a signal interrupts it. A read error ends the load: the bytes read so
// far are not the file.
std::size_t readSome(int fd, char *into, std::size_t room, const QString &path)
{
    for (;;) {
        const ssize_t got = ::read(fd, into, room);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            failOpen(path, errno);
    }
}

// A file's new content: a text area's bytes as they lie in its buffer, before and after the gap,
// written one after the other so that they are never joined in a copy first.
using Pieces = std::pair<std::string_view, std::string_view>;

// Writes every byte; false when the system takes fewer (a full disk, a file size limit).
bool writeAll(int fd, Pieces pieces)
{
    for (std::string_view bytes : {pieces.first, pieces.second}) {
        while (!bytes.empty()) {
            const ssize_t put = ::write(fd, bytes.data(), bytes.size());
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(put));
        }
    }
    return true;
}

} // namespace

TextStorage ReadWholeFile(const QString &path, std::size_t limit, LineIndex::Builder *lines)
{
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened, so that a pipe or a device is never opened at all.
    struct stat info
    {
    };
    if (::stat(name.constData(), &info) != 0)
        failOpen(path, errno);
    refuseUnlessRegular(Opening::Open, path, info);
    const FileHandle file = openFile(name, O_RDONLY);
    if (!file)
        failOpen(path, errno);
    if (::fstat(file.get(), &info) != 0)
        failOpen(path, errno);
    refuseUnlessRegular(Opening::Open, path, info);
    const auto reported = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
    if (reported > limit)
        failOpen(path, EFBIG);

    // Read straight into the storage the area will keep, sized as reported, to the file's end. A
    // full buffer is followed by one small read that normally finds the end; a file that holds
    // more than it reported (or reported 0, as /proc files do) grows the storage, doubling, up to
    // the limit.
    constexpr std::size_t kStep = 64 * 1024;
    // Read in parts that the second-level cache holds when the bytes are indexed as they come.
    const std::size_t part = lines ? std::size_t(256) * 1024 : SIZE_MAX;
    TextStorage bytes(static_cast<TextStorage::Pos>(reported > 0 ? reported : std::min(kStep, limit)));
    if (lines)
        lines->expect(bytes.size());
    std::size_t done = 0;
    for (;;) {
        const auto room = static_cast<std::size_t>(bytes.size());
        if (done < room) {
            const std::size_t got =
                readSome(file.get(), bytes.data() + done, std::min(room - done, part), path);
            if (got == 0)
                break;
            if (lines)
                lines->add({bytes.data() + done, got});
            done += got;
            continue;
        }
        char probe[4096];
        const std::size_t got = readSome(file.get(), probe, sizeof probe, path);
        if (got == 0)
            break;
        if (got > limit - done)
            failOpen(path, EFBIG);
        bytes.resize(static_cast<TextStorage::Pos>(std::min(limit, std::max({done + got, 2 * done, kStep}))));
        std::memcpy(bytes.data() + done, probe, got);
        if (lines)
            lines->add({probe, got});
        done += got;
    }
    bytes.resize(static_cast<TextStorage::Pos>(done));
    return bytes;
}

void LoadTextFile(TextArea &area, const QString &path, LineBreaks lineBreaks)
{
    // One pass indexes the lines and counts the lone CR and LF bytes. Most text files already
    // break their lines with CR LF only: then the bytes read, and their index, are the text.
    LineIndex::Builder lines;
    TextStorage bytes = ReadWholeFile(path, kMaxTextBufferLength, &lines);
    IndexedText read(std::move(bytes), std::move(lines));
    if (lineBreaks == LineBreaks::Keep || read.loneBreaks() == 0) {
        area.takeText(std::move(read));
        return;
    }
    // Every lone CR and lone LF gains its partner.
    const std::size_t length = static_cast<std::size_t>(read.size()) + read.loneBreaks();
    area.checkFits(static_cast<TextArea::Pos>(length));
    TextStorage text(static_cast<TextStorage::Pos>(length));
    NormalizeLineBreaksInto(read.view(), text.data());
    read = IndexedText(); // the file's bytes are no longer needed while the area takes the text
    area.takeText(std::move(text));
}

namespace {

// The file a name leads to: symbolic links followed, also to a file that does not exist yet, so
// that a save writes the file and the link stays a link.
QString followLinks(const QString &path)
{
    QFileInfo file(path);
    for (int depth = 0; depth < 40 && file.isSymLink(); ++depth)
        file.setFile(file.symLinkTarget());
    return file.filePath();
}

// A new file beside `target`, under a hidden name of its own, for the copy that replaces it.
// Created with `mode` less the umask. -1 with errno set when the folder does not take it.
int createBeside(const QString &target, mode_t mode, QByteArray &name)
{
    const QFileInfo info(target);
    QByteArray stem = QFile::encodeName(info.fileName());
    // The copy's name must fit where the target's name did.
    if (stem.size() > 200)
        stem = "velumo";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = QFile::encodeName(info.path()) + "/." + stem + '.' + QByteArray::number(random(), 36);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The copy under `name`, written and synced, replaces `target`; removed when anything fails.
void finishCopy(FileHandle &copy, const QByteArray &name, const QString &target, Pieces bytes)
{
    const bool written = writeAll(copy.get(), bytes) && ::fsync(copy.get()) == 0;
    if (!copy.close() || !written || ::rename(name.constData(), QFile::encodeName(target).constData()) != 0) {
        ::unlink(name.constData());
        failStreamWrite();
    }
}

// The copy of an existing file takes its owner, group and mode (special bits included; owner and
// group first, since a change of owner clears the set-id bits). False, with nothing left behind,
// when the folder or the file's owner does not allow a copy; the file is then written in place.
bool replaceByCopy(const QString &path, const QString &target, const struct stat &old, Pieces bytes)
{
    QByteArray name;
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
        ::unlink(name.constData());
        return false;
    }
    finishCopy(copy, name, target, bytes);
    return true;
}

// Empties the file and writes it: its other names, owner, mode and attributes stay.
void writeInPlace(const QString &path, const QString &target, Pieces bytes)
{
    const FileHandle file = openFile(QFile::encodeName(target), O_WRONLY);
    if (!file)
        failCreate(path, errno);
    struct stat info
    {
    };
    if (::fstat(file.get(), &info) != 0)
        failCreate(path, errno);
    refuseUnlessRegular(Opening::Create, path, info);
    if (::ftruncate(file.get(), 0) != 0)
        failCreate(path, errno);
    // From here the old content is gone; a failure leaves what was written so far.
    if (!writeAll(file.get(), bytes) || ::fsync(file.get()) != 0)
        failStreamWrite();
}

void writeWholeFile(const QString &path, Pieces bytes)
{
    const QString target = followLinks(path);
    struct stat old
    {
    };
    if (::stat(QFile::encodeName(target).constData(), &old) != 0) {
        if (errno != ENOENT)
            failCreate(path, errno);
        QByteArray name;
        FileHandle copy(createBeside(target, 0666, name));
        if (!copy)
            failCreate(path, errno);
        finishCopy(copy, name, target, bytes);
        return;
    }
    refuseUnlessRegular(Opening::Create, path, old);
    // A file without any write permission is read-only, and stays so even for a user the system
    // would let through.
    if (!(old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        failCreate(path, EACCES);
    if (old.st_nlink == 1 && replaceByCopy(path, target, old, bytes))
        return;
    writeInPlace(path, target, bytes);
}

} // namespace

void WriteWholeFile(const QString &path, std::string_view bytes)
{
    writeWholeFile(path, {bytes, {}});
}

void SaveTextFile(const TextArea &area, const QString &path)
{
    std::string_view pieces[2];
    int count = 0;
    area.writeTo([&](std::string_view piece) {
        pieces[count++] = piece;
        return true;
    });
    writeWholeFile(path, {pieces[0], pieces[1]});
}
