/*
 * Presents a text area to Qt's accessibility layer as one widget with readable and editable text.
 * Qt calls the installed factory for an object, and the resulting adapter answers from the area's
 * model on each call, keeping no text or positions itself. Edits go the other way: they are
 * encoded to Windows-1252, then applied by selecting a range and replacing the selection.
 * Installation has to run before Qt can find the adapter through this factory.
 */
#include "ui/text_area_accessible.h"

#include "core/windows1252.h"
#include "ui/text_area.h"

#include <algorithm>
#include <climits>

#include <QAccessibleWidget>

namespace {

// The interface counts in int, so a larger position is reported as INT_MAX; casting without the
// limit could turn 3000000000 into a negative offset.
int clampToInt(TextArea::Pos pos)
{
    return static_cast<int>(std::min<TextArea::Pos>(pos, INT_MAX));
}

std::string encode(const QString &text)
{
    return cp1252::encode(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                              static_cast<std::size_t>(text.size())));
}

class TextAreaAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit TextAreaAccessible(TextArea *area)
        : QAccessibleWidget(area, QAccessible::EditableText)
    {}

    TextArea *area() const { return static_cast<TextArea *>(widget()); }
    const TextModel &model() const { return area()->model(); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The caller gets a bare void pointer, so the cast to the exact base must come first: with
        // several bases, each one can lie at a different address.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.editable = !area()->isReadOnly();
        s.readOnly = area()->isReadOnly();
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return text(0, characterCount());
        return QAccessibleWidget::text(t);
    }

    void setText(QAccessible::Text t, const QString &text) override
    {
        // Only the value is editable text; other kinds, and any text for a read-only area, go to
        // the base class.
        if (t != QAccessible::Value || area()->isReadOnly()) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        replaceText(0, characterCount(), text);
    }

    // QAccessibleTextInterface
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        // At most one selection exists, so any other index, or no selection, yields the empty
        // range 0, 0.
        if (index == 0 && model().hasSelection()) {
            *start = clampToInt(model().selectionStart());
            *end = clampToInt(model().selectionEnd());
        }
    }
    int selectionCount() const override { return model().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { area()->setSelection(start, end); }
    void removeSelection(int index) override
    {
        // Collapsing the range onto the caret drops the selection without moving the caret or
        // changing text.
        if (index == 0)
            area()->setSelection(model().caret(), model().caret());
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            area()->setSelection(start, end);
    }
    int cursorPosition() const override { return clampToInt(model().caret()); }
    void setCursorPosition(int position) override { area()->setSelection(position, position); }
    QString text(int start, int end) const override
    {
        const std::string bytes = model().slice(start, end);
        QString out;
        out.reserve(static_cast<qsizetype>(bytes.size()));
        // Going through unsigned char keeps bytes from 0x80 up out of the negative range: 0x80
        // must be looked up as 128, which is the euro sign.
        for (char c : bytes)
            out.append(QChar(cp1252::toUnicode(static_cast<unsigned char>(c))));
        return out;
    }
    int characterCount() const override { return clampToInt(model().size()); }
    QRect characterRect(int offset) const override
    {
        const QRect r = area()->characterRect(offset);
        return r.translated(area()->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return clampToInt(area()->positionAt(area()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int start, int end) override
    {
        // Showing a range also selects it, replacing the user's previous selection.
        area()->setSelection(end, start);
        area()->ensureCaretVisible();
    }
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }

    // QAccessibleEditableTextInterface
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString &text) override
    {
        // Insertions and deletions come through here too, so this one check covers them.
        if (area()->isReadOnly())
            return;
        // The range must be selected first, because the replacement acts on the current selection.
        area()->setSelection(start, end);
        area()->replaceSelection(encode(text));
    }
};

// The class name and widget check justify the downcast; a null result lets Qt look further. Qt
// owns the returned adapter.
QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TextArea") && object && object->isWidgetType())
        return new TextAreaAccessible(static_cast<TextArea *>(object));
    return nullptr;
}

} // namespace

void installTextAreaAccessible()
{
    // A static local is initialised once, so repeated calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}
