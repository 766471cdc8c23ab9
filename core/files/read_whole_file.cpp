#include "core/files/read_whole_file.h"

#include "core/files/file_error.h"
#include "core/files/file_handle.h"
#include "core/files/file_names.h"
#include "core/part_sizes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

void ReadFile(const std::string &path, std::size_t limit, ReadSink &sink)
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
    sink.expect(reported);
    // To the file's end; one byte past the limit is room enough to see that the file is too large.
    for (std::size_t done = 0; !sink.hasEnough();) {
        const std::span<char> room = sink.room(kReadPart);
        const std::size_t got =
            readSome(file.get(), room.data(), std::min(room.size(), limit - done + 1), path);
        if (got == 0)
            return;
        if (got > limit - done)
            failOpen(path, EFBIG);
        done += got;
        sink.took(got);
    }
}

StoredBytes::StoredBytes(std::size_t part)
    : m_part(part)
{}

void StoredBytes::expect(std::size_t size)
{
    m_bytes = TextStorage(static_cast<TextStorage::Pos>(size > 0 ? size : kUnknownSizeStep));
    m_done = 0;
}

std::span<char> StoredBytes::room(std::size_t)
{
    const auto held = static_cast<std::size_t>(m_bytes.size());
    m_probing = m_done == held;
    if (m_probing)
        return m_probe;
    return {m_bytes.data() + m_done, std::min(held - m_done, m_part)};
}

void StoredBytes::took(std::size_t count)
{
    if (m_probing) {
        const auto held = static_cast<std::size_t>(m_bytes.size());
        m_bytes.resize(static_cast<TextStorage::Pos>(std::max({m_done + count, 2 * held, kUnknownSizeStep})));
        std::memcpy(m_bytes.data() + m_done, m_probe.data(), count);
    }
    m_arrived = {m_bytes.data() + m_done, count};
    m_done += count;
}

TextStorage StoredBytes::finish()
{
    m_bytes.resize(static_cast<TextStorage::Pos>(m_done));
    m_arrived = {};
    return std::move(m_bytes);
}

TextStorage ReadWholeFile(const std::string &path, std::size_t limit)
{
    StoredBytes bytes;
    ReadFile(path, limit, bytes);
    return bytes.finish();
}
