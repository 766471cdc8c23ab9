#pragma once

#include <string>
#include <string_view>

#include <QString>

// The area's bytes as the Windows-1252 characters they show, one character a byte, and
// characters back as the bytes Windows-1252 gives them (clipboard, typing, input method).
QString textAreaChars(std::string_view bytes);
std::string textAreaBytes(const QString &text);
