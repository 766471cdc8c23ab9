/*
 * Prepares message box texts byte by byte, for showing and for the clipboard.
 */
#include "core/box_text.h"

#include <string_view>

std::string WithFinalFullStop(std::string text)
{
    // Without the cast, a signed char would make "\xFA" negative and leave it without its full
    // stop. "!" (0x21) gets none, "?" (0x3F) does.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

std::string MessageBoxClipboardText(const std::string &title, const std::string &text,
                                    const std::vector<std::string> &buttonCaptions)
{
    std::string block;
    const auto addLine = [&block](std::string_view line) {
        block += line;
        block += "\r\n";
    };
    const std::string rule(27, '-');
    addLine(rule);
    addLine(title);
    addLine(rule);
    addLine(text);
    addLine(rule);
    std::string buttons;
    for (const std::string &caption : buttonCaptions) {
        for (const char ch : caption) {
            // Drops doubled "&" as well: "A&&B" becomes "AB".
            if (ch != '&')
                buttons += ch;
        }
        buttons += "   ";
    }
    addLine(buttons);
    addLine(rule);
    return block;
}
