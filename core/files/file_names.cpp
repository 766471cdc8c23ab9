#include "core/files/file_names.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The kernel's own limit on links followed in one name.
constexpr int kMaxLinks = 40;

[[noreturn]] void fail(FileError::Step step, const std::string &path, int errorNumber)
{
    throw FileError(step, path, errorNumber);
}

// The parts of a name, last first, so that the next part is taken from the back. A name that ends
// in a slash ends in a folder: its last part is ".". Empty parts (from "//") say nothing.
void pushParts(std::vector<std::string> &parts, const std::string &name)
{
    std::vector<std::string> found;
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t slash = std::min(name.find('/', at), name.size());
        if (slash > at)
            found.push_back(name.substr(at, slash - at));
        at = slash + 1;
    }
    if (name.ends_with('/'))
        found.emplace_back(".");
    parts.insert(parts.end(), found.rbegin(), found.rend());
}

// What the symbolic link opened as `link` (O_PATH) holds; the error number where it cannot be read.
Failure linkContent(int link, std::string &content)
{
    content.assign(256, '\0');
    for (;;) {
        const ssize_t got = ::readlinkat(link, "", content.data(), content.size());
        if (got < 0)
            return Failure::ofErrno();
        if (static_cast<std::size_t>(got) < content.size()) {
            content.resize(static_cast<std::size_t>(got));
            return {};
        }
        content.resize(2 * content.size());
    }
}

// A link planted by someone else in a shared folder (the temporary folder, say) could lead a save
// anywhere its follower may write, and a load to anything its follower may read; the kernel
// refuses to follow such a link, and so do we.
Failure mayFollow(int folder, const struct stat &link)
{
    struct stat info
    {
    };
    if (::fstat(folder, &info) != 0)
        return Failure::ofErrno();
    const bool shared = (info.st_mode & S_ISVTX) && (info.st_mode & S_IWOTH);
    if (shared && link.st_uid != ::geteuid() && link.st_uid != info.st_uid)
        return Failure::of(EACCES);
    return {};
}

FileHandle openPlace(int at, const char *name)
{
    return FileHandle(::openat(at, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

} // namespace

ResolvedName ResolveName(const std::string &path, FileError::Step step)
{
    if (path.empty())
        fail(step, path, ENOENT);
    // The system takes no longer name in one call; a name it would refuse is refused here too.
    if (path.size() >= PATH_MAX)
        fail(step, path, ENAMETOOLONG);
    FileHandle current = openPlace(AT_FDCWD, path.front() == '/' ? "/" : ".");
    if (!current)
        fail(step, path, errno);
    std::vector<std::string> parts;
    pushParts(parts, path);
    int links = 0;
    while (!parts.empty()) {
        const std::string part = std::move(parts.back());
        parts.pop_back();
        const bool last = parts.empty();
        FileHandle next = openPlace(current.get(), part.c_str());
        if (!next && errno == ENOENT && last)
            return {std::move(current), part}; // a file not made yet
        if (!next)
            fail(step, path, errno);
        struct stat info
        {
        };
        if (::fstat(next.get(), &info) != 0)
            fail(step, path, errno);
        if (S_ISLNK(info.st_mode)) {
            if (++links > kMaxLinks)
                fail(step, path, ELOOP);
            if (const Failure refused = mayFollow(current.get(), info))
                refused.raise(step, path);
            std::string content;
            if (const Failure unread = linkContent(next.get(), content))
                unread.raise(step, path);
            if (content.empty())
                fail(step, path, ENOENT); // as the kernel treats an empty link
            if (content.front() == '/') {
                current = openPlace(AT_FDCWD, "/");
                if (!current)
                    fail(step, path, errno);
            }
            pushParts(parts, content);
            continue;
        }
        if (last)
            return {std::move(current), part};
        if (!S_ISDIR(info.st_mode))
            fail(step, path, ENOTDIR);
        current = std::move(next);
    }
    return {std::move(current), "."}; // the root itself
}

FileHandle OpenResolved(const std::string &path, int access, FileError::Step step)
{
    const ResolvedName resolved = ResolveName(path, step);
    // O_NOFOLLOW: a last part turned into a link since it was looked at is refused (ELOOP).
    FileHandle file(::openat(resolved.folder.get(), resolved.name.c_str(),
                             access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file)
        fail(step, path, errno);
    return file;
}
