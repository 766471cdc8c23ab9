#include "core/files/file_attributes.h"

#include <acl/libacl.h>
#include <attr/libattr.h>

bool CopyAclAndAttributes(int from, int to)
{
    // Without an error context the libraries report nothing but their result. The names they take
    // are only for such reports.
    return attr_copy_fd("", from, "", to, nullptr, nullptr) == 0
        && perm_copy_fd("", from, "", to, nullptr) == 0;
}
