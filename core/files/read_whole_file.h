#pragma once

#include "core/text/text_block.h"
#include "core/text/text_model.h"

#include <cstddef>
#include <string>

// The bytes of the regular file `path` (the system's bytes of its name) as they are, read to the
// file's end whatever size it reports (files under /proc report 0), in the storage a text model
// takes without copying them. Only a regular file is opened: a named pipe, a device or a socket is
// refused before anything waits on it.
// Throws FileError (Step::Open): with the system's error number, with EISDIR for a folder, with
// EFBIG once the file holds more than `limit` bytes (a test gives a smaller limit than a text
// buffer's), or as notRegularFile.
// With `lines`, each part read is handed to it while it is still in the processor's cache, so that
// the text is indexed without being read from memory a second time.
TextStorage ReadWholeFile(const std::string &path, std::size_t limit = kMaxTextBufferLength,
                          LineIndex::Builder *lines = nullptr);
