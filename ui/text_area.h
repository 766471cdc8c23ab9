#pragma once

#include <string>
#include <string_view>

#include <QAbstractScrollArea>

// A multi-line text area whose content is a byte buffer (placeholder; being written).
class TextArea : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TextArea(QWidget *parent = nullptr);

    std::string text() const;
    void setText(std::string_view bytes);

signals:
    void textChanged();

private:
    std::string m_text;
};
