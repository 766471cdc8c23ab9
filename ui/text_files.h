#pragma once

#include "core/files/text_load.h" // LineBreaks

#include <string>

#include <QByteArray>
#include <QString>

class FileError;
class TextArea;

// Moving whole files into and out of the text areas (the file work itself is core/files'). Failures
// are Exceptions with the messages the error box shows:
//   "Cannot open file \"<absolute path>\". <system's error text>"
//   "Cannot create file \"<absolute path>\". <system's error text>"
//   "Stream write error"
//   "Text exceeds memo capacity" (from the load, or the text area)
// A folder is refused with the system's text for it ("Is a directory"); a named pipe, a device or
// a socket with "Not a regular file", before anything waits on it; a file larger than a text
// buffer with "File too large".

// Reads the whole file into a text as ReadTextFile makes it (core/files/text_load.h), within the
// area's capacity, and puts it into the area (an equal text leaves the area untouched). The name is
// a text (as a file dialog gives it) or the system's bytes (as a dropped file's URL holds them,
// UTF-8 or not); the file is opened by exactly those bytes.
void LoadTextFile(TextArea &area, const QString &path, LineBreaks lineBreaks = LineBreaks::Normalise);
void LoadTextFile(TextArea &area, const QByteArray &nativePath,
                  LineBreaks lineBreaks = LineBreaks::Normalise);

// Writes the area's bytes exactly into the file the name leads to, keeping the file's names, mode,
// owner, group, ACL and extended attributes (see WriteWholeFile in core/files/save_whole_file.h).
void SaveTextFile(const TextArea &area, const QString &path);
void SaveTextFile(const TextArea &area, const QByteArray &nativePath);

// The error box's message for a failure of the file work on the name `nativePath` (the system's
// bytes), as the load and the save above report it: one of the three file messages.
std::string FileFailureMessage(const FileError &failure, const QByteArray &nativePath);
