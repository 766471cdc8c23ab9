#pragma once

#include "core/files/file_error.h"

#include <string>

// Gives the open file `to` the access control list and the extended attributes of the open file
// `from` (every name the system lists to this user; those the system manages itself, listed in
// /etc/xattr.conf, are left to it). The ACL sets the permission bits with it. A failure when any of
// them could not be read or set: the copy then does not carry all that the file carried.
Failure CopyAclAndAttributes(int from, int to);

// The file capability of the open file `fd` (its "security.capability" attribute, as its bytes);
// empty when it has none. The system takes it from a file as soon as the file is written or its
// owner set, by any user.
std::string FileCapabilityOf(int fd);
// Gives the open file `fd` the file capability `value` once more, unless `value` is empty or the
// file has it: a failure where the system does not let this user set it.
Failure PutFileCapabilityBack(int fd, const std::string &value);
