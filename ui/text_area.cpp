#include "ui/text_area.h"

TextArea::TextArea(QWidget *parent)
    : QAbstractScrollArea(parent)
{}

std::string TextArea::text() const
{
    return m_text;
}

void TextArea::setText(std::string_view bytes)
{
    const std::string_view kept = bytes.substr(0, bytes.find('\0'));
    if (kept == m_text)
        return;
    m_text.assign(kept);
    emit textChanged();
}
