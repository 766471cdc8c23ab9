#pragma once

#include "widgets/text_area/text_area_editor.h"
#include "widgets/text_area/text_area_edits.h"
#include "widgets/text_area/text_area_layout.h"
#include "widgets/text_area/text_area_view.h"

#include <string>
#include <string_view>
#include <vector>

#include <QAbstractScrollArea>
#include <QSize>

// A text area without its shell, for the tests of one of its parts alone: the real content, layout,
// view and edits on a plain scroll area that takes no event of its own. The edits' notices are
// recorded; a change of content is laid out anew, as the area does, and nothing else follows.
class FakeEditor : public TextAreaEditor, private TextAreaEditsListener
{
public:
    using Pos = TextModel::Pos;

    // A change notice as the edits sent it, its removed bytes copied.
    struct Change
    {
        Pos start;
        std::string removed;
        Pos insertedEnd;
        bool wholeText;
    };

    // Holds `text`, the caret at its start, with a viewport of `viewport` pixels.
    explicit FakeEditor(std::string_view text = {}, QSize viewport = QSize(200, 100),
                        Pos capacity = TextModel::kDefaultCapacity);

    const TextModel &model() const override { return m_model; }
    TextAreaView &view() override { return m_view; }
    TextAreaEdits &edits() override { return m_edits; }
    QAbstractScrollArea &widget() override { return m_widget; }
    TextLayout &layout() { return m_layout; }

    std::string text() const { return m_model.text(); }
    // The text before `change` made from the text after it and the notice: the notice is right
    // when this is the text that was there.
    std::string textBefore(const Change &change) const;

    std::vector<Change> changes; // since the fake was made
    int caretMoves = 0;

private:
    void contentChanged(const TextChange &change) override;
    void caretMoved() override;
    Pos replacedTextWanted() const override { return m_model.size(); }

    QAbstractScrollArea m_widget;
    TextModel m_model;
    TextLayout m_layout;
    TextAreaView m_view;
    TextAreaEdits m_edits;
};
