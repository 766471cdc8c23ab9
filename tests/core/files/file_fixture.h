#pragma once

#include "core/files/file_error.h"
#include "core/files/save_whole_file.h"

#include <acl/libacl.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <sys/acl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <system_error>
#include <unistd.h>
#include <utility>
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

// A save's outcome: "" when the save succeeds, else an account of its failure: step, reason, name.
inline std::string describe(const FileError &failure)
{
    const char *step = failure.step() == FileError::Step::Open ? "open"
        : failure.step() == FileError::Step::Create            ? "create"
                                                               : "write";
    return std::string(step) + " "
        + (failure.isNotRegularFile() ? "not regular" : std::to_string(failure.errorNumber())) + " "
        + failure.path();
}

inline std::string save(const std::string &path, const ByteProducer &content)
{
    try {
        WriteWholeFile(path, sizeOf(content), content);
    } catch (const FileError &failure) {
        return describe(failure);
    }
    return {};
}

// ---- what a file carries besides its bytes ----

// The file's access control list as text ("user::rw-,user:nobody:rw-,..."); a file without one
// shows the entries its mode gives.
inline std::string aclOf(const std::string &path)
{
    acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (!acl)
        return "<none>";
    char *text = ::acl_to_any_text(acl, nullptr, ',', 0);
    std::string shown = text ? text : "<none>";
    ::acl_free(text);
    ::acl_free(acl);
    return shown;
}

inline bool setAcl(const std::string &path, const char *text)
{
    acl_t acl = ::acl_from_text(text);
    const bool set = acl && ::acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl) == 0;
    ::acl_free(acl);
    return set;
}

// The file's extended attributes, names and values, but for the ACL's own.
inline std::map<std::string, std::string> attributesOf(const std::string &path)
{
    std::map<std::string, std::string> found;
    std::string names(65536, '\0');
    const ssize_t length = ::listxattr(path.c_str(), names.data(), names.size());
    for (std::size_t at = 0; length > 0 && at < static_cast<std::size_t>(length);
         at = names.find('\0', at) + 1) {
        const std::string name = names.c_str() + at;
        if (name.starts_with("system.posix_acl"))
            continue;
        std::string value(65536, '\0');
        const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        value.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        found[name] = value;
    }
    return found;
}

// ---- file systems of their own ----

// A folder made for a file system that is mounted on it, and unmounted when it goes; invalid,
// with `why`, where the mount failed.
class MountedFolder
{
public:
    MountedFolder(const MountedFolder &) = delete;
    MountedFolder &operator=(const MountedFolder &) = delete;
    bool isValid() const { return m_mounted; }

    std::string why;

protected:
    explicit MountedFolder(std::string on)
        : m_on(std::move(on))
    {
        ::mkdir(m_on.c_str(), 0755);
    }
    ~MountedFolder()
    {
        if (m_mounted)
            ::umount2(m_on.c_str(), MNT_DETACH);
    }

    std::string m_on;
    bool m_mounted = false;
};

// A file system mounted on a new folder for as long as it lives; invalid where this process may
// not mount (it is no root).
class ScopedMount : public MountedFolder
{
public:
    ScopedMount(const std::string &source, const std::string &on, const char *type, unsigned long flags,
                const std::string &options = {})
        : MountedFolder(on)
    {
        if (::mount(source.c_str(), on.c_str(), type, flags, options.empty() ? nullptr : options.c_str())
            == 0)
            m_mounted = true;
        else
            why = std::string("mount: ") + std::strerror(errno);
    }
};

// A small ext4 file system in an image file, mounted through a loop device on `on`: for what the
// test's own folder may not support (immutable files on an overlay). Invalid, with `why`, where
// there is no loop device or no mkfs.ext4.
class Ext4Image : public MountedFolder
{
public:
    Ext4Image(const std::string &image, const std::string &on)
        : MountedFolder(on)
    {
        const std::string make =
            "truncate -s 16M '" + image + "' && mkfs.ext4 -q -F '" + image + "' >/dev/null 2>&1";
        const std::string mount = "mount -o loop '" + image + "' '" + on + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0)
            why = "mkfs.ext4 cannot make an image";
        else if (std::system(mount.c_str()) != 0)
            why = "no loop device to mount an ext4 image";
        else
            m_mounted = true;
    }
};
