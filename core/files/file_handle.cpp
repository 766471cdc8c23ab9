#include "core/files/file_handle.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

FileHandle::~FileHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileHandle &FileHandle::operator=(FileHandle &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd); // a descriptor given up: what it wrote was synced or does not matter
        m_fd = other.release();
    }
    return *this;
}

bool FileHandle::close()
{
    const int fd = m_fd;
    // Forgotten before the close, even one that fails, so that the destructor does not close the
    // number again.
    m_fd = -1;
    return ::close(fd) == 0;
}

FileHandle OpenWithoutWaiting(const std::string &path, int access)
{
    return FileHandle(::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

void RefuseUnlessRegular(FileError::Step step, const std::string &path, const struct stat &info)
{
    if (S_ISDIR(info.st_mode))
        throw FileError(step, path, EISDIR);
    if (!S_ISREG(info.st_mode))
        throw FileError::notRegularFile(step, path);
}
