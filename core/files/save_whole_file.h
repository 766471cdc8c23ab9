#pragma once

#include "core/text/text_model.h"

#include <functional>
#include <string>

// Hands a file's new content to `sink` piece by piece (a text model's writeTo: the two pieces
// around its editing gap, never joined first); false when it stopped because the sink refused one.
using ByteProducer = std::function<bool(const ByteSink &sink)>;

// Writes the bytes `content` produces exactly, into the file the name `path` (the system's bytes)
// leads to: a symbolic link is followed and stays. The file keeps its name, mode, owner and group:
// - A new file, or a file with one name in a folder we may write whose owner and group a new copy
//   can take, is written as a copy beside it that replaces it only once every byte is on disk: a
//   failed save leaves the previous file as it was, and no copy behind.
// - Otherwise (a file with more than one name, in a folder we may not write, or whose owner or
//   group a copy cannot take) the file itself is emptied and written, so that its other names and
//   its owner stay. A failure there leaves the file holding the part of the new text written
//   before it, from the start, and the old content is gone.
// A file without any write permission is refused, even for a user the system would let through.
// Throws FileError: Step::Create when the file or its copy cannot be made or opened (with EISDIR
// for a folder, EACCES for a read-only file, or as notRegularFile), Step::Write when the bytes do
// not all reach the disk.
void WriteWholeFile(const std::string &path, const ByteProducer &content);
