#pragma once

#include "core/text/text_model.h"

class QAbstractScrollArea;
class TextAreaEdits;
class TextAreaView;

// The clipboard and drag format that carries the exact bytes of a copy (TextArea::kBytesMimeType).
inline constexpr const char kTextAreaBytesMimeType[] = "application/x-velumo-bytes";

// A text area as its input parts (keys, mouse, input method, drops) see it: the content they read,
// the view they scroll and ask for positions, and the edits they ask for every change. The area
// implements it and hands it to its parts; a test hands them a fake.
class TextAreaEditor
{
public:
    TextAreaEditor(const TextAreaEditor &) = delete;
    TextAreaEditor &operator=(const TextAreaEditor &) = delete;

    virtual const TextModel &model() const = 0;
    virtual TextAreaView &view() = 0;
    virtual TextAreaEdits &edits() = 0;
    // The widget: its viewport, and the owner of the parts' timers.
    virtual QAbstractScrollArea &widget() = 0;

protected:
    TextAreaEditor() = default;
    ~TextAreaEditor() = default;
};
