/*
 * Accepts notices, failures and hooks without showing or keeping them; WithFinalFullStop returns
 * its text unchanged, and the clipboard text is empty.
 */
#include "app/message_boxes.h"

// Placeholder; being written.
void ShowNotice(const std::string &) {}
void ShowFailure(const std::string &) {}
std::string WithFinalFullStop(std::string text)
{
    return text;
}
std::string MessageBoxClipboardText(const std::string &, const std::string &,
                                    const std::vector<std::string> &)
{
    return {};
}
void SetMessageBoxHooks(MessageBoxHooks) {}
void ClearMessageBoxHooks() {}
