#pragma once

#include <functional>
#include <string>
#include <vector>

// The two ways of telling the user something. Texts are Windows-1252 bytes.

// The informational message box: modal, titled ApplicationTitle(), one "OK" button; returns when
// the user has dismissed it.
void ShowNotice(const std::string &text);

// The error box for a failure that ended a handler: the message with the final full-stop rule
// applied, the critical icon, titled ApplicationTitle(); returns when dismissed.
void ShowFailure(const std::string &message);

// A full stop is appended to a non-empty text whose last byte is above '.' (0x2E).
std::string WithFinalFullStop(std::string text);

// What Ctrl+C on a message box puts on the clipboard: seven lines, each ending in CR LF:
// 27 hyphens, the title, 27 hyphens, the text, 27 hyphens, each button caption (without "&")
// followed by three spaces, 27 hyphens.
std::string MessageBoxClipboardText(const std::string &title, const std::string &text,
                                    const std::vector<std::string> &buttonCaptions);

// Tests replace the modal boxes with a recorder so that no test waits on a modal loop. While a
// hook is set, ShowNotice and ShowFailure call it with the title and the text as shown (the
// failure's text with its full stop) instead of opening a box.
struct MessageBoxHooks
{
    std::function<void(const std::string &title, const std::string &text)> notice;
    std::function<void(const std::string &title, const std::string &text)> failure;
};
void SetMessageBoxHooks(MessageBoxHooks hooks);
void ClearMessageBoxHooks();
