#pragma once

#include <QString>
#include <QVariant>

class QInputMethodEvent;
class TextAreaEditor;

// The input method on a text area: its composed text is typed, its preedit text shown at the caret,
// and its questions about the text around the caret answered. It owns the preedit text, which
// goes whenever the content changes under it.
class TextAreaInputMethod
{
public:
    explicit TextAreaInputMethod(TextAreaEditor &area)
        : m_area(area)
    {}
    TextAreaInputMethod(const TextAreaInputMethod &) = delete;
    TextAreaInputMethod &operator=(const TextAreaInputMethod &) = delete;

    void event(QInputMethodEvent &event);
    QVariant query(Qt::InputMethodQuery query) const;

    // The text being composed, drawn over the text at the caret; empty when none is.
    const QString &preedit() const { return m_preedit; }
    // The area's content changed (an edit, a whole-text replacement): what was composed is dropped.
    void textChanged() { m_preedit.clear(); }

private:
    TextAreaEditor &m_area;
    QString m_preedit;
};
