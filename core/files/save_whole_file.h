#pragma once

#include "core/text/text_model.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

// Hands a file's new content to `sink` piece by piece (a text model's writeTo: the two pieces
// around its editing gap, never joined first); false when it stopped because the sink refused one.
// A save asks for the content exactly once, whatever road it takes (a copy that cannot take the
// file's place hands its own bytes on to the file), so a producer may read a stream that cannot
// be read twice, such as standard input, holding only the piece at hand.
using ByteProducer = std::function<bool(const ByteSink &sink)>;

// The size to give a save whose producer does not know in advance how much it will hand (a stream):
// no room is reserved, so a full disk is met by the write, and a file written in place then gets
// its old content back from the kept copy.
inline constexpr std::uint64_t kUnknownSize = std::numeric_limits<std::uint64_t>::max();

// Writes the `size` bytes `content` produces exactly, into the file the name `path` (the system's
// bytes, in no particular character set) leads to. Every symbolic link on the way, in a folder part
// as in the last part, is followed as the kernel's protected_symlinks rule allows (ResolveName), and
// a link stays a link. The file keeps its names, owner, group, mode (set-id bits included, set once
// the bytes are on disk), access control list and extended attributes; a file capability, which
// the system takes away at the first write, is given back where this user may set one. Each write
// hands the system at most kSavePart bytes (core/part_sizes.h).
//
// The road is chosen by ChooseSaveRoad (core/files/save_road.h) from what the file and its folder
// tell:
// - A new file is made without a name in the folder, written, synced and only then named.
// - Replaced by a copy: a file with one name in a folder that takes the copy, whose owner, group,
//   mode, ACL and attributes the copy can all take, and that is no mount point. The copy is made
//   without a name (where the file system cannot, under an unfinished name), written, synced, and
//   only then named and renamed over the file. A failure leaves the file and the folder as they
//   were. A kill leaves the file whole, old or new, and at most one copy under an unfinished name
//   (".<name>.<random>.velumo-save"), which the next save of the same file removes.
// - Written in place otherwise (more than one name, a folder that takes no copy, what the file
//   carries a copy could not take, a mount point, a rename the system refuses with EBUSY or
//   EXDEV). The saver first takes the file for itself with a lock; a second saver of the same file
//   waits up to 2 s for it, then fails with Step::Write (EAGAIN) and changes nothing. Room for
//   `size` bytes is reserved, and the file is left as it was when there is none. A copy of the old
//   content is then written and synced, under a name nobody can take in advance
//   (".<name>.<random>.velumo-old-content", mode 0600, made exclusively, the name shortened with a
//   hash where it is long): beside the file, or where its folder takes no new file, in /var/tmp
//   ("<name>.<random>.velumo-old-content"). It is removed once the new content is synced; a
//   failure puts the old content back from it, a kill leaves it for the user. Where no copy can
//   be kept anywhere the save fails with Step::Write and the file stays as it was; only where the
//   file's own folder lacks the room for one, and the other folder takes none either, is the file
//   written without it, a failure then leaving the new text written up to it.
// A file without any write permission is refused, even for a user the system would let through; an
// immutable or append-only file is refused with EPERM before anything is written.
// Throws FileError: Step::Create when the file or its copy cannot be made or opened (with EISDIR
// for a folder, EACCES for a read-only file or a link the rule refuses, EPERM for an immutable or
// append-only file, or as notRegularFile), Step::Write when the bytes do not all reach the disk,
// there is no room for them, no copy of the old content can be kept, or another saver holds the
// file.
void WriteWholeFile(const std::string &path, std::uint64_t size, const ByteProducer &content);
