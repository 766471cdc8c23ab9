#pragma once

#include "core/files/file_error.h"
#include "core/files/file_handle.h"

#include <string>

// Names as the system's bytes: no character set is assumed, and a name that is not UTF-8 is as good
// as any other.

// What a name leads to, found one part at a time: the folder its last part lies in, and that
// part's name there.
struct ResolvedName
{
    // The folder, opened as a place (O_PATH): the calls that follow name files relative to it, so
    // that no folder on the way can be swapped for a link meanwhile, and no path grows past the
    // system's limit.
    FileHandle folder;
    // The last part: never a symbolic link (a link is followed, also to a file that does not exist
    // yet, so that a save writes the file and the link stays a link), never with a slash; "." where
    // the name ends in a folder.
    std::string name;
};

// Resolves `path` from the root or the current folder, opening every part with O_PATH |
// O_NOFOLLOW, so that each symbolic link met on the way, in a folder part as in the last part, is
// seen and judged before it is followed. A relative link is taken from its own folder. A link is
// followed as the kernel's protected_symlinks rule allows, whatever that switch says on this
// system: in a folder that is sticky and writable by everyone, only a link owned by the follower or
// by the folder's owner. At most 40 links are followed, as the kernel does.
// Throws FileError for `step` on `path`: EACCES for a link the rule refuses, the system's error for
// a part that cannot be reached (ENOENT for a missing folder, ENOTDIR, ELOOP, ENAMETOOLONG).
ResolvedName ResolveName(const std::string &path, FileError::Step step);

// Opens the file `path` leads to, resolved as ResolveName does, with `access` (O_RDONLY, O_WRONLY),
// without waiting (OpenWithoutWaiting). Throws FileError for `step` on `path` where it cannot.
FileHandle OpenResolved(const std::string &path, int access, FileError::Step step);
