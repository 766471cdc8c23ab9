#pragma once

// Registers, once per process, the accessible interface of TextArea (text and editable text), so
// that a screen reader reads its text, caret and selection and can change its text. Offsets are
// byte positions: every byte is one character.
void installTextAreaAccessible();
