#include "core/files/file_lookup.h"

#include <cstdlib>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

std::uint64_t ReportedSizeOf(const std::string &name)
{
    struct stat info
    {
    };
    if (::stat(name.c_str(), &info) != 0 || info.st_size < 0)
        return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

std::string AbsoluteName(const std::string &name)
{
    if (name.empty() || name.front() == '/')
        return name;
    // getcwd with no buffer allocates one of the length the folder's name needs.
    const std::unique_ptr<char, decltype(&::free)> folder(::getcwd(nullptr, 0), &::free);
    if (!folder)
        return name;
    std::string_view rest(name);
    while (rest.starts_with("./")) {
        rest.remove_prefix(1);
        while (rest.starts_with('/'))
            rest.remove_prefix(1);
    }
    std::string absolute(folder.get());
    if (!absolute.ends_with('/'))
        absolute += '/';
    return absolute.append(rest);
}
