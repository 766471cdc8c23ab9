#include "core/files/file_names.h"

#include "core/files/file_error.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

std::string FolderOf(const std::string &name)
{
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

std::string LastPartOf(const std::string &name)
{
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string Inside(const std::string &folder, std::string_view name)
{
    return folder + (folder.ends_with('/') ? "" : "/") + std::string(name);
}

namespace {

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

// A link planted by someone else in a shared folder (the temporary folder, say) could lead a save
// anywhere its follower may write; the kernel refuses to follow such a link, and so do we.
bool mayFollow(const std::string &link, const struct stat &linkInfo)
{
    struct stat folder
    {
    };
    if (::stat(FolderOf(link).c_str(), &folder) != 0)
        return true; // the open that follows reports what is wrong with the folder
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == folder.st_uid;
}

} // namespace

std::string FollowLinks(const std::string &path)
{
    std::string file = path;
    // The kernel's own limit on links followed in one name.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info
        {
        };
        if (::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            break;
        if (!mayFollow(file, info))
            throw FileError(FileError::Step::Create, path, EACCES);
        const std::string content = linkContent(file);
        if (content.empty())
            break;
        file = content.front() == '/' ? content : Inside(FolderOf(file), content);
    }
    return file;
}
