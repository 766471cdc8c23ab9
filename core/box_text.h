#pragma once

#include <string>
#include <vector>

// The texts of the message box and the error box, as Windows-1252 bytes.

// A full stop is appended to a non-empty text whose last byte is above '.' (0x2E).
std::string WithFinalFullStop(std::string text);

// What Ctrl+C on a message box puts on the clipboard: seven lines, each ending in CR LF:
// 27 hyphens, the title, 27 hyphens, the text, 27 hyphens, each button caption (without "&")
// followed by three spaces, 27 hyphens.
std::string MessageBoxClipboardText(const std::string &title, const std::string &text,
                                    const std::vector<std::string> &buttonCaptions);
