#include "tests/widgets/text_area/fake_editor.h"

FakeEditor::FakeEditor(std::string_view text, QSize viewport, Pos capacity)
    : m_model(capacity)
    , m_layout(m_model, m_widget.font(), &m_widget)
    , m_view(m_widget, m_model, m_layout)
    , m_edits(m_model, m_layout, m_widget, *this)
{
    m_widget.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_widget.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Laid out as a shown widget is, without a window on the screen.
    m_widget.setAttribute(Qt::WA_DontShowOnScreen);
    m_widget.show();
    const QSize frame = m_widget.size() - m_widget.viewport()->size();
    m_widget.resize(viewport + frame);
    m_edits.setText(text);
    changes.clear();
}

std::string FakeEditor::textBefore(const Change &change) const
{
    const std::string after = text();
    const auto start = static_cast<std::size_t>(change.start);
    const auto end = static_cast<std::size_t>(change.insertedEnd);
    return after.substr(0, start) + change.removed + after.substr(end);
}

void FakeEditor::contentChanged(const TextChange &change)
{
    changes.push_back({change.start, std::string(change.removed), change.insertedEnd, change.wholeText});
    if (change.wholeText)
        m_layout.measureAll();
    else
        m_layout.contentChanged();
    m_view.updateScrollBars();
}

void FakeEditor::caretMoved()
{
    ++caretMoves;
    m_view.ensureCaretVisible();
}
