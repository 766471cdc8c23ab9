#pragma once

// Gives the open file `to` the access control list and the extended attributes of the open file
// `from` (every name the system lists to this user; those the system manages itself, listed in
// /etc/xattr.conf, are left to it). The ACL sets the permission bits with it. False when any of
// them could not be read or set: the copy then does not carry all that the file carried.
bool CopyAclAndAttributes(int from, int to);
