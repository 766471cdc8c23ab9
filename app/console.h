#pragma once

#include <string_view>

#include <QString>

// Texts for a terminal, in the character encoding of the locale (LC_CTYPE, as setlocale(LC_ALL, "")
// made it): a character it cannot hold is transliterated or becomes "?". A byte that an argument
// brought which is no UTF-8 (see core/argument_text.h) goes out as it came.

// `bytes` as they are, to the descriptor, a write interrupted by a signal taken up again. False
// when not all of them could be written.
bool WriteBytes(int fd, std::string_view bytes);

// `text` as it stands, to the stream's descriptor: 1 for standard output, 2 for standard error.
// False when not all of it could be written.
bool PrintText(int fd, const QString &text);

// A line of the window's texts (Windows-1252 bytes) to standard error.
void PrintWindowText(std::string_view windowsText);
