#pragma once

#include "core/text/text_model.h"

#include <cstdint>
#include <functional>
#include <string>

// Hands a file's new content to `sink` piece by piece (a text model's writeTo: the two pieces
// around its editing gap, never joined first); false when it stopped because the sink refused one.
// A save may ask for the content more than once (a copy that cannot take the file's place is given
// up, and the file written in place), and gets the same bytes each time.
using ByteProducer = std::function<bool(const ByteSink &sink)>;

// Writes the `size` bytes `content` produces exactly, into the file the name `path` (the system's
// bytes, in no particular character set) leads to. A symbolic link is followed, as the kernel's
// protected_symlinks rule allows, and stays. The file keeps its names, owner, group, mode (set-id
// bits included, set once the bytes are on disk), access control list and extended attributes; a
// file capability, which the system takes away at the first write, is given back where this user
// may set one.
//
// - Replaced by a copy: a new file, or a file with one name in a folder we may write whose owner,
//   group, mode, ACL and attributes the copy can all take, and that is no mount point. The copy
//   is made without a name in the file's folder (where the file system cannot, under a hidden
//   name beside it), written, synced, and only then named and put in the file's place. A failure
//   or a kill leaves the file as it was and the folder as it was.
// - Written in place otherwise (more than one name, a folder we may not write, what the file
//   carries a copy could not take, a mount point, no free inode, a rename the system refuses with
//   EBUSY or EXDEV): room for `size` bytes is reserved first, and the file is left as it was when
//   there is none. Where the folder takes it, a copy of the old content is written and synced
//   beside the file before the file is touched (".<name>.velumo-old-content"), and removed once
//   the new content is synced: a failure puts the old content back from it, a kill leaves it there
//   for the user. Without that copy a failure leaves the new text written up to it, a kill the new
//   text written so far over the old.
// A file without any write permission is refused, even for a user the system would let through; an
// immutable or append-only file is refused with EPERM before anything is written.
// Throws FileError: Step::Create when the file or its copy cannot be made or opened (with EISDIR
// for a folder, EACCES for a read-only file or a link the rule refuses, EPERM for an immutable or
// append-only file, or as notRegularFile), Step::Write when the bytes do not all reach the disk or
// there is no room for them.
void WriteWholeFile(const std::string &path, std::uint64_t size, const ByteProducer &content);
