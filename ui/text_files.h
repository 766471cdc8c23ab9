#pragma once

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

// Reads the whole file, makes every line break CR LF and puts the result into the area (an equal
// text leaves the area untouched). A file of 2 GiB or more is refused before it is read.
void LoadTextFile(TextArea &area, const QString &path);

// Writes the area's bytes exactly. The file is written beside the target and replaces it only
// once every byte is on disk, so a failed save leaves the previous file as it was.
void SaveTextFile(const TextArea &area, const QString &path);
void WriteWholeFile(const QString &path, std::string_view bytes);
