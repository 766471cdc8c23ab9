#pragma once

#include <QAccessibleWidget>

// What the accessible interfaces of our editable texts (the text areas, the key field) share:
// the text and editable-text interfaces, the value read and set as the whole text, the states.
class AccessibleEditableText : public QAccessibleWidget,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface
{
public:
    explicit AccessibleEditableText(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::EditableText)
    {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !isReadOnly();
        s.readOnly = isReadOnly();
        s.selectableText = true;
        return s;
    }

    // The value is the text, bounded as every reply is.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return text(0, characterCount());
        return QAccessibleWidget::text(t);
    }

    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t != QAccessible::Value || isReadOnly()) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        replaceText(0, characterCount(), text);
    }

    using QAccessibleTextInterface::text;

protected:
    virtual bool isReadOnly() const = 0;
};
