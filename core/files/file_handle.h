#pragma once

#include "core/files/file_error.h"

#include <string>
#include <sys/stat.h>

// A file descriptor, closed on every path.
class FileHandle
{
public:
    FileHandle() = default;
    explicit FileHandle(int fd)
        : m_fd(fd)
    {}
    ~FileHandle();
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    FileHandle(FileHandle &&other) noexcept
        : m_fd(other.release())
    {}
    FileHandle &operator=(FileHandle &&other) noexcept;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Closes now; false when the close reports an error (a write that did not reach the disk).
    bool close();
    // Gives the descriptor up without closing it.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd = -1;
};

// Opens without waiting: should the name have turned into a pipe since it was looked at, the open
// returns at once and fstat refuses it. On a regular file O_NONBLOCK changes nothing. Closed on
// exec, and never the process's controlling terminal.
FileHandle OpenWithoutWaiting(const std::string &path, int access);

// Only regular files are read and written. Opening a named pipe waits for its other end, a device
// may never end or may act on being opened, and a socket cannot be opened at all; a folder keeps
// the system's own reason (EISDIR). Throws FileError for `step` on `path`.
void RefuseUnlessRegular(FileError::Step step, const std::string &path, const struct stat &info);
