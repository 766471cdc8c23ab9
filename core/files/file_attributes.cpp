#include "core/files/file_attributes.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <cerrno>
#include <sys/types.h>
#include <sys/xattr.h>

namespace {

constexpr const char *kCapability = "security.capability";

} // namespace

Failure CopyAclAndAttributes(int from, int to)
{
    // Without an error context the libraries report nothing but their result, and errno. The names
    // they take are only for such reports.
    if (attr_copy_fd("", from, "", to, nullptr, nullptr) != 0 || perm_copy_fd("", from, "", to, nullptr) != 0)
        return Failure::ofErrno();
    return {};
}

std::string FileCapabilityOf(int fd)
{
    // A capability's bytes are a small fixed structure (at most 24 bytes): this always holds them.
    std::string value(256, '\0');
    const ssize_t got = ::fgetxattr(fd, kCapability, value.data(), value.size());
    value.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return value;
}

Failure PutFileCapabilityBack(int fd, const std::string &value)
{
    if (value.empty() || FileCapabilityOf(fd) == value)
        return {};
    return FailureOf(::fsetxattr(fd, kCapability, value.data(), value.size(), 0));
}
