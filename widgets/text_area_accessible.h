#pragma once

#include "core/text_model.h"

#include <string_view>

class TextArea;

// Registers, once per process, the accessible interface of TextArea (text and editable text), so
// that a screen reader reads its text, caret and selection and can change its text. Offsets are
// byte positions: every byte is one character.
void installTextAreaAccessible();

// The most characters that one reply or one event hands a screen reader. A reply travels as one
// message on the accessibility bus, whose size is limited: a larger one gets the program
// disconnected. A reply for a longer range gives its first kAccessibleTextLimit characters.
constexpr TextModel::Pos kAccessibleTextLimit = 1 << 20;

// Tells a screen reader that at `position` the bytes `removed` went and the content's bytes
// [position, insertedEnd) came, each side cut to kAccessibleTextLimit. Never fails: the change it
// reports is made already, so a text that cannot be built for it is left out of the event.
void reportTextUpdate(TextArea &area, TextModel::Pos position, std::string_view removed,
                      TextModel::Pos insertedEnd) noexcept;
