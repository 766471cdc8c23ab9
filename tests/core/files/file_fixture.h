#pragma once

#include "core/files/save_whole_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

// What the file tests share: a temporary folder for each test, and its files read, written and
// looked at through the system calls, named as the system's bytes.

// A new folder in the system's temporary folder, removed with everything in it at the end, whatever
// permissions the test left on its entries.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        const char *base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/velumo-files-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;
    ~TemporaryFolder()
    {
        if (m_path.empty())
            return;
        // A folder is opened to its owner before its entries are looked at and removed.
        std::error_code error;
        ::chmod(m_path.c_str(), 0755);
        for (auto entry = std::filesystem::recursive_directory_iterator(m_path, error);
             entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
            if (entry->is_directory(error) && !entry->is_symlink(error))
                ::chmod(entry->path().c_str(), 0755);
        }
        std::filesystem::remove_all(m_path, error);
    }

    bool isValid() const { return !m_path.empty(); }
    const std::string &path() const { return m_path; }
    std::string path(std::string_view name) const { return m_path + "/" + std::string(name); }

private:
    std::string m_path;
};

// A temporary folder for each test.
class FileTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string path(std::string_view name) const { return dir.path(name); }

    TemporaryFolder dir;
};

// The names in a folder, hidden ones included, sorted.
inline std::vector<std::string> entriesOf(const std::string &folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string readBytes(const std::string &path)
{
    // Without waiting on a named pipe: it reads as empty.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "<unreadable>";
    std::string bytes;
    char piece[4096];
    for (ssize_t got; (got = ::read(fd, piece, sizeof piece)) > 0;)
        bytes.append(piece, static_cast<std::size_t>(got));
    ::close(fd);
    return bytes;
}

inline void writeBytes(const std::string &path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    ::close(fd);
    ASSERT_EQ(put, static_cast<ssize_t>(bytes.size())) << path;
}

inline struct stat statOf(const std::string &path)
{
    struct stat info
    {
    };
    ::stat(path.c_str(), &info);
    return info;
}

inline mode_t modeOf(const std::string &path)
{
    return statOf(path).st_mode & 07777;
}

// A save's content in the pieces given, handed one after the other.
inline ByteProducer piecesOf(std::vector<std::string> pieces)
{
    return [pieces = std::move(pieces)](const ByteSink &sink) {
        return std::all_of(pieces.begin(), pieces.end(),
                           [&](const std::string &piece) { return sink(piece); });
    };
}

inline ByteProducer bytesOf(std::string bytes)
{
    return piecesOf({std::move(bytes)});
}

// The number of bytes a producer hands, as a save is told it.
inline std::uint64_t sizeOf(const ByteProducer &content)
{
    std::uint64_t size = 0;
    content([&](std::string_view bytes) {
        size += bytes.size();
        return true;
    });
    return size;
}
