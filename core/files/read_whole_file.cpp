#include "core/files/read_whole_file.h"

#include "core/files/file_error.h"
#include "core/files/file_handle.h"
#include "core/files/file_names.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void failOpen(const std::string &path, int errorNumber)
{
    throw FileError(FileError::Step::Open, path, errorNumber);
}

// One read(2), repeated when a signal interrupts it. A read error ends the load: the bytes read so
// far are not the file.
std::size_t readSome(int fd, char *into, std::size_t room, const std::string &path)
{
    for (;;) {
        const ssize_t got = ::read(fd, into, room);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            failOpen(path, errno);
    }
}

} // namespace

TextStorage ReadWholeFile(const std::string &path, std::size_t limit, LineIndex::Builder *lines)
{
    // Looked at before it is opened, so that a pipe or a device is never opened at all.
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        failOpen(path, errno);
    RefuseUnlessRegular(FileError::Step::Open, path, info);
    const FileHandle file = OpenResolved(path, O_RDONLY, FileError::Step::Open);
    if (::fstat(file.get(), &info) != 0)
        failOpen(path, errno);
    RefuseUnlessRegular(FileError::Step::Open, path, info);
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
