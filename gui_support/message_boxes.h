#pragma once

#include "core/box_text.h"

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
