#pragma once

#include "core/text/text_model.h"

#include <cstddef>
#include <string>
#include <string_view>

#include <QString>

class TextArea;

// Moving whole files into and out of the text areas. Failures are Exceptions with the messages
// the error box shows:
//   "Cannot open file \"<absolute path>\". <system's error text>"
//   "Cannot create file \"<absolute path>\". <system's error text>"
//   "Stream write error"
//   "Text exceeds memo capacity" (from the text area)
// A folder is refused with the system's text for it ("Is a directory"); a named pipe, a device or
// a socket with "Not a regular file", before anything waits on it.

// How a load treats line breaks. A plain text is made of lines, and every break becomes CR LF; a
// cipher text is shifted bytes, whose CR and LF bytes are no line breaks and stay as they are.
enum class LineBreaks { Normalise, Keep };

// Reads the whole file and puts it into the area (an equal text leaves the area untouched).
void LoadTextFile(TextArea &area, const QString &path, LineBreaks lineBreaks = LineBreaks::Normalise);

// The file's bytes as they are, read to the file's end whatever size it reports (files under /proc
// report 0). Refused as "File too large" once it holds more than `limit` bytes; a test gives a
// smaller limit than a text buffer's.
// The bytes come in the storage a text area takes without copying them. With `lines`, each part
// read is handed to it while it is still in the processor's cache, so that the text is indexed
// without being read from memory a second time.
TextStorage ReadWholeFile(const QString &path, std::size_t limit = kMaxTextBufferLength,
                          LineIndex::Builder *lines = nullptr);

// Writes the area's bytes exactly, into the file the name leads to (a symbolic link is followed
// and stays). The file keeps its name, mode, owner and group:
// - A new file, or a file with one name in a folder we may write whose owner and group a new copy
//   can take, is written as a copy beside it that replaces it only once every byte is on disk: a
//   failed save leaves the previous file as it was.
// - Otherwise (a file with more than one name, in a folder we may not write, or whose owner or
//   group a copy cannot take) the file itself is emptied and written, so that its other names and
//   its owner stay. A failure there leaves the file holding the part of the new text written
//   before it, from the start, and the old content is gone.
void SaveTextFile(const TextArea &area, const QString &path);
void WriteWholeFile(const QString &path, std::string_view bytes);
